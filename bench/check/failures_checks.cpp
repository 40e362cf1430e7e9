#include "bench/check/checks.h"

#include "bench/records/bounds.h"
#include "bench/records/labels.h"

namespace bench::check {
namespace {

std::string users_text(const records::FailureList& list) {
    return list.users > 1 ? " (shared by " + std::to_string(list.users) + " elements)" : "";
}

void check_failures_terminated(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const records::FailureList& list : gauge.failure_lists) {
            if (!list.terminated()) {
                sink.error(list.where + users_text(list), list.problem, "End the list with the all-zero record {0, 0, 0}.");
                continue;
            }
            const FAILURE_RECORD& end = list.records.back();
            if (end.action == 0 && end.zero_word == 0) continue;
            sink.error(list.where + users_text(list) + " > " + records::failure_record_label(list.records.size() - 1),
                       "ends the list with failure_key 0 but holds action " + std::to_string(end.action) + " and third word " +
                           std::to_string(end.zero_word) + "; the end record's three words are all 0",
                       "Make the end record {0, 0, 0}.");
        }
    });
}

void check_failures_third_word(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const records::FailureList& list : gauge.failure_lists) {
            const size_t live = list.terminated() ? list.records.size() - 1 : list.records.size();
            for (size_t i = 0; i < live; ++i) {
                if (list.records[i].zero_word == 0) continue;
                sink.error(list.where + users_text(list) + " > " + records::failure_record_label(i) + " > zero_word",
                           "is " + hex(list.records[i].zero_word) + ", not 0", "Set the failure record's third word to 0.");
            }
        }
    });
}

} // namespace

std::vector<CheckDefinition> failures_checks() {
    return {
        {"failures.terminated", "Every failure-record list ends with an all-zero record within " + std::to_string(records::max_failure_records) + " records.", Needs::gauges,
         check_failures_terminated},
        {"failures.third-word-zero", "The third word of every failure record is 0.", Needs::gauges, check_failures_third_word},
    };
}

} // namespace bench::check
