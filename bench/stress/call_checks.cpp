#include "bench/stress/call_checks.h"

#include <windows.h>

#include <cstring>
#include <filesystem>

#include "bench/host/memory_access.h"
#include "bench/records/labels.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"

namespace bench::stress {

using tool::hex;

CallChecks::CallChecks(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules,
                       Report report)
    : host_(host), gauge_(gauge), session_(session), rules_(std::move(rules)), records_(module, gauge, rules_),
      report_(std::move(report)), rules_name_(std::filesystem::path(rules_.file).filename().string()) {
    const records::Gauge walked = records::walk_gauge(module.memory(), records::address_of(&gauge));
    for (size_t i = 0; i < walked.root_tree_size(); ++i) {
        const records::Element& entry = walked.elements[i];
        const auto& element = *reinterpret_cast<const ELEMENT_HEADER*>(static_cast<uintptr_t>(entry.address));
        if (element.element_type == ELEMENT_TYPE_STRING) {
            const auto* string = reinterpret_cast<const ELEMENT_STRING*>(&element);
            strings_.push_back({string, records::of_gauge(entry.label, gauge.gauge_name), string->char_count, nullptr});
        }
    }
    learn_table_events();
    host_.record_calls(true);
    host_.clear_calls();
    host_.clear_events();
}

void CallChecks::after_call(std::string_view call) {
    learn_from_calls();
    if (call == "install" || call == "kill") {
        records_.take_host_fields();
        for (StringElement& s : strings_) {
            const bool host_buffer = session_.installed() && readable_memory(s.element->text_buffer, size_t{s.char_count} + 1);
            s.buffer = host_buffer ? s.element->text_buffer : nullptr;
        }
        open_text_faults_.clear(); // the host made new buffers, or freed them
    }
    check_events();
    check_texts();
    changes_.clear();
    records_.compare(changes_);
    checks_ += records_.record_count();
    for (const std::string& change : changes_) report_(change, change.substr(0, change.find(" changed from ")));
}

// What the module handed the host: its 610 mouse table at mouse_list_install,
// the variables it asks for with lookup_var.
void CallChecks::learn_from_calls() {
    for (const ServiceCall& call : host_.calls()) {
        if (call.into_module || call.args.empty()) continue;
        if (call.service == "mouse_list_install" &&
            records_.add_mouse_table(reinterpret_cast<const MOUSERECT*>(static_cast<uintptr_t>(call.args[0])))) {
            learn_table_events();
        }
        // The id recorded at the call, wherever the MODULE_VAR lived (module
        // data, the module's stack, memory it was handed).
        if (call.service == "lookup_var" && call.args.size() >= 2) {
            const uint32_t id = call.args[1];
            if (rules_.variables && rules_.variables->count(id) == 0) {
                const std::string what = "lookup_var of variable " + std::to_string(id);
                report_(what + ": " + rules_name_ + " does not list it among the variables of " +
                            records::gauge_label(gauge_.gauge_name),
                        what);
            }
            if (learn_) learn_(id);
        }
    }
    host_.clear_calls();
}

void CallChecks::learn_table_events() {
    for (const MOUSERECT& r : records_.mouse_records()) {
        if (r.rect_type == MOUSE_RECT_CHILD && r.event_id != 0) table_events_.insert(r.event_id);
    }
}

void CallChecks::check_events() {
    for (const SentEvent& event : host_.events()) {
        ++checks_;
        ++events_;
        const EventFault fault = event_fault(event);
        if (!fault.what.empty()) report_(fault.what, fault.kind);
    }
    host_.clear_events();
}

// None when the event is one the gauge's records or code send, or, without
// rules, a host event its code may send. Decided before any sentence is made:
// nearly every event is allowed.
CallChecks::EventFault CallChecks::event_fault(const SentEvent& event) const {
    const bool by_code = event.sender == "trigger_key_event";
    const AllowedEvent* outside_values = nullptr;
    if (by_code) {
        for (const AllowedEvent& allowed : rules_.code_events) {
            if (allowed.event_id != event.event_id) continue;
            if (event.value >= allowed.min_value && event.value <= allowed.max_value) return {};
            outside_values = &allowed;
            break;
        }
    }
    if (outside_values == nullptr) {
        if (table_events_.count(event.event_id) != 0) return {};
        if (by_code && !rules_.given() && event.event_id >= FIRST_HOST_EVENT) return {};
    }
    const std::string sent = "event " + hex(event.event_id) + " with value " + std::to_string(event.value) +
                             " sent by " + event.sender;
    const std::string kind = "event " + hex(event.event_id) + " sent by " + event.sender;
    if (outside_values != nullptr) {
        const AllowedEvent& allowed = *outside_values;
        const std::string values = allowed.min_value == allowed.max_value
                                       ? "value " + std::to_string(allowed.min_value)
                                       : "values " + std::to_string(allowed.min_value) + " to " +
                                             std::to_string(allowed.max_value);
        return {sent + ": the code of " + records::gauge_label(gauge_.gauge_name) + " sends it only with " + values,
                kind + " outside its values"};
    }
    if (by_code && !rules_.given()) return {sent + ": host events begin at " + hex(FIRST_HOST_EVENT), kind};
    return {sent + ": neither the mouse-area table nor the code of " + records::gauge_label(gauge_.gauge_name) + " sends it", kind};
}

void CallChecks::check_texts() {
    if (!session_.installed()) return;
    std::set<std::string> faults;
    for (const StringElement& s : strings_) {
        ++checks_;
        if (s.buffer != nullptr && std::memchr(s.buffer, '\0', size_t{s.char_count} + 1) == nullptr) {
            faults.insert("the text of " + s.label + " is not NUL-terminated within its " +
                          std::to_string(s.char_count) + " characters");
        }
    }
    checks_ += strings_.size();
    for (const std::string& overrun : session_.text_overruns()) faults.insert(overrun);
    for (const std::string& fault : faults) {
        if (open_text_faults_.count(fault) == 0) report_(fault, {});
    }
    open_text_faults_ = std::move(faults);
}

} // namespace bench::stress
