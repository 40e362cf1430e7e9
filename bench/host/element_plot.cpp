// element_list_plot: the tree drawn into the frame buffer, root first, each
// element's next list over it.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "bench/host/host_state.h"

namespace bench::detail {
namespace {

PIXPOINT moved(PIXPOINT position, PIXPOINT offset) {
    auto add = [](int32_t a, int32_t b) {
        const int64_t sum = int64_t{a} + b;
        return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    return {add(position.x, offset.x), add(position.y, offset.y)};
}

// How one element's pixels reach the frame.
struct Paint {
    bool transparent = false; // pure black is left out (pictures at their own size)
    uint32_t kept = 256;      // brightness kept, in 256ths: lighting at night
};

// One row of a picture onto one row of the frame, `count` pixels. Each form
// is a plain loop over the row, so the compiler keeps it branch-light; the
// rows dimmed at night and those that leave out black go four pixels at a
// time (SSE2, as the modules are built for), exactly as lit() has them.
#define ROW_SIMD [[gnu::target("sse2")]]

// Fills with `rep stos`: a plot clears the whole frame, and the memset of
// Wine's C library took a sixth of a stress run's time.
void fill_words(uint32_t* to, size_t count, uint32_t word) {
    asm volatile("cld\n\trep stosl" : "+D"(to), "+c"(count) : "a"(word) : "memory", "cc");
}

void fill_bytes(uint8_t* to, size_t count, uint8_t byte) {
    asm volatile("cld\n\trep stosb" : "+D"(to), "+c"(count) : "a"(byte) : "memory", "cc");
}

// lit() of four pixels.
ROW_SIMD inline __m128i lit4(__m128i pixels, __m128i kept) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), kept), half), 8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), kept), half), 8);
    return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0x00FFFFFF));
}

// Below this many, a loop beats the start of a `rep` string instruction.
constexpr size_t short_run = 32;

void copy_words(uint32_t* to, const uint32_t* from, size_t count) {
    if (count < short_run) {
        for (size_t i = 0; i < count; ++i) to[i] = from[i];
        return;
    }
    asm volatile("cld\n\trep movsl" : "+D"(to), "+S"(from), "+c"(count) : : "memory", "cc");
}

void mark_drawn(uint8_t* drawn, size_t count) {
    if (count < short_run) {
        for (size_t i = 0; i < count; ++i) drawn[i] = 1;
        return;
    }
    fill_bytes(drawn, count, 1);
}

ROW_SIMD void copy_row(const uint32_t* from, uint32_t* to, uint8_t* drawn, size_t count, uint32_t kept) {
    if (kept >= 256) {
        copy_words(to, from, count);
    } else {
        const __m128i k = _mm_set1_epi16(static_cast<short>(kept));
        size_t x = 0;
        for (; x + 4 <= count; x += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                             lit4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), k));
        }
        for (; x < count; ++x) to[x] = lit(from[x], kept);
    }
    mark_drawn(drawn, count);
}

// Pure black is left out.
ROW_SIMD void keyed_row(const uint32_t* from, uint32_t* to, uint8_t* drawn, size_t count, uint32_t kept) {
    const __m128i k = _mm_set1_epi16(static_cast<short>(kept));
    const __m128i zero = _mm_setzero_si128();
    const __m128i one_each = _mm_set1_epi8(1);
    size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i black = _mm_cmpeq_epi32(p, zero);
        if (_mm_movemask_epi8(black) == 0xFFFF) continue;
        const __m128i shown = kept >= 256 ? p : lit4(p, k);
        auto* row = reinterpret_cast<__m128i*>(to + x);
        _mm_storeu_si128(row, _mm_or_si128(_mm_andnot_si128(black, shown), _mm_and_si128(black, _mm_loadu_si128(row))));
        // One byte per pixel: 1 where it is not black.
        const __m128i marks = _mm_andnot_si128(_mm_packs_epi16(_mm_packs_epi32(black, black), zero), one_each);
        uint32_t old_marks, new_marks = static_cast<uint32_t>(_mm_cvtsi128_si32(marks));
        std::memcpy(&old_marks, drawn + x, 4);
        old_marks |= new_marks;
        std::memcpy(drawn + x, &old_marks, 4);
    }
    for (; x < count; ++x) {
        const uint32_t p = from[x];
        if (p == 0) continue;
        to[x] = kept >= 256 ? p : lit(p, kept);
        drawn[x] = 1;
    }
}

// Only the pixels the mask marks are drawn.
void masked_row(const uint32_t* from, const uint8_t* opaque, uint32_t* to, uint8_t* drawn, size_t count,
                uint32_t kept) {
    for (size_t x = 0; x < count; ++x) {
        if (opaque[x] == 0) continue;
        to[x] = lit(from[x], kept);
        drawn[x] = 1;
    }
}

// Draws `pixels` at `at` in frame pixels; `opaque`, when given, says which
// pixels are drawn, else `paint.transparent` leaves out pure black. The
// picture is clipped to the frame once, then drawn a row at a time.
void blit(InstalledTree& tree, const uint32_t* pixels, const uint8_t* opaque, int width, int height, PIXPOINT at,
          Paint paint) {
    Frame& frame = tree.frame;
    const int64_t first_x = std::max<int64_t>(0, -int64_t{at.x});
    const int64_t end_x = std::min<int64_t>(width, int64_t{frame.width} - at.x);
    const int64_t first_y = std::max<int64_t>(0, -int64_t{at.y});
    const int64_t end_y = std::min<int64_t>(height, int64_t{frame.height} - at.y);
    if (first_x >= end_x || first_y >= end_y) return;
    const auto count = static_cast<size_t>(end_x - first_x);
    for (int64_t y = first_y; y < end_y; ++y) {
        const auto from = static_cast<size_t>(y * width + first_x);
        const auto to = static_cast<size_t>((at.y + y) * frame.width + at.x + first_x);
        uint32_t* row = frame.pixels.data() + to;
        uint8_t* drawn = tree.drawn.data() + to;
        if (opaque != nullptr) {
            masked_row(pixels + from, opaque + from, row, drawn, count, paint.kept);
        } else if (paint.transparent) {
            keyed_row(pixels + from, row, drawn, count, paint.kept);
        } else {
            copy_row(pixels + from, row, drawn, count, paint.kept);
        }
    }
}

// A picture at its own size with pure black left out, as blit() with
// keyed_row() draws it, run by run of the pixels that are not black.
void blit_shown_runs(InstalledTree& tree, const HostImage& image, PIXPOINT at, Paint paint) {
    Frame& frame = tree.frame;
    const int64_t first_x = std::max<int64_t>(0, -int64_t{at.x});
    const int64_t end_x = std::min<int64_t>(image.width, int64_t{frame.width} - at.x);
    const int64_t first_y = std::max<int64_t>(0, -int64_t{at.y});
    const int64_t end_y = std::min<int64_t>(image.height, int64_t{frame.height} - at.y);
    if (first_x >= end_x || first_y >= end_y) return;
    for (int64_t y = first_y; y < end_y; ++y) {
        const uint32_t* from = image.pixels.data() + y * image.width;
        const int64_t row = (at.y + y) * frame.width + at.x; // plus an x of at least first_x
        for (uint32_t r = image.row_runs[y]; r < image.row_runs[y + 1]; ++r) {
            const int64_t begin = std::max<int64_t>(image.shown_runs[r].begin, first_x);
            const int64_t end = std::min<int64_t>(image.shown_runs[r].end, end_x);
            if (begin >= end) continue;
            const auto to = static_cast<size_t>(row + begin);
            copy_row(from + begin, frame.pixels.data() + to, tree.drawn.data() + to, static_cast<size_t>(end - begin),
                     paint.kept);
        }
    }
}

// A point of the gauge's own pixels in the frame's pixels.
PIXPOINT drawn_point(const InstalledTree& tree, PIXPOINT own) {
    return {drawn_coordinate(own.x, tree.own_size.x, tree.drawn_size.x),
            drawn_coordinate(own.y, tree.own_size.y, tree.drawn_size.y)};
}

// A size of the gauge's own pixels in the frame's pixels; at least 1 pixel
// for anything that has one.
PIXPOINT drawn_extent(const InstalledTree& tree, int width, int height) {
    auto side = [](int own, int32_t own_size, int32_t drawn_size) {
        if (own <= 0) return 0;
        return std::max(1, drawn_coordinate(own, own_size, drawn_size));
    };
    return {side(width, tree.own_size.x, tree.drawn_size.x), side(height, tree.own_size.y, tree.drawn_size.y)};
}

const Resampled& resampled_image(const Host::State& state, const InstalledTree& tree, ElementState& element,
                                 bool transparent) {
    const HostImage& image = *element.image;
    if (!element.resampled || element.resampled_filter != state.scale_filter ||
        element.resampled_transparent != transparent) {
        const PIXPOINT size = drawn_extent(tree, image.width, image.height);
        element.resampled = std::make_unique<Resampled>(
            resample(image.pixels.data(), image.width, image.height, size.x, size.y, transparent, state.scale_filter));
        element.resampled_filter = state.scale_filter;
        element.resampled_transparent = transparent;
    }
    return *element.resampled;
}

void draw_image(const Host::State& state, InstalledTree& tree, ElementState& element, PIXPOINT at, Paint paint) {
    const HostImage& image = *element.image;
    if (!tree.scaled()) {
        if (paint.transparent && image.row_runs.size() == size_t(image.height) + 1) {
            blit_shown_runs(tree, image, at, paint);
        } else {
            blit(tree, image.pixels.data(), nullptr, image.width, image.height, at, paint);
        }
        return;
    }
    const Resampled& picture = resampled_image(state, tree, element, paint.transparent);
    blit(tree, picture.pixels.data(), picture.opaque.data(), picture.width, picture.height, drawn_point(tree, at), paint);
}

bool not_drawn_by_failure(const Host::State& state, const ElementState& element) {
    for (const FAILURE_RECORD& f : element.failures) {
        if (f.action == failure_not_drawn && state.failures.count(f.failure_key) != 0) return true;
    }
    return false;
}

// The record's face if installed, else the substitute, said once per face.
std::string resolve_face(Host::State& state, const std::string& face) {
    auto [it, fresh] = state.installed_faces.try_emplace(face, false);
    if (fresh) it->second = font_installed(face);
    if (it->second) return face;
    state.note_once("font:" + face, "font \"" + face + "\" is not installed; strings that name it are drawn with \"" +
                                        state.substitute_font + "\" instead.");
    return state.substitute_font;
}

// What one element puts into the frame this plot: its paint, and for a
// bitmap where, for a string the text and everything it is drawn with.
struct DrawStep {
    ElementState* element = nullptr;
    Paint paint;
    PIXPOINT at{}; // bitmaps: the position in the gauge's own pixels
    TextStyle style; // strings
    std::string text;
    PIXPOINT box{};  // strings: the box in frame pixels
};

DrawStep string_step(Host::State& state, const InstalledTree& tree, ElementState& element, Paint paint) {
    const auto* string = reinterpret_cast<const ELEMENT_STRING*>(element.element);
    DrawStep step{&element, paint};
    TextStyle& style = step.style;
    style.face = resolve_face(state, std::string(string->font_face, strnlen(string->font_face, sizeof string->font_face)));
    style.weight = string->font_weight;
    style.char_set = string->char_set;
    style.text_colour = string->text_colour;
    style.background_colour = string->background_colour;
    style.format = string->text_format;
    style.smooth = tree.scaled() && !paint.transparent;
    const size_t char_count = element.text.size() - 1 - text_guard_bytes;
    style.char_count = static_cast<uint32_t>(std::min<size_t>(char_count, 64));
    // Sizes as the host installed them, whatever the record says now; a
    // gauge drawn at another size gets its text drawn in the scaled box.
    step.box = drawn_extent(tree, std::clamp<int32_t>(string->box_size.x, 0, records::max_box_pixels),
                            std::clamp<int32_t>(string->box_size.y, 0, records::max_box_pixels));
    step.at = string->header.position;
    step.text.assign(element.text.data(), strnlen(element.text.data(), char_count));
    return step;
}

void draw_string(InstalledTree& tree, const DrawStep& step) {
    ElementState& element = *step.element;
    const int width = step.box.x;
    const int height = step.box.y;
    if (!element.surface || element.surface_face != step.style.face || element.surface_smooth != step.style.smooth ||
        element.surface_size.x != width || element.surface_size.y != height) {
        element.surface = make_text_surface(width, height, step.style);
        element.surface_face = step.style.face;
        element.surface_smooth = step.style.smooth;
        element.surface_size = {width, height};
    }
    if (!element.surface) return; // an empty box
    const uint32_t* pixels = render_text(*element.surface, step.text, step.style);
    blit(tree, pixels, nullptr, width, height, drawn_point(tree, step.at), step.paint);
}

// The elements drawn this plot, in drawing order.
std::vector<DrawStep> draw_steps(Host::State& state, InstalledTree& tree) {
    std::vector<DrawStep> steps;
    for (ElementState& element : tree.elements) {
        const ELEMENT_HEADER& e = *element.element;
        if ((e.image_flags & IMAGE_HIDDEN) != 0 || not_drawn_by_failure(state, element)) continue;
        const Paint paint{(e.image_flags & IMAGE_USE_TRANSPARENCY) != 0, kept_brightness(state.lighting, e.image_flags)};
        switch (e.element_type) {
        case ELEMENT_TYPE_STRING: steps.push_back(string_step(state, tree, element, paint)); break;
        case ELEMENT_TYPE_ICON:
            if (!element.shown) break;
            [[fallthrough]];
        case ELEMENT_TYPE_STATIC_IMAGE:
        case ELEMENT_TYPE_SLIDER: {
            const PIXPOINT at = e.element_type == ELEMENT_TYPE_SLIDER ? moved(e.position, element.offset) : e.position;
            steps.push_back({&element, paint, at});
            break;
        }
        default: break;
        }
    }
    return steps;
}

// Whether `step` draws every pixel of the frame: a picture without
// transparency at its own size, from the frame's corner over all of it, so
// that clearing the frame first would change nothing.
bool covers_frame(const InstalledTree& tree, const DrawStep& step) {
    const ElementState& element = *step.element;
    if (element.element->element_type == ELEMENT_TYPE_STRING || element.image == nullptr) return false;
    if (step.paint.transparent || tree.scaled() || step.at.x != 0 || step.at.y != 0) return false;
    return element.image->width >= tree.frame.width && element.image->height >= tree.frame.height &&
           tree.frame.pixels.size() == size_t(tree.frame.width) * size_t(tree.frame.height) &&
           tree.drawn.size() == tree.frame.pixels.size();
}

// Everything the steps draw with, as bytes: a field that changes what is
// drawn belongs here. The pictures are the host's own and never change while
// installed, so their addresses stand for them.
std::string plot_inputs(const Host::State& state, const InstalledTree& tree, const std::vector<DrawStep>& steps) {
    std::string bytes;
    auto add = [&bytes](const auto& value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(tree.drawn_size);
    add(state.scale_filter);
    for (const DrawStep& step : steps) {
        add(step.element);
        add(step.paint.transparent);
        add(step.paint.kept);
        add(step.at);
        if (step.element->element->element_type != ELEMENT_TYPE_STRING) continue;
        const TextStyle& style = step.style;
        for (const std::string* text : {&style.face, &step.text}) {
            add(text->size());
            bytes += *text;
        }
        add(style.weight);
        add(style.char_set);
        add(style.text_colour);
        add(style.background_colour);
        add(style.format);
        add(style.char_count);
        add(step.box);
    }
    return bytes;
}

} // namespace

void find_shown_runs(HostImage& image) {
    image.shown_runs.clear();
    image.row_runs.assign(1, 0);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < size_t(image.width) * size_t(image.height)) {
        image.row_runs.clear(); // drawn pixel by pixel
        return;
    }
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* row = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < image.width && row[x] != 0) ++x;
            image.shown_runs.push_back({begin, x});
        }
        image.row_runs.push_back(static_cast<uint32_t>(image.shown_runs.size()));
    }
}

uint32_t kept_brightness(const Lighting& lighting, uint32_t image_flags) {
    if (!lighting.night || (image_flags & IMAGE_USE_BRIGHT) != 0) return 256;
    return static_cast<uint32_t>(std::lround((1.0 - lighting.dimming) * 256.0));
}

uint32_t lit(uint32_t p, uint32_t kept) {
    if (kept >= 256) return p;
    const uint32_t r = (((p >> 16) & 0xFF) * kept + 128) >> 8;
    const uint32_t g = (((p >> 8) & 0xFF) * kept + 128) >> 8;
    const uint32_t b = ((p & 0xFF) * kept + 128) >> 8;
    return r << 16 | g << 8 | b;
}

// A plot whose inputs are those of the last one leaves the frame as it is:
// the same inputs draw the same pixels.
void plot_tree(Host::State& state, InstalledTree& tree) {
    const std::vector<DrawStep> steps = draw_steps(state, tree);
    std::string inputs = plot_inputs(state, tree, steps);
    if (tree.frame_serial != 0 && inputs == tree.plotted_inputs) return;
    if (steps.empty() || !covers_frame(tree, steps.front())) {
        fill_words(tree.frame.pixels.data(), tree.frame.pixels.size(), 0);
        fill_bytes(tree.drawn.data(), tree.drawn.size(), 0);
    }
    for (const DrawStep& step : steps) {
        if (step.element->element->element_type == ELEMENT_TYPE_STRING) {
            draw_string(tree, step);
        } else {
            draw_image(state, tree, *step.element, step.at, step.paint);
        }
    }
    tree.plotted_inputs = std::move(inputs);
    tree.frame_serial = ++state.plot_serial;
}

} // namespace bench::detail
