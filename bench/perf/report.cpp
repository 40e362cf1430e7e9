#include "bench/perf/report.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace bench::perf {
namespace {

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

const char* use_name(EntryUse use) {
    switch (use) {
    case EntryUse::once: return "once";
    case EntryUse::every_frame: return "frame";
    case EntryUse::mouse: return "mouse";
    }
    return "";
}

const EntryFigures* whole_frame(const ModuleFigures& figures) {
    for (const EntryFigures& entry : figures.entries) {
        if (entry.name == whole_frame_name) return &entry;
    }
    return nullptr;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// "free of msvcrt.dll 3, malloc of msvcrt.dll 3"
std::string joined(const std::map<std::string, uint64_t>& counts) {
    std::vector<std::string> items;
    for (const auto& [function, calls] : counts) items.push_back(function + " " + std::to_string(calls));
    return joined(items);
}

void print_entries(std::ostream& out, const ModuleFigures& figures, const MeasureOptions& options) {
    out << format("  own cost per call: services and sound library doing nothing, every variable %g;"
                  " %d timed runs per entry\n",
                  variable_value, options.cost.runs);
    out << format("  %-34s %-5s %14s   %26s   %26s\n", "", "", "calls out", "module ns", "baseline ns");
    out << format("  %-34s %-5s %8s %5s   %8s %8s %8s   %8s %8s %8s %7s\n", "entry", "use", "services", "sound",
                  "min", "median", "max", "min", "median", "max", "ratio");
    for (const EntryFigures& e : figures.entries) {
        out << format("  %-34s %-5s %8u %5u   %8.1f %8.1f %8.1f   %8.1f %8.1f %8.1f %7.2f\n", e.name.c_str(),
                      use_name(e.use), e.calls_out.services(), e.calls_out.sound(), e.module_ns.min,
                      e.module_ns.median, e.module_ns.max, e.baseline_ns.min, e.baseline_ns.median,
                      e.baseline_ns.max, e.ratio());
    }
}

void print_heap(std::ostream& out, const ModuleFigures& figures) {
    out << "  heap calls during frames: " << figures.heap.during_frames;
    if (!figures.heap.frame_calls.empty()) out << " (" << joined(figures.heap.frame_calls) << ")";
    out << "\n  heap calls in one-off routines and mouse functions: " << figures.heap.elsewhere << "\n";
    const std::string watched = figures.heap_functions.empty() ? "none imported" : joined(figures.heap_functions);
    out << "  heap functions watched: " << watched << "\n";
}

void print_host_frame(std::ostream& out, const HostFrameFigures& host) {
    out << format("  host frame (update, generate and draw into the frame buffer, text included): %.1f us median"
                  " (min %.1f, max %.1f), %.0f frames/s; a million frames take %.0f s\n",
                  host.microseconds.median, host.microseconds.min, host.microseconds.max, host.frames_per_second(),
                  host.microseconds.median);
}

nlohmann::ordered_json spread_json(const Spread& spread) {
    return {{"min", spread.min}, {"median", spread.median}, {"max", spread.max}};
}

nlohmann::ordered_json entry_json(const EntryFigures& e) {
    return {{"name", e.name},
            {"use", use_name(e.use)},
            {"calls_out", {{"services", e.calls_out.services()}, {"sound", e.calls_out.sound()}}},
            {"calls_per_run", e.calls_per_run},
            {"module_ns", spread_json(e.module_ns)},
            {"baseline_ns", spread_json(e.baseline_ns)},
            {"ratio", e.ratio()}};
}

nlohmann::ordered_json module_json(const ModuleFigures& figures) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const EntryFigures& entry : figures.entries) entries.push_back(entry_json(entry));
    nlohmann::ordered_json frame_calls = nlohmann::ordered_json::object();
    for (const auto& [function, calls] : figures.heap.frame_calls) frame_calls[function] = calls;
    return {{"file", figures.file},
            {"gauge", figures.gauge},
            {"header_version", figures.header_version},
            {"entries", entries},
            {"heap",
             {{"during_frames", figures.heap.during_frames},
              {"frame_calls", frame_calls},
              {"elsewhere", figures.heap.elsewhere},
              {"watched", figures.heap_functions}}},
            {"host_frame",
             {{"frames_per_run", figures.host_frame.frames_per_run},
              {"microseconds", spread_json(figures.host_frame.microseconds)},
              {"frames_per_second", figures.host_frame.frames_per_second()}}}};
}

} // namespace

std::string figures_json(const std::vector<ModuleFigures>& modules, const std::vector<Unmeasured>& unmeasured,
                         const MeasureOptions& options) {
    nlohmann::ordered_json document = {{"runs", options.cost.runs}, {"variable_value", variable_value}};
    document["modules"] = nlohmann::ordered_json::array();
    for (const ModuleFigures& figures : modules) document["modules"].push_back(module_json(figures));
    document["unmeasured"] = nlohmann::ordered_json::array();
    for (const Unmeasured& u : unmeasured) document["unmeasured"].push_back({{"file", u.file}, {"error", u.error}});
    return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

void print_module(std::ostream& out, const ModuleFigures& figures, const MeasureOptions& options) {
    out << figures.file << ": gauge \"" << figures.gauge << "\", header " << figures.header_version << "\n";
    print_entries(out, figures, options);
    print_heap(out, figures);
    print_host_frame(out, figures.host_frame);
    out << "\n";
}

void print_summary(std::ostream& out, const std::vector<ModuleFigures>& modules) {
    out << format("%-28s %14s %14s %7s %14s %12s\n", "summary", "own frame ns", "baseline ns", "ratio",
                  "host frames/s", "heap calls");
    for (const ModuleFigures& m : modules) {
        const EntryFigures none;
        const EntryFigures& frame = whole_frame(m) != nullptr ? *whole_frame(m) : none;
        const std::string name = std::filesystem::path(m.file).filename().string();
        out << format("%-28s %14.1f %14.1f %7.2f %14.0f %12llu\n", name.c_str(), frame.module_ns.median,
                      frame.baseline_ns.median, frame.ratio(), m.host_frame.frames_per_second(),
                      static_cast<unsigned long long>(m.heap.during_frames));
    }
}

} // namespace bench::perf
