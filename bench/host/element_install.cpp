// element_list_install and element_list_kill: what the host builds for a tree
// and how it fills and clears the records' host-owned fields.
#include "bench/host/bitmap_resource.h"
#include "bench/host/host_state.h"
#include "bench/records/layout.h"

namespace bench::detail {
namespace {

const Module& module_of_handle(const Host::State& state, void* handle) {
    for (const Module* m : state.modules) {
        if (m->handle() == handle) return *m;
    }
    throw Error("element_list_install got a resource handle that is no attached module's; "
                "the install routine must pass on the handle it received.");
}

GAUGEHDR& gauge_of_root(const Module& module, const ELEMENT_HEADER* root) {
    for (GAUGEHDR* g : module.gauges()) {
        if (gauge_root(*g) == root) return *g;
    }
    throw Error("element_list_install was called with an element that is the root of no gauge of " + module.path() + ".");
}

ELEMENT_HEADER* element_at(uint32_t address) { return reinterpret_cast<ELEMENT_HEADER*>(static_cast<uintptr_t>(address)); }

// Loads what the host keeps for one element; the records stay untouched.
ElementState prepare(const Module& resources, const records::Gauge& walked, const records::Element& entry,
                     std::string label) {
    ElementState state;
    state.element = element_at(entry.address);
    state.parent = entry.parent >= 0 ? element_at(walked.elements[entry.parent].address) : nullptr;
    state.label = std::move(label);
    if (const records::FailureList* list = walked.failure_list_at(records::address_of(entry.header.failure_records))) {
        state.failures = list->reactions();
    }
    if (entry.type() == ELEMENT_TYPE_STRING) {
        const auto* string = reinterpret_cast<const ELEMENT_STRING*>(state.element);
        state.text.assign(string->char_count + 1, '\0');
        state.text.insert(state.text.end(), text_guard_bytes, text_guard_value);
        return state;
    }
    Bitmap bitmap = load_bitmap_resource(resources.handle(), entry.header.resource_id, state.label);
    state.image = std::make_unique<HostImage>();
    state.image->head = {host_image_magic, {bitmap.width, bitmap.height}};
    state.image->width = bitmap.width;
    state.image->height = bitmap.height;
    state.image->pixels = std::move(bitmap.pixels);
    find_shown_runs(*state.image);
    return state;
}

// Fills the element's host-owned fields from what `state` holds.
void fill_host_fields(Host::State& host, ElementState& state) {
    ELEMENT_HEADER* e = state.element;
    e->previous_position = e->position;
    e->offset = {0, 0};
    e->previous_element = state.parent;
    if (e->element_type == ELEMENT_TYPE_STATIC_IMAGE) {
        reinterpret_cast<ELEMENT_STATIC_IMAGE*>(e)->image_reference = &state.image->head;
    }
    if (e->element_type == ELEMENT_TYPE_STRING) reinterpret_cast<ELEMENT_STRING*>(e)->text_buffer = state.text.data();
    for (MODULE_VAR* var : records::source_vars(*e)) {
        if (var->id == 0) continue;
        var->var_reference = &host.vars[var->id];
        var->var_type = var_type_float64;
    }
}

void clear_host_fields(ElementState& state) {
    ELEMENT_HEADER* e = state.element;
    e->previous_position = {0, 0};
    e->offset = {0, 0};
    e->previous_element = nullptr;
    if (e->element_type == ELEMENT_TYPE_STATIC_IMAGE) reinterpret_cast<ELEMENT_STATIC_IMAGE*>(e)->image_reference = nullptr;
    if (e->element_type == ELEMENT_TYPE_STRING) reinterpret_cast<ELEMENT_STRING*>(e)->text_buffer = nullptr;
    for (MODULE_VAR* var : records::source_vars(*e)) {
        var->var_reference = nullptr;
        var->var_type = 0;
        var->value = 0.0;
        var->previous_value = 0.0;
    }
}

} // namespace

void install_tree(Host::State& state, ELEMENT_HEADER* root, void* resource_handle) {
    if (state.tree(root) != nullptr) throw Error("element_list_install was called for a tree that is already installed.");
    Module* module = state.module_holding(root, sizeof *root);
    if (module == nullptr) throw Error("element_list_install was called with an element outside every attached module.");
    const Module& resources = module_of_handle(state, resource_handle);
    GAUGEHDR& gauge = gauge_of_root(*module, root);
    if (root->element_type != ELEMENT_TYPE_STATIC_IMAGE) {
        throw Error("the root element of " + gauge_label(gauge) +
                    " is not a static image; the root is the gauge's background.");
    }

    auto tree = std::make_unique<InstalledTree>();
    tree->module = module;
    tree->gauge = &gauge;
    const records::Gauge walked = walk_tree(*module, gauge);
    tree->elements.reserve(walked.elements.size());
    for (const records::Element& element : walked.elements) {
        tree->elements.push_back(prepare(resources, walked, element, element_label(element, gauge)));
    }
    // Everything loaded: only now touch the module's records.
    for (ElementState& element : tree->elements) fill_host_fields(state, element);
    const HostImage& background = *tree->elements.front().image;
    tree->own_size = {background.width, background.height};
    auto drawn = state.drawn_sizes.find(&gauge);
    tree->drawn_size = drawn != state.drawn_sizes.end() ? drawn->second : tree->own_size;
    tree->frame.width = tree->drawn_size.x;
    tree->frame.height = tree->drawn_size.y;
    tree->frame.pixels.assign(static_cast<size_t>(tree->drawn_size.x) * tree->drawn_size.y, 0);
    tree->drawn.assign(tree->frame.pixels.size(), 0);
    state.trees[root] = std::move(tree);
}

void kill_tree(Host::State& state, ELEMENT_HEADER* root) {
    InstalledTree* tree = state.tree(root);
    if (tree == nullptr) throw Error("element_list_kill was called with an element that is not the root of an installed tree.");
    if (tree->busy) throw Error("element_list_kill was called while the host was updating or drawing that tree.");
    for (ElementState& element : tree->elements) clear_host_fields(element);
    // Mouse areas read the tree's size; they go with it.
    state.mouse.erase(tree->gauge);
    state.trees.erase(root);
}

void release_all_trees(Host::State& state) {
    for (auto& entry : state.trees) {
        for (ElementState& element : entry.second->elements) clear_host_fields(element);
    }
    state.trees.clear();
    state.mouse.clear();
}

} // namespace bench::detail
