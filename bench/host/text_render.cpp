#include "bench/host/text_render.h"

#include <windows.h>

#include <algorithm>
#include <list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/host/gauge_host.h"

namespace bench::detail {

// A string drawn before on this surface: its text and style as one key
// (text_key), and its pixels.
struct RenderedText {
    std::string key;
    std::vector<uint32_t> pixels;
};

// Renders kept per surface, most recently used first, found by their key.
// GDI draws the same pixels for the same text, style and box every time, so
// a repeat is copied from here instead: a stress run feeds a display many
// values again and again, and each GDI drawing costs tens of microseconds
// under Wine. The bound, in pixels, keeps a display that shows every value
// once from growing without end: a few hundred texts of a small box.
constexpr size_t rendered_pixels_kept = 1 << 18; // 1 MiB
constexpr size_t rendered_texts_kept_least = 16;

struct TextSurface {
    std::list<RenderedText> rendered;
    std::unordered_map<std::string_view, std::list<RenderedText>::iterator> by_key; // views of the entries' keys
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ old_font = nullptr;
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    // The text colour selected into the DC, so that it is set only when it changes.
    std::optional<uint32_t> text_colour;
};

void TextSurfaceDeleter::operator()(TextSurface* s) const {
    if (s->dc != nullptr) {
        if (s->old_font != nullptr) SelectObject(s->dc, s->old_font);
        if (s->old_bitmap != nullptr) SelectObject(s->dc, s->old_bitmap);
        DeleteDC(s->dc);
    }
    if (s->font != nullptr) DeleteObject(s->font);
    if (s->bitmap != nullptr) DeleteObject(s->bitmap);
    delete s;
}

namespace {

HFONT create_font(int cell_height, const TextStyle& style) {
    // Without antialiasing, so that drawn pixels are exactly the text colour.
    return CreateFontA(cell_height, 0, 0, 0, style.weight, FALSE, FALSE, FALSE, static_cast<BYTE>(style.char_set),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       style.smooth ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       style.face.c_str());
}

// The record names no font size. The cell fills the box's height, unless
// char_count of the face's widest digit would not fit the box's width; then
// the cell shrinks until they do, as a display sized for its digits shows them.
HFONT create_fitting_font(HDC dc, int width, int height, const TextStyle& style) {
    int cell = height;
    HFONT font = create_font(cell, style);
    if (font == nullptr || style.char_count == 0) return font;
    const std::string widest(style.char_count, '8');
    for (int attempt = 0; attempt < 4; ++attempt) {
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent{};
        GetTextExtentPoint32A(dc, widest.c_str(), static_cast<int>(widest.size()), &extent);
        SelectObject(dc, previous);
        if (extent.cx <= width || cell <= 6) break;
        int smaller = static_cast<int>(static_cast<int64_t>(cell) * width / extent.cx);
        cell = smaller < cell ? (smaller < 6 ? 6 : smaller) : cell - 1;
        DeleteObject(font);
        font = create_font(cell, style);
        if (font == nullptr) break;
    }
    return font;
}

} // namespace

TextSurfacePtr make_text_surface(int width, int height, const TextStyle& style) {
    if (width <= 0 || height <= 0) return nullptr;
    TextSurfacePtr s(new TextSurface());
    s->width = width;
    s->height = height;
    s->dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    s->bitmap = s->dc != nullptr ? CreateDIBSection(s->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (s->bitmap == nullptr || bits == nullptr) throw Error("GDI could not make a " + std::to_string(width) + " x " +
                                                             std::to_string(height) + " text surface.");
    s->bits = static_cast<uint32_t*>(bits);
    s->old_bitmap = SelectObject(s->dc, s->bitmap);
    s->font = create_fitting_font(s->dc, width, height, style);
    if (s->font == nullptr) throw Error("GDI could not create the font \"" + style.face + "\".");
    s->old_font = SelectObject(s->dc, s->font);
    SetBkMode(s->dc, TRANSPARENT);
    return s;
}

namespace {

// Each GDI call crosses from the module's side of Wine into its host side,
// which costs more than most texts' drawing: the surface keeps its mode and
// colour, and a plain RGB background is written into the bits directly, as
// a solid brush fills a 32-bit DIB: 0x00RRGGBB.
void fill_background(TextSurface& s, uint32_t colour) {
    RECT box{0, 0, s.width, s.height};
    if ((colour >> 24) != 0) { // a palette colour: GDI resolves it
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(s.dc, &box, brush);
        DeleteObject(brush);
        GdiFlush();
        return;
    }
    const uint32_t pixel = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    std::fill_n(s.bits, static_cast<size_t>(s.width) * static_cast<size_t>(s.height), pixel);
}

void draw_with_gdi(TextSurface& s, const std::string& text, const TextStyle& style) {
    RECT box{0, 0, s.width, s.height};
    fill_background(s, style.background_colour);
    if (s.text_colour != style.text_colour) {
        SetTextColor(s.dc, style.text_colour);
        s.text_colour = style.text_colour;
    }
    // The host draws from a copy, so DrawText may never write into it.
    std::string copy = text;
    DrawTextA(s.dc, copy.c_str(), static_cast<int>(copy.size()), &box, style.format & ~static_cast<UINT>(DT_MODIFYSTRING));
    GdiFlush();
    for (int i = 0; i < s.width * s.height; ++i) s.bits[i] &= 0x00FFFFFF;
}

} // namespace

std::string text_key(const std::string& text, const TextStyle& style) {
    std::string key;
    auto add = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (const std::string* part : {&style.face, &text}) {
        add(part->size());
        key += *part;
    }
    add(style.weight);
    add(style.char_set);
    add(style.text_colour);
    add(style.background_colour);
    add(style.format);
    add(style.char_count);
    add(style.smooth);
    return key;
}

namespace {

size_t texts_kept(const TextSurface& s) {
    const size_t pixels = std::max<size_t>(1, static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    return std::max(rendered_texts_kept_least, rendered_pixels_kept / pixels);
}

} // namespace

const uint32_t* render_text(TextSurface& s, const std::string& text, const TextStyle& style) {
    std::string key = text_key(text, style);
    const auto found = s.by_key.find(key);
    if (found != s.by_key.end()) {
        s.rendered.splice(s.rendered.begin(), s.rendered, found->second);
        return s.rendered.front().pixels.data();
    }
    draw_with_gdi(s, text, style);
    if (s.rendered.size() >= texts_kept(s)) {
        s.by_key.erase(s.rendered.back().key);
        s.rendered.pop_back();
    }
    const size_t pixel_count = static_cast<size_t>(s.width) * s.height;
    s.rendered.push_front({std::move(key), std::vector<uint32_t>(s.bits, s.bits + pixel_count)});
    s.by_key.emplace(s.rendered.front().key, s.rendered.begin());
    return s.rendered.front().pixels.data();
}

namespace {
int CALLBACK note_family(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}
} // namespace

bool font_installed(const std::string& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA query{};
    query.lfCharSet = DEFAULT_CHARSET;
    memcpy(query.lfFaceName, face.c_str(), face.size() + 1);
    bool found = false;
    EnumFontFamiliesExA(dc, &query, note_family, reinterpret_cast<LPARAM>(&found), 0);
    DeleteDC(dc);
    return found;
}

} // namespace bench::detail
