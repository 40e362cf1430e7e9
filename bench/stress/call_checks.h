// The checks stress makes after every call into a module, one home for
// `stress` and for a scenario's `checks` line:
//   text     every string's text is NUL-terminated within its character
//            count, and the guard bytes after its buffer are intact;
//   events   every event sent is one that the gauge's mouse-area table names,
//            or one its code sends (its rules, gauge_rules.h) with a value it
//            may carry; without rules, any host event its code sends;
//   lookups  with rules that list variables, only those are looked up, by
//            every lookup_var the code makes, wherever its MODULE_VAR lives;
//   records  the records the module may not write are unchanged (RecordWatch).
// A fault that persists (a broken guard, an unterminated text) is reported
// when it appears, a change of a record once per change.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/stress/gauge_rules.h"
#include "bench/stress/record_watch.h"

namespace bench::stress {

class CallChecks {
public:
    // A violation: its sentence, and the kind it is counted under (repeats
    // of one kind are one fault); `kind` empty: the sentence is the kind.
    using Report = std::function<void(const std::string& what, const std::string& kind)>;

    // Checks `gauge` of `module`, driven by `session` in `host`; turns on the
    // host's call recording.
    CallChecks(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules, Report report);

    // After a call into the module named `call` ("install", "kill", ...
    // matter: the host made or freed the text buffers).
    void after_call(std::string_view call);
    // Called with each id the code looked up, every time.
    void on_lookup(std::function<void(uint32_t)> learn) { learn_ = std::move(learn); }

    const RecordWatch& records() const { return records_; }
    const GaugeRules& rules() const { return rules_; }
    uint64_t checks() const { return checks_; }
    uint64_t events() const { return events_; }

private:
    struct StringElement {
        const ELEMENT_STRING* element;
        std::string label;
        uint32_t char_count; // as the record had it before the run
        const char* buffer;  // the host's text buffer while installed, else null
    };
    struct EventFault {
        std::string what; // empty: no fault
        std::string kind;
    };

    void learn_from_calls();
    void learn_table_events();
    void check_events();
    void check_texts();
    EventFault event_fault(const SentEvent& event) const;

    Host& host_;
    GAUGEHDR& gauge_;
    GaugeSession& session_;
    GaugeRules rules_;
    RecordWatch records_;
    Report report_;
    std::string rules_name_; // the rules file's name, as violations quote it
    std::function<void(uint32_t)> learn_;
    std::vector<StringElement> strings_;
    std::set<uint32_t> table_events_; // child event ids of the mouse-area table
    std::set<std::string> open_text_faults_;
    std::vector<std::string> changes_;
    uint64_t checks_ = 0;
    uint64_t events_ = 0;
};

} // namespace bench::stress
