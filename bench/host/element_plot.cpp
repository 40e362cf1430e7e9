// element_list_plot: the tree drawn into the frame buffer, root first, each
// element's next list over it.
#include <algorithm>
#include <climits>
#include <cstring>

#include "bench/host/host_state.h"

namespace bench::detail {
namespace {

void blit(Frame& frame, const uint32_t* pixels, int width, int height, PIXPOINT at, bool transparent) {
    for (int y = 0; y < height; ++y) {
        const int64_t fy = int64_t{at.y} + y;
        if (fy < 0 || fy >= frame.height) continue;
        for (int x = 0; x < width; ++x) {
            const int64_t fx = int64_t{at.x} + x;
            if (fx < 0 || fx >= frame.width) continue;
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (transparent && p == 0) continue;
            frame.pixels[static_cast<size_t>(fy) * frame.width + static_cast<size_t>(fx)] = p;
        }
    }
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

PIXPOINT moved(PIXPOINT position, PIXPOINT offset) {
    auto add = [](int32_t a, int32_t b) {
        const int64_t sum = int64_t{a} + b;
        return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    return {add(position.x, offset.x), add(position.y, offset.y)};
}

void draw_string(Host::State& state, Frame& frame, ElementState& element, bool transparent) {
    const auto* string = reinterpret_cast<const ELEMENT_STRING*>(element.element);
    TextStyle style;
    style.face = resolve_face(state, std::string(string->font_face, strnlen(string->font_face, sizeof string->font_face)));
    style.weight = string->font_weight;
    style.char_set = string->char_set;
    style.text_colour = string->text_colour;
    style.background_colour = string->background_colour;
    style.format = string->text_format;
    const size_t char_count = element.text.size() - 1 - text_guard_bytes;
    style.char_count = static_cast<uint32_t>(std::min<size_t>(char_count, 64));
    // Sizes as the host installed them, whatever the record says now.
    const int width = std::clamp<int32_t>(string->box_size.x, 0, max_box_pixels);
    const int height = std::clamp<int32_t>(string->box_size.y, 0, max_box_pixels);
    if (!element.surface || element.surface_face != style.face || element.surface_size.x != width ||
        element.surface_size.y != height) {
        element.surface = make_text_surface(width, height, style);
        element.surface_face = style.face;
        element.surface_size = {width, height};
    }
    if (!element.surface) return; // an empty box
    const std::string text(element.text.data(), strnlen(element.text.data(), char_count));
    const uint32_t* pixels = render_text(*element.surface, text, style);
    blit(frame, pixels, width, height, string->header.position, transparent);
}

} // namespace

void plot_tree(Host::State& state, InstalledTree& tree) {
    Frame& frame = tree.frame;
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
    for (ElementState& element : tree.elements) {
        const ELEMENT_HEADER& e = *element.element;
        if ((e.image_flags & IMAGE_HIDDEN) != 0 || not_drawn_by_failure(state, element)) continue;
        const bool transparent = (e.image_flags & IMAGE_USE_TRANSPARENCY) != 0;
        switch (e.element_type) {
        case ELEMENT_TYPE_STRING: draw_string(state, frame, element, transparent); break;
        case ELEMENT_TYPE_ICON:
            if (!element.shown) break;
            [[fallthrough]];
        case ELEMENT_TYPE_STATIC_IMAGE:
        case ELEMENT_TYPE_SLIDER: {
            const HostImage& image = *element.image;
            const PIXPOINT at = e.element_type == ELEMENT_TYPE_SLIDER ? moved(e.position, element.offset) : e.position;
            blit(frame, image.pixels.data(), image.width, image.height, at, transparent);
            break;
        }
        default: break;
        }
    }
}

} // namespace bench::detail
