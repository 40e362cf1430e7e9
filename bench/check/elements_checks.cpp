#include "bench/check/checks.h"

#include <algorithm>

#include "bench/records/bounds.h"
#include "bench/records/labels.h"

namespace bench::check {
namespace {

constexpr uint32_t bitmap_info_header_bytes = 40;
constexpr uint32_t bits_rgb_uncompressed = 0;

void check_root_single(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > elements_list";
        const std::string fix = "List the root (the background static image) alone and hang every other element from its next_list: "
                                "{&my_background.header, nullptr}.";
        if (gauge.header.elements_list == nullptr) {
            sink.error(where, "is NULL, so the gauge has no element to draw", fix);
            return;
        }
        if (!gauge.element_list || !gauge.element_list->terminated()) return;
        const size_t count = gauge.element_list->entries.size();
        if (count == 0) sink.error(where, "holds no element, only its NULL terminator", fix);
        if (count > 1) sink.error(where, "holds " + std::to_string(count) + " elements; it holds exactly one, the root", fix);
    });
}

void check_root_static_image(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.elements.empty() || gauge.elements[0].listed_at != gauge.where + " > elements_list > entry #1") return;
        const Element& root = gauge.elements[0];
        if (root.type() != ELEMENT_TYPE_STATIC_IMAGE) {
            const char* type = records::element_type_name(root.type());
            sink.error(root.where + " > element_type",
                       "makes the root " + a_or_an(type != nullptr ? type : "element of type " + std::to_string(root.type())) +
                           ", but the root is a static image: the install routine takes the gauge's size from its image",
                       "Make the background static image the root and put this element in its next_list.");
        }
        if (root.header.position.x != 0 || root.header.position.y != 0) {
            sink.warning(root.where + " > position",
                         "is (" + std::to_string(root.header.position.x) + ", " + std::to_string(root.header.position.y) +
                             "); the root lies at (0, 0), the gauge's top-left corner",
                         "Set the root's position to {0, 0}.");
        }
    });
}

void check_tree_each_once(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        // One finding per list and element, however often the list repeats it.
        for (const records::Revisit& revisit : gauge.revisits) {
            const Element& element = gauge.elements[revisit.element];
            std::string what = "names " + element.label + " again, which " + element.listed_at +
                               " names already; every element is in exactly one list";
            if (revisit.further > 0) what += " (" + std::to_string(revisit.further) + " further entries of this list name it too)";
            sink.error(revisit.list + " > " + records::entry_label(revisit.entry), what,
                       "Give each place in the tree its own element record; one record cannot be drawn in two places.");
        }
    });
}

void check_tree_bounded(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const records::TreeLimit& limit : gauge.tree_limits) {
            sink.error(limit.where, limit.what + ", so the host's walk of the tree would not end in reasonable time",
                       "Keep the tree to its real elements; a list entry that loops back or a runaway list is the usual cause.");
        }
    });
}

void check_lists_terminated(const Model& model, Sink& sink) {
    const std::string fix = "End the list with nullptr after its last element.";
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.element_list && !gauge.element_list->terminated()) {
            sink.error(gauge.element_list->where, gauge.element_list->problem, fix);
        }
        for (const Element& element : gauge.elements) {
            if (element.next_list && !element.next_list->terminated()) {
                sink.error(element.next_list->where, element.next_list->problem, fix);
            }
        }
    });
}

void check_type_known(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            if (records::element_type_name(element.type()) != nullptr) continue;
            sink.error(element.where + " > element_type", "is " + std::to_string(element.type()) + ", not an element type",
                       "Use ELEMENT_TYPE_STATIC_IMAGE (0), ELEMENT_TYPE_STRING (2), ELEMENT_TYPE_SLIDER (3) or ELEMENT_TYPE_ICON (4).");
        }
    });
}

void check_gauge_header(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            const uint32_t named = address_of(element.header.gauge_header);
            if (named == gauge.address) continue;
            const std::string where = element.where + " > gauge_header";
            const std::string fix = "Set .gauge_header to the address of this gauge's GAUGEHDR.";
            if (named == 0) {
                sink.error(where, "is NULL; every element names its gauge's header", fix);
            } else {
                sink.error(where, "names " + model.memory->describe(named) + ", not this gauge's header at " + model.memory->describe(gauge.address), fix);
            }
        }
    });
}

std::string field_value(const Element& element, const records::Field& field) {
    const uint32_t first = element.words[field.first_word - 1];
    if (field.words == 1) return hex(first);
    return hex(uint64_t{element.words[field.first_word]} << 32 | first, 16);
}

bool field_is_zero(const Element& element, const records::Field& field) {
    for (uint32_t w = field.first_word; w < field.first_word + field.words; ++w) {
        if (element.words[w - 1] != 0) return false;
    }
    return true;
}

void check_host_owned_zero(const Model& model, Sink& sink) {
    for_each_element(model, [&](const Gauge& gauge, const Element& element) {
        for (const records::Field& field : records::element_layout(element.type(), gauge.version())) {
            if (!field.host_owned() || field_is_zero(element, field)) continue;
            sink.error(element.where + " > " + field.name, "is " + field_value(element, field) + " in the module, but the host fills it",
                       "Leave host-owned fields out of the record's initializer, so they are 0 until the host fills them.");
        }
    });
}

void check_element_reserved_zero(const Model& model, Sink& sink) {
    const std::string fix = "Leave the word 0 (omit it from the record's initializer).";
    for_each_element(model, [&](const Gauge& gauge, const Element& element) {
        report_nonzero_words(element.where, records::element_layout(element.type(), gauge.version()), element.words, nullptr, fix, sink);
        if (element.type() != ELEMENT_TYPE_STRING) return;
        const ELEMENT_STRING string = element.as<ELEMENT_STRING>();
        const std::pair<const char*, uint32_t> unused_vars[] = {{"source_var_2.id", string.source_var_2.id},
                                                                {"source_var_3.id", string.source_var_3.id}};
        for (const auto& [name, id] : unused_vars) {
            if (id == 0) continue;
            sink.warning(element.where + " > " + name,
                         "is " + std::to_string(id) + "; a string's callback receives only source variable 1, so this variable is never shown",
                         "Set it to 0 and read further variables with lookup_var in the callback.");
        }
    });
}

void check_elements_writable(const Model& model, Sink& sink) {
    for_each_element(model, [&](const Gauge&, const Element& element) {
        const auto bytes = static_cast<uint32_t>(element.words.size() * 4);
        if (model.memory->writable(element.address, bytes)) return;
        sink.error(element.where, "lies in a read-only section (" + model.memory->describe(element.address) +
                                      "), but the host writes the record's host-owned fields",
                   "Define the element without const, so that it lands in a writable data section.");
    });
}

struct BitmapInfo {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t size_image;
    int32_t x_pels;
    int32_t y_pels;
    uint32_t colours_used;
    uint32_t colours_important;
};
static_assert(sizeof(BitmapInfo) == bitmap_info_header_bytes);

// What is wrong with the bitmap resource `id`, or empty when it is readable.
std::string bitmap_problem(const records::ImageView& image, uint16_t id) {
    const std::string name = "bitmap " + std::to_string(id);
    const auto resource = image.bitmap_resource(id);
    if (!resource) return "names bitmap resource " + std::to_string(id) + ", which the module does not carry";
    if (!image.readable(resource->address, resource->size)) return "names " + name + ", whose data lies outside the module's mapping";
    if (resource->size < bitmap_info_header_bytes) {
        return "names " + name + ", which holds " + std::to_string(resource->size) + " bytes, too few for a bitmap header";
    }
    const BitmapInfo info = *image.read<BitmapInfo>(resource->address);
    if (info.size < bitmap_info_header_bytes || info.size > resource->size) {
        return "names " + name + ", whose header is " + std::to_string(info.size) + " bytes; the host reads bitmaps with a 40-byte BITMAPINFOHEADER";
    }
    if (info.bit_count != 8 && info.bit_count != 24) {
        return "names " + name + ", which has " + std::to_string(info.bit_count) + " bits per pixel; the host loads 8 and 24";
    }
    if (info.compression != bits_rgb_uncompressed) {
        return "names " + name + ", which is compressed (compression " + std::to_string(info.compression) + "); the host loads uncompressed bitmaps";
    }
    if (info.width <= 0 || info.height == 0 || info.width > 0x8000 || info.height > 0x8000 || info.height < -0x8000) {
        return "names " + name + ", whose size " + std::to_string(info.width) + " x " + std::to_string(info.height) + " is no picture";
    }
    const uint64_t palette = info.bit_count == 8 ? uint64_t{info.colours_used != 0 ? std::min<uint32_t>(info.colours_used, 256) : 256} * 4 : 0;
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(info.width)} * info.bit_count + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(info.height < 0 ? -int64_t{info.height} : info.height);
    const uint64_t needed = info.size + palette + stride * rows;
    if (needed > resource->size) {
        return "names " + name + ", which is cut short: its " + std::to_string(info.width) + " x " + std::to_string(rows) +
               " pixels need " + std::to_string(needed) + " bytes, the resource holds " + std::to_string(resource->size);
    }
    return {};
}

void check_bitmap_resource(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            const uint32_t type = element.type();
            if (records::element_type_name(type) == nullptr) continue;
            const int32_t id = element.header.resource_id;
            const std::string where = element.where + " > resource_id";
            if (type == ELEMENT_TYPE_STRING) {
                if (id != -1) {
                    sink.warning(where, "is " + std::to_string(id) + "; a string draws text, not a bitmap, and names none (-1)",
                                 "Set the string's resource_id to -1.");
                }
                continue;
            }
            const std::string fix = "Add the bitmap to the module's resource script (`" + std::to_string(id < 1 ? 100 : id) +
                                    " BITMAP \"picture.bmp\"`, 8 or 24 bits per pixel, uncompressed) or name a bitmap the module carries.";
            if (id < 1 || id > 0xFFFF) {
                sink.error(where, "is " + std::to_string(id) + ", but " + a_or_an(records::element_type_name(type)) +
                                      " draws a bitmap, named by a resource number from 1 to 65535",
                           fix);
                continue;
            }
            const std::string problem = bitmap_problem(*model.memory, static_cast<uint16_t>(id));
            if (problem.empty()) continue;
            // A bitmap the module carries but the host cannot read is mended by saving it again.
            const bool carried = model.memory->bitmap_resource(static_cast<uint16_t>(id)).has_value();
            sink.error(where, problem,
                       carried ? "Save bitmap " + std::to_string(id) +
                                     " again uncompressed, at 8 or 24 bits per pixel with a 40-byte BITMAPINFOHEADER, and rebuild the module."
                               : fix);
        }
    });
}

void check_icon_count(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_ICON, [&](const Gauge&, const Element& element) {
        const uint32_t count = element.as<ELEMENT_ICON>().icon_count;
        const std::string where = element.where + " > icon_count";
        if (count == 0) {
            sink.error(where, "is 0; an icon has one picture, its bitmap", "Set icon_count to 1.");
        } else if (count > 1) {
            sink.warning(where, "is " + std::to_string(count) + "; an icon has one picture (picture 0, its bitmap) and the host shows no other",
                         "Set icon_count to 1 and show further states with further icons.");
        }
    });
}

void check_string_char_count(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        if (element.as<ELEMENT_STRING>().char_count != 0) return;
        sink.error(element.where + " > char_count",
                   "is 0, so the host's text buffer holds only the NUL and the callback has no room for a character",
                   "Set char_count to the number of characters the display shows.");
    });
}

void check_string_font_face(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        const ELEMENT_STRING string = element.as<ELEMENT_STRING>();
        const char* face = string.font_face;
        const std::string where = element.where + " > font_face";
        const char* end = face + sizeof string.font_face;
        const char* nul = std::find(static_cast<const char*>(face), end, '\0');
        if (nul == end) {
            sink.error(where, "has no NUL within its " + std::to_string(GAUGE_FONT_FACE_BYTES) + " bytes, so the host reads past the name",
                       "Use a face name of at most " + std::to_string(GAUGE_FONT_FACE_BYTES - 1) + " characters.");
            return;
        }
        const std::string name(static_cast<const char*>(face), nul);
        if (name.empty()) {
            sink.warning(where, "is empty, so the host draws the string in a font of its own choosing", "Name the font face, e.g. \"Quartz\".");
        } else if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            sink.error(where, "holds characters that are not printable ASCII", "Write the face name in plain ASCII.");
        }
        if (std::any_of(nul, end, [](char c) { return c != '\0'; })) {
            sink.warning(where, "has bytes after its NUL that are not 0", "Pad the name with NULs, as a string-literal initializer does.");
        }
    });
}

void check_string_callback(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        if (element.as<ELEMENT_STRING>().callback != nullptr) return;
        sink.error(element.where + " > callback", "is NULL, so nothing ever writes the string's text",
                   "Point callback at the string's element callback, which writes the text into text_buffer.");
    });
}

} // namespace

std::vector<CheckDefinition> elements_checks() {
    return {
        {"elements.root-single", "The gauge's element list holds exactly one element, the root, then NULL.", Needs::gauges,
         check_root_single},
        {"elements.root-static-image", "The root element is a static image at (0, 0).", Needs::gauges, check_root_static_image},
        {"elements.tree-each-once", "Every element is in exactly one list: none is listed twice and no list leads back to an element met before.",
         Needs::gauges, check_tree_each_once},
        {"elements.tree-bounded", "The element tree holds at most " + std::to_string(records::max_elements) + " elements and nests at most " +
             std::to_string(records::max_tree_depth) + " levels deep.", Needs::gauges,
         check_tree_bounded},
        {"elements.lists-terminated", "The element list and every next list end with a NULL pointer within " + std::to_string(records::max_list_entries) +
             " entries.", Needs::gauges,
         check_lists_terminated},
        {"elements.type-known", "Every element's type is static image (0), string (2), slider (3) or icon (4).", Needs::gauges,
         check_type_known},
        {"elements.gauge-header", "Every element's gauge-header field names the header of its own gauge.", Needs::gauges,
         check_gauge_header},
        {"elements.host-owned-zero",
         "The fields the host fills (previous position, offset, previous element, image reference, text buffer, and each variable's "
         "reference, type and values) are 0 in the module.",
         Needs::gauges, check_host_owned_zero},
        {"elements.reserved-zero", "Every element's reserved word and the words its record gives as 0 are 0; strings use only source variable 1.",
         Needs::gauges, check_element_reserved_zero},
        {"elements.writable", "Every element record lies in a writable section, since the host fills its host-owned fields.", Needs::gauges,
         check_elements_writable},
        {"elements.bitmap-resource",
         "Every element that draws a bitmap names an RT_BITMAP resource of the module, 8 or 24 bits per pixel, uncompressed and complete; "
         "strings name none (-1).",
         Needs::gauges, check_bitmap_resource},
        {"elements.icon-count", "Every icon has an icon count of 1: one picture, its bitmap.", Needs::gauges, check_icon_count},
        {"elements.string-char-count", "Every string has a character count above 0, the size of its text buffer without the NUL.",
         Needs::gauges, check_string_char_count},
        {"elements.string-font-face-terminated", "Every string's font face is printable ASCII, NUL-terminated and NUL-padded within its " +
             std::to_string(GAUGE_FONT_FACE_BYTES) + " bytes.",
         Needs::gauges, check_string_font_face},
        {"elements.string-callback", "Every string has a callback, which writes its text.", Needs::gauges, check_string_callback},
    };
}

} // namespace bench::check
