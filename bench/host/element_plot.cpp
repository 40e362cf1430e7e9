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

// Fills and copies of rows, sixteen bytes at a time. The rows are short
// (an element's width), where the start of a `rep` string instruction costs
// more than the row; the compiler must not turn the loops into calls of
// Wine's memset and memcpy either, which took a sixth of a stress run's time.
#define ROW_COPY [[gnu::target("sse2"), gnu::optimize("no-tree-loop-distribute-patterns")]]

ROW_COPY void fill_words(uint32_t* to, size_t count, uint32_t word) {
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), four);
    for (; i < count; ++i) to[i] = word;
}

ROW_COPY void fill_bytes(uint8_t* to, size_t count, uint8_t byte) {
    const __m128i sixteen = _mm_set1_epi8(static_cast<char>(byte));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), sixteen);
    for (; i < count; ++i) to[i] = byte;
}

ROW_COPY void copy_words(uint32_t* to, const uint32_t* from, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    for (; i < count; ++i) to[i] = from[i];
}

ROW_COPY void copy_bytes(uint8_t* to, const uint8_t* from, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    for (; i < count; ++i) to[i] = from[i];
}

void mark_drawn(uint8_t* drawn, size_t count) { fill_bytes(drawn, count, 1); }

// lit() of four pixels.
ROW_SIMD inline __m128i lit4(__m128i pixels, __m128i kept) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), kept), half), 8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), kept), half), 8);
    return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0x00FFFFFF));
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

// The part of a picture of `width` x `height` at `at` that falls into
// `clip` (frame pixels), in the picture's own pixels.
struct PictureSpan {
    int64_t first_x, end_x, first_y, end_y;
    bool empty() const { return first_x >= end_x || first_y >= end_y; }
};

PictureSpan span_in(const PixelBox& clip, int width, int height, PIXPOINT at) {
    return {std::max<int64_t>(0, int64_t{clip.left} - at.x), std::min<int64_t>(width, int64_t{clip.right} - at.x),
            std::max<int64_t>(0, int64_t{clip.top} - at.y), std::min<int64_t>(height, int64_t{clip.bottom} - at.y)};
}

// Draws `pixels` at `at` in frame pixels; `opaque`, when given, says which
// pixels are drawn, else `paint.transparent` leaves out pure black. The
// picture is clipped to `clip` (inside the frame) once, then drawn a row at a
// time.
void blit(InstalledTree& tree, const PixelBox& clip, const uint32_t* pixels, const uint8_t* opaque, int width,
          int height, PIXPOINT at, Paint paint) {
    Frame& frame = tree.frame;
    const auto [first_x, end_x, first_y, end_y] = span_in(clip, width, height, at);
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
void blit_shown_runs(InstalledTree& tree, const PixelBox& clip, const HostImage& image, PIXPOINT at, Paint paint) {
    Frame& frame = tree.frame;
    const auto [first_x, end_x, first_y, end_y] = span_in(clip, image.width, image.height, at);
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

void draw_image(const Host::State& state, InstalledTree& tree, const PixelBox& clip, ElementState& element,
                PIXPOINT at, Paint paint) {
    const HostImage& image = *element.image;
    if (!tree.scaled()) {
        if (paint.transparent && image.row_runs.size() == size_t(image.height) + 1) {
            blit_shown_runs(tree, clip, image, at, paint);
        } else {
            blit(tree, clip, image.pixels.data(), nullptr, image.width, image.height, at, paint);
        }
        return;
    }
    const Resampled& picture = resampled_image(state, tree, element, paint.transparent);
    blit(tree, clip, picture.pixels.data(), picture.opaque.data(), picture.width, picture.height,
         drawn_point(tree, at), paint);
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

void draw_string(InstalledTree& tree, const PixelBox& clip, const DrawStep& step) {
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
    blit(tree, clip, pixels, nullptr, width, height, drawn_point(tree, step.at), step.paint);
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

// The frame pixels `step` may touch, within the frame.
PixelBox step_box(const InstalledTree& tree, const DrawStep& step) {
    const ElementState& element = *step.element;
    PIXPOINT at = step.at;
    PIXPOINT size = step.box;
    if (element.element->element_type != ELEMENT_TYPE_STRING) {
        if (element.image == nullptr) return {};
        if (tree.scaled()) {
            at = drawn_point(tree, step.at);
            size = drawn_extent(tree, element.image->width, element.image->height);
        } else {
            size = {element.image->width, element.image->height};
        }
    } else {
        at = drawn_point(tree, step.at);
    }
    auto side = [](int32_t from, int32_t length, int32_t frame_side, int32_t& begin, int32_t& end) {
        begin = static_cast<int32_t>(std::clamp<int64_t>(from, 0, frame_side));
        end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{from} + std::max(length, 0), 0, frame_side));
    };
    PixelBox box;
    side(at.x, size.x, tree.frame.width, box.left, box.right);
    side(at.y, size.y, tree.frame.height, box.top, box.bottom);
    return box;
}

// Everything the steps draw with, as bytes: a field that changes what is
// drawn belongs here. The pictures are the host's own and never change while
// installed, so their addresses stand for them.
PlotRecord plot_record(const Host::State& state, const InstalledTree& tree, const std::vector<DrawStep>& steps) {
    PlotRecord record;
    std::string* bytes = &record.tree_inputs;
    auto add = [&bytes](const auto& value) { bytes->append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(tree.drawn_size);
    add(state.scale_filter);
    bytes = &record.step_inputs;
    record.step_ends.reserve(steps.size());
    record.step_boxes.reserve(steps.size());
    record.step_elements.reserve(steps.size());
    for (const DrawStep& step : steps) {
        add(step.element);
        add(step.paint.transparent);
        add(step.paint.kept);
        add(step.at);
        if (step.element->element->element_type == ELEMENT_TYPE_STRING) {
            *bytes += text_key(step.text, step.style);
            add(step.box);
        }
        record.step_ends.push_back(static_cast<uint32_t>(bytes->size()));
        record.step_boxes.push_back(step_box(tree, step));
        record.step_elements.push_back(step.element);
    }
    return record;
}

bool same_inputs(const PlotRecord& a, const PlotRecord& b) {
    return a.tree_inputs == b.tree_inputs && a.step_inputs == b.step_inputs && a.step_ends == b.step_ends;
}

PixelBox whole_frame(const InstalledTree& tree) { return {0, 0, tree.frame.width, tree.frame.height}; }

// The pixels that differ between the frames `before` and `now` draw. Both
// draw the tree's elements in its order, each at most once, so a pixel
// outside the boxes of the elements drawn by one alone or drawn otherwise is
// drawn by the same steps alike in both.
PixelBoxes changed_pixels(const InstalledTree& tree, const PlotRecord& before, const PlotRecord& now) {
    PixelBoxes changed;
    if (before.tree_inputs != now.tree_inputs) {
        changed.add(whole_frame(tree));
        return changed;
    }
    const size_t old_count = before.step_elements.size();
    const size_t new_count = now.step_elements.size();
    size_t o = 0;
    size_t n = 0;
    while (o < old_count || n < new_count) {
        const ElementState* old_element = o < old_count ? before.step_elements[o] : nullptr;
        const ElementState* new_element = n < new_count ? now.step_elements[n] : nullptr;
        if (old_element == new_element) {
            if (before.step(o) != now.step(n)) {
                changed.add(before.step_boxes[o]);
                changed.add(now.step_boxes[n]);
            }
            ++o;
            ++n;
        } else if (new_element == nullptr || (old_element != nullptr && old_element < new_element)) {
            // Both point into the tree's elements, whose order is the drawing order.
            changed.add(before.step_boxes[o++]); // drawn before only
        } else {
            changed.add(now.step_boxes[n++]); // drawn now only
        }
    }
    return changed;
}

void draw_step(Host::State& state, InstalledTree& tree, const PixelBox& clip, const DrawStep& step) {
    if (step.element->element->element_type == ELEMENT_TYPE_STRING) {
        draw_string(tree, clip, step);
    } else {
        draw_image(state, tree, clip, *step.element, step.at, step.paint);
    }
}

// Draws steps `first` on inside `clip`, each that reaches into it.
void draw_steps_in(Host::State& state, InstalledTree& tree, const std::vector<DrawStep>& steps,
                   const std::vector<PixelBox>& boxes, size_t first, const PixelBox& clip) {
    for (size_t i = first; i < steps.size(); ++i) {
        if (!boxes[i].clipped_to(clip).empty()) draw_step(state, tree, clip, steps[i]);
    }
}

bool base_holds(const InstalledTree& tree, const PlotRecord& record) {
    return !record.step_ends.empty() && tree.base.pixels.size() == tree.frame.pixels.size() &&
           tree.base_tree_inputs == record.tree_inputs && tree.base_step == record.step(0);
}

// The whole frame drawn: cleared unless the first step covers it, then the
// steps, the base kept after the first.
void draw_whole_frame(Host::State& state, InstalledTree& tree, const std::vector<DrawStep>& steps,
                      const PlotRecord& record) {
    const PixelBox all = whole_frame(tree);
    if (steps.empty() || !covers_frame(tree, steps.front())) {
        fill_words(tree.frame.pixels.data(), tree.frame.pixels.size(), 0);
        fill_bytes(tree.drawn.data(), tree.drawn.size(), 0);
    }
    tree.base_step.clear();
    if (steps.empty()) return;
    draw_step(state, tree, all, steps.front());
    tree.base = tree.frame;
    tree.base_drawn = tree.drawn;
    tree.base_tree_inputs = record.tree_inputs;
    tree.base_step = record.step(0);
    draw_steps_in(state, tree, steps, record.step_boxes, 1, all);
}

// The pixels and drawn marks of `box` copied from one frame to another of
// the same size.
void copy_box(Frame& to, std::vector<uint8_t>& to_drawn, const Frame& from, const std::vector<uint8_t>& from_drawn,
              const PixelBox& box) {
    const auto width = static_cast<size_t>(box.right - box.left);
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(from.width) + static_cast<size_t>(box.left);
        copy_words(to.pixels.data() + at, from.pixels.data() + at, width);
        copy_bytes(to_drawn.data() + at, from_drawn.data() + at, width);
    }
}

// `clip` drawn again: the base's pixels, then the steps after the first.
void draw_box(Host::State& state, InstalledTree& tree, const std::vector<DrawStep>& steps, const PlotRecord& record,
              const PixelBox& clip) {
    copy_box(tree.frame, tree.drawn, tree.base, tree.base_drawn, clip);
    draw_steps_in(state, tree, steps, record.step_boxes, 1, clip);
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

void PixelBox::add(const PixelBox& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

PixelBox PixelBox::clipped_to(const PixelBox& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

namespace {
// Beyond this many boxes, drawing or copying their bounding box costs less
// than walking them.
constexpr size_t boxes_kept = 8;
} // namespace

void PixelBoxes::add(PixelBox box) {
    if (box.empty()) return;
    for (size_t i = 0; i < boxes.size();) {
        if (boxes[i].clipped_to(box).empty()) {
            ++i;
            continue;
        }
        box.add(boxes[i]); // merged, and looked at again against the rest
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;
    }
    boxes.push_back(box);
    if (boxes.size() > boxes_kept) {
        PixelBox all;
        for (const PixelBox& b : boxes) all.add(b);
        boxes.assign(1, all);
    }
}

// A plot whose inputs are those of the last one leaves the frame as it is:
// the same inputs draw the same pixels. Otherwise, while the first step is
// the one the base was drawn with, only the pixels of the steps that changed
// are drawn again, from the base up, which leaves the frame as drawing it
// whole would.
void plot_tree(Host::State& state, InstalledTree& tree) {
    const std::vector<DrawStep> steps = draw_steps(state, tree);
    PlotRecord record = plot_record(state, tree, steps);
    if (tree.frame_serial != 0 && same_inputs(record, tree.plotted)) return;
    if (tree.frame_serial == 0 || !base_holds(tree, record)) {
        draw_whole_frame(state, tree, steps, record);
        tree.untaken.add(whole_frame(tree));
    } else {
        for (const PixelBox& box : changed_pixels(tree, tree.plotted, record).boxes) {
            draw_box(state, tree, steps, record, box);
            tree.untaken.add(box);
        }
    }
    tree.plotted = std::move(record);
    tree.frame_serial = ++state.plot_serial;
}

void take_frame(InstalledTree& tree, Frame& frame, std::vector<uint8_t>& drawn, uint64_t& serial) {
    if (tree.frame_serial == serial) return;
    const bool alike = serial == tree.taken_serial && frame.width == tree.frame.width &&
                       frame.height == tree.frame.height && frame.pixels.size() == tree.frame.pixels.size() &&
                       drawn.size() == tree.drawn.size();
    if (!alike) {
        frame = tree.frame;
        drawn = tree.drawn;
    } else {
        for (const PixelBox& box : tree.untaken.boxes) copy_box(frame, drawn, tree.frame, tree.drawn, box);
    }
    tree.untaken.clear();
    serial = tree.taken_serial = tree.frame_serial;
}

} // namespace bench::detail
