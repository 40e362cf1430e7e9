// The one filling of a PANELS table: the twelve services a module calls, taken
// from `Services`, a type whose static member functions carry the services'
// own names and types; every other entry null, so that a module calling one
// fails at once. The host's table and the measuring tables of
// `gaugebench perf` are made by it.
#pragma once

#include "framework/linkage.h"

namespace bench {

template <class Services>
PANELS services_table() {
    PANELS table{};
    table.element_list_query = Services::element_list_query;
    table.element_list_install = Services::element_list_install;
    table.element_list_initialize = Services::element_list_initialize;
    table.element_list_update = Services::element_list_update;
    table.element_list_generate = Services::element_list_generate;
    table.element_list_plot = Services::element_list_plot;
    table.element_list_kill = Services::element_list_kill;
    table.mouse_list_install = Services::mouse_list_install;
    table.mouse_list_register = Services::mouse_list_register;
    table.mouse_list_unregister = Services::mouse_list_unregister;
    table.trigger_key_event = Services::trigger_key_event;
    table.lookup_var = Services::lookup_var;
    return table;
}

} // namespace bench
