// The PANELS table: the twelve services at their fixed positions, every other
// entry null so that a module calling one fails at once.
//
// A service runs inside a call from module code, which has no unwind tables:
// no exception may leave it. Each service records its call, does its work,
// and turns any Error into a fault that the session reports afterwards.
#include "bench/host/host_state.h"
#include "bench/host/module_stack.h"
#include "bench/host/services_table.h"

namespace bench {
namespace {

using detail::word;

template <class Body>
int32_t serve(std::string_view name, std::initializer_list<uint32_t> args, Body body) {
    detail::ServiceBracket bracket;
    Host::State* state = detail::current_state();
    if (state == nullptr) return 0;
    if (state->recording) state->record(name, CallArgs(args));
    try {
        body(*state);
        return 1;
    } catch (const std::exception& e) {
        state->faults.push_back(e.what());
    } catch (...) {
        state->faults.push_back(std::string(name) + " failed inside the host.");
    }
    return 0;
}

detail::InstalledTree& installed_tree(Host::State& state, const ELEMENT_HEADER* root, const char* service) {
    detail::InstalledTree* tree = state.tree(root);
    if (tree == nullptr) {
        throw Error(std::string(service) + " was called with an element that is not the root of an installed tree.");
    }
    return *tree;
}

void check_gauge(const Host::State& state, const GAUGEHDR* gauge, const char* service) {
    for (const Module* m : state.modules) {
        for (const GAUGEHDR* g : m->gauges()) {
            if (g == gauge) return;
        }
    }
    throw Error(std::string(service) + " was called with a gauge header that no attached module lists.");
}

// The services, by the names services_table() fills them in under.
struct HostServices {
    static int32_t GAUGE_CALL element_list_query(ELEMENT_HEADER* root) {
        return serve("element_list_query", {word(root)}, [&](Host::State& state) {
            if (state.module_holding(root, sizeof *root) == nullptr) {
                throw Error("element_list_query was called with an element outside every attached module.");
            }
        });
    }

    static int32_t GAUGE_CALL element_list_install(ELEMENT_HEADER* root, void* resource_handle) {
        return serve("element_list_install", {word(root), word(resource_handle)},
                     [&](Host::State& state) { detail::install_tree(state, root, resource_handle); });
    }

    static int32_t GAUGE_CALL element_list_initialize(ELEMENT_HEADER* root) {
        return serve("element_list_initialize", {word(root)},
                     [&](Host::State& state) { installed_tree(state, root, "element_list_initialize"); });
    }

    static int32_t GAUGE_CALL element_list_update(ELEMENT_HEADER* root) {
        return serve("element_list_update", {word(root)}, [&](Host::State& state) {
            detail::update_tree(state, installed_tree(state, root, "element_list_update"));
        });
    }

    static int32_t GAUGE_CALL element_list_generate(ELEMENT_HEADER* root, uint32_t phase) {
        return serve("element_list_generate", {word(root), phase},
                     [&](Host::State& state) { installed_tree(state, root, "element_list_generate"); });
    }

    static int32_t GAUGE_CALL element_list_plot(ELEMENT_HEADER* root) {
        return serve("element_list_plot", {word(root)}, [&](Host::State& state) {
            detail::plot_tree(state, installed_tree(state, root, "element_list_plot"));
        });
    }

    static int32_t GAUGE_CALL element_list_kill(ELEMENT_HEADER* root) {
        return serve("element_list_kill", {word(root)}, [&](Host::State& state) {
            const detail::InstalledTree* tree = state.tree(root);
            const GAUGEHDR* gauge = tree != nullptr ? tree->gauge : nullptr;
            // A version-610 gauge's kill routine unregisters its own areas (the
            // host does it for version 700); registered ones would go on
            // dispatching to a gauge that is gone.
            const bool mouse_live = gauge != nullptr && gauge->gauge_header_version == GAUGE_HEADER_VERSION_610 &&
                                    detail::live_mouse(state, gauge) != nullptr;
            detail::kill_tree(state, root); // released either way
            if (mouse_live) {
                throw Error("element_list_kill was called while the mouse areas of " + detail::gauge_label(*gauge) +
                            " were still registered; the kill routine must call mouse_list_unregister first.");
            }
        });
    }

    static int32_t GAUGE_CALL mouse_list_install(MOUSERECT* table, GAUGEHDR* gauge, PIXPOINT* size) {
        return serve("mouse_list_install", {word(table), word(gauge), word(size)}, [&](Host::State& state) {
            check_gauge(state, gauge, "mouse_list_install");
            if (!readable_memory(size, sizeof *size)) {
                throw Error("mouse_list_install for " + detail::gauge_label(*gauge) +
                            " got a size pointer that points to no readable memory.");
            }
            detail::install_mouse(state, table, gauge, size);
        });
    }

    static int32_t GAUGE_CALL mouse_list_register(MOUSERECT* table, GAUGEHDR* gauge) {
        return serve("mouse_list_register", {word(table), word(gauge)}, [&](Host::State& state) {
            check_gauge(state, gauge, "mouse_list_register");
            detail::register_mouse(state, table, gauge, true);
        });
    }

    static int32_t GAUGE_CALL mouse_list_unregister(MOUSERECT* table, GAUGEHDR* gauge) {
        return serve("mouse_list_unregister", {word(table), word(gauge)}, [&](Host::State& state) {
            check_gauge(state, gauge, "mouse_list_unregister");
            detail::register_mouse(state, table, gauge, false);
        });
    }

    static int32_t GAUGE_CALL trigger_key_event(uint32_t event_id, uint32_t value) {
        return serve("trigger_key_event", {event_id, value},
                     [&](Host::State& state) { state.send_event(event_id, value, "trigger_key_event"); });
    }

    static int32_t GAUGE_CALL lookup_var(MODULE_VAR* var) {
        return serve("lookup_var", {word(var)}, [&](Host::State& state) {
            if (!writable_memory(var, sizeof *var)) {
                throw Error("lookup_var was called with a MODULE_VAR pointer that points to no writable memory.");
            }
            // The id as the module asked for it: a MODULE_VAR on the module's
            // stack is gone by the time anyone reads the recorded calls.
            if (state.recording) state.calls.back().args.push_back(var->id);
            state.refresh_var(*var);
        });
    }
};

} // namespace

// A measured call's services run on the host's stack, not the module's.
PANELS make_services_table() { return detail::services_on_host_stack(services_table<HostServices>()); }

} // namespace bench
