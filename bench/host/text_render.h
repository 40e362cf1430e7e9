// Strings drawn with GDI into a DIB section: the record's face, weight and
// character set, its colours, and DrawText with its format flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bench::detail {

struct TextStyle {
    std::string face;            // an installed face (the caller substitutes)
    int32_t weight = 400;
    uint32_t char_set = 1;
    uint32_t text_colour = 0;       // Windows colour 0x00BBGGRR
    uint32_t background_colour = 0; // Windows colour 0x00BBGGRR
    uint32_t format = 0;            // DrawText flags
    uint32_t char_count = 0;        // characters the box must hold side by side
    // Antialiased glyphs, for opaque boxes of a gauge drawn at another size,
    // where thin strokes of a small font would otherwise drop out. Off, every
    // drawn pixel is exactly the text or the background colour.
    bool smooth = false;
    // A field added here decides pixels too: text_key must write it.
};

// A memory DC with a 32-bit DIB section of the box's size and the font
// selected; kept from the first plot to kill.
struct TextSurface;
struct TextSurfaceDeleter {
    void operator()(TextSurface* surface) const;
};
using TextSurfacePtr = std::unique_ptr<TextSurface, TextSurfaceDeleter>;

// Null for an empty box. Throws Error if GDI cannot make the surface.
TextSurfacePtr make_text_surface(int width, int height, const TextStyle& style);

// Fills the box with the background colour and draws `text` into it; returns
// the box's pixels, 0x00RRGGBB, top row first, valid until the next call on
// the surface. A text and style drawn on it lately are not drawn again.
const uint32_t* render_text(TextSurface& surface, const std::string& text, const TextStyle& style);

// Everything of a text and its style that decides its pixels, as bytes: two
// equal keys are an equal text and style (TextStyle's every field).
std::string text_key(const std::string& text, const TextStyle& style);

// Whether a font family of this face name is installed.
bool font_installed(const std::string& face);

} // namespace bench::detail
