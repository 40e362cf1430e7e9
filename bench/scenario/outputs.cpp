#include "bench/scenario/outputs.h"

#include <fstream>
#include <system_error>

#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {

using namespace bench::tool;

namespace {

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_string_list(const std::vector<std::string>& items) {
    std::string json = "[";
    for (size_t i = 0; i < items.size(); ++i) json += (i ? ", " : "") + json_string(items[i]);
    return json + "]";
}

std::string expectation_json(const ExpectationResult& expectation) {
    return "{\"line\": " + std::to_string(expectation.line) + ", \"text\": " + json_string(expectation.text) +
           ", \"passed\": " + json_bool(expectation.passed) + ", \"detail\": " + json_string(expectation.detail) + "}";
}

std::string caption_of(const TakenSnapshot& snapshot) {
    return "line " + std::to_string(snapshot.line) + ", frame " + std::to_string(snapshot.frame);
}

// The filmstrip is enlarged like the snapshots while it stays at most
// max_filmstrip_width pixels wide, so that many snapshots still fit in memory.
int filmstrip_scale(const std::vector<TakenSnapshot>& snapshots) {
    constexpr int64_t max_filmstrip_width = 16384;
    int64_t width_1to1 = 0;
    for (const TakenSnapshot& snapshot : snapshots) width_1to1 += snapshot.image.width;
    int scale = viewing_scale;
    while (scale > 1 && width_1to1 * scale > max_filmstrip_width) --scale;
    return scale;
}

} // namespace

std::string event_json(const LoggedEvent& logged) {
    return "{\"line\": " + std::to_string(logged.line) + ", \"frame\": " + std::to_string(logged.event.frame) +
           ", \"event\": " + json_string(hex(logged.event.event_id)) +
           ", \"value\": " + std::to_string(logged.event.value) + ", \"sender\": " + json_string(logged.event.sender) +
           ", \"gauge\": " + json_string(logged.event.gauge) + "}";
}

std::string result_json(const RunDescription& description, const RunResult& result,
                        const std::vector<std::string>& outputs) {
    int failed = result.failed_count();
    int total = static_cast<int>(result.expectations.size());
    std::string json = "{\n";
    json += "  \"scenario\": " + json_string(description.scenario) + ",\n";
    json += "  \"module\": " + json_string(description.module) + ",\n";
    json += "  \"gauge\": " + json_string(description.gauge) + ",\n";
    json += "  \"passed\": " + json_bool(failed == 0) + ",\n";
    json += "  \"summary\": {\"expectations\": " + std::to_string(total) + ", \"passed\": " +
            std::to_string(total - failed) + ", \"failed\": " + std::to_string(failed) + ", \"frames\": " +
            std::to_string(result.frames) + ", \"events\": " + std::to_string(result.events.size()) +
            ", \"snapshots\": " + std::to_string(result.snapshots.size()) + "},\n";
    json += "  \"expectations\": [";
    for (size_t i = 0; i < result.expectations.size(); ++i) {
        json += (i ? ",\n    " : "\n    ") + expectation_json(result.expectations[i]);
    }
    json += result.expectations.empty() ? "],\n" : "\n  ],\n";
    json += "  \"recorded_references\": " + json_string_list(result.recorded_references) + ",\n";
    json += "  \"outputs\": " + json_string_list(outputs) + "\n}\n";
    return json;
}

bool OutputFolder::create() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error || !std::filesystem::is_directory(folder_)) {
        errors_.push_back("cannot create the output folder " + folder_.generic_string());
        return false;
    }
    return true;
}

void OutputFolder::write_picture(const std::string& name, const Image& image) {
    try {
        write_png(folder_ / name, image);
        written_.push_back(name);
    } catch (const bench::Error& unwritable) {
        errors_.push_back(unwritable.what());
    }
}

void OutputFolder::write_text(const std::string& name, const std::string& text) {
    std::ofstream file(folder_ / name, std::ios::binary);
    file << text;
    if (file) {
        written_.push_back(name);
    } else {
        errors_.push_back("cannot write " + (folder_ / name).generic_string());
    }
}

void OutputFolder::write_snapshots(const std::vector<TakenSnapshot>& snapshots) {
    for (const TakenSnapshot& snapshot : snapshots) {
        write_picture(snapshot.name + ".png", snapshot.image);
        write_picture(snapshot.name + ".x" + std::to_string(viewing_scale) + ".png", scaled(snapshot.image, viewing_scale));
    }
}

void OutputFolder::write_filmstrip(const std::vector<TakenSnapshot>& snapshots) {
    if (snapshots.empty()) return;
    std::vector<FilmstripFrame> frames;
    for (const TakenSnapshot& snapshot : snapshots) frames.push_back({snapshot.name, caption_of(snapshot), snapshot.image});
    write_picture("filmstrip.png", filmstrip(frames, filmstrip_scale(snapshots)));
}

void OutputFolder::write_differences(const std::vector<TakenSnapshot>& snapshots,
                                     const std::vector<SnapshotDifference>& differences) {
    for (const TakenSnapshot& snapshot : snapshots) {
        std::error_code ignored;
        std::filesystem::remove(folder_ / difference_picture_name(snapshot.name), ignored);
    }
    for (const SnapshotDifference& difference : differences) {
        write_picture(difference_picture_name(difference.name), difference.difference);
    }
}

void OutputFolder::write_events(const std::vector<LoggedEvent>& events) {
    std::string text;
    for (const LoggedEvent& logged : events) text += event_json(logged) + "\n";
    write_text("events.jsonl", text);
}

void OutputFolder::write_sound_calls(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += call + "\n";
    write_text("sound_calls.txt", text);
}

void OutputFolder::write_result(const RunDescription& description, const RunResult& result) {
    std::vector<std::string> outputs = written_;
    outputs.push_back("result.json");
    write_text("result.json", result_json(description, result, outputs));
}

std::optional<Image> ReferenceFolder::find(const std::string& name) {
    std::error_code ignored;
    if (!std::filesystem::exists(path_of(name), ignored)) return std::nullopt;
    return read_png(path_of(name));
}

bool ReferenceFolder::record(const std::string& name, const Image& image) {
    if (!record_missing_) return false;
    std::error_code created;
    std::filesystem::create_directories(folder_, created);
    if (created) throw bench::Error("cannot create the reference folder " + folder_.generic_string());
    write_png(path_of(name), image);
    return true;
}

std::string ReferenceFolder::location(const std::string& name) const { return path_of(name).generic_string(); }

} // namespace gaugebench
