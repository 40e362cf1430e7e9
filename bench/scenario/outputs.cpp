#include "bench/scenario/outputs.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "bench/tool/paths.h"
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
                        const std::vector<std::string>& outputs, const std::string& stopped) {
    int failed = result.failed_count();
    int total = static_cast<int>(result.expectations.size());
    std::string json = "{\n";
    json += "  \"scenario\": " + json_string(description.scenario) + ",\n";
    json += "  \"module\": " + json_string(description.module) + ",\n";
    json += "  \"gauge\": " + json_string(description.gauge) + ",\n";
    json += "  \"passed\": " + json_bool(failed == 0 && stopped.empty()) + ",\n";
    if (!stopped.empty()) json += "  \"stopped\": " + json_string(stopped) + ",\n";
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

namespace {

namespace fs = std::filesystem;

// The folder as a path with a name of its own: "out/" and "out/." are "out",
// "." is the current folder's path.
fs::path named_folder(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (normal.filename().empty()) normal = normal.parent_path();
    if (normal.empty() || normal.filename() == "." || normal.filename() == "..") {
        std::error_code ignored;
        const fs::path absolute = fs::absolute(normal.empty() ? fs::path(".") : normal, ignored).lexically_normal();
        return absolute.filename().empty() ? absolute.parent_path() : absolute;
    }
    return normal;
}

// A folder the outputs may replace: none yet, an empty one, or one that a
// run wrote (its result.json says so), and never one the bench stands in.
void check_replaceable(const fs::path& folder, const std::string& shown) {
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) return;
    const fs::path here = fs::weakly_canonical(fs::current_path(ignored), ignored);
    const fs::path replaced = fs::weakly_canonical(folder, ignored);
    if (std::mismatch(replaced.begin(), replaced.end(), here.begin(), here.end()).first == replaced.end()) {
        throw bench::Error(shown + " holds the current folder; give the outputs a folder of their own with --out DIR.");
    }
    if (fs::is_empty(folder, ignored) || fs::exists(folder / "result.json", ignored)) return;
    throw bench::Error(shown + " holds files that are no run's outputs (it has no result.json), which the run's "
                               "outputs would replace; give them a new or empty folder with --out DIR.");
}

} // namespace

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
    const std::string shown = folder_.generic_string();
    check_folder(folder_.string(), "output folder");
    const fs::path named = named_folder(folder_);
    check_replaceable(named, shown);
    fresh_ = named.parent_path() / (named.filename().string() + ".partial");
    std::error_code error;
    fs::remove_all(fresh_, error); // left by a run that was killed
    fs::create_directories(fresh_, error);
    if (error || !fs::is_directory(fresh_, error)) {
        throw bench::Error("cannot create the output folder " + shown + " (the run writes into " +
                           fresh_.generic_string() + " first); give a folder that can be written with --out DIR.");
    }
    folder_ = named;
}

OutputFolder::~OutputFolder() {
    if (completed_) return;
    std::error_code ignored;
    fs::remove_all(fresh_, ignored);
}

bool OutputFolder::complete() {
    std::error_code error;
    const fs::path replaced = folder_.parent_path() / (folder_.filename().string() + ".replaced");
    fs::remove_all(replaced, error);
    const bool had_folder = fs::exists(folder_, error);
    if (had_folder) fs::rename(folder_, replaced, error);
    if (!error) {
        fs::rename(fresh_, folder_, error);
        std::error_code ignored;
        if (error && had_folder) fs::rename(replaced, folder_, ignored); // the previous run's, back in place
    }
    if (error) {
        errors_.push_back("cannot move the outputs from " + fresh_.generic_string() + " to " + folder_.generic_string() +
                          " (" + error.message() + ")");
        return false;
    }
    completed_ = true;
    if (had_folder) fs::remove_all(replaced, error);
    return true;
}

void OutputFolder::write_picture(const std::string& name, const Image& image) {
    try {
        write_png(fresh_ / name, image);
        written_.push_back(name);
    } catch (const bench::Error& unwritable) {
        errors_.push_back(unwritable.what());
    }
}

void OutputFolder::write_text(const std::string& name, const std::string& text) {
    std::ofstream file(fresh_ / name, std::ios::binary);
    file << text;
    file.close();
    if (file) {
        written_.push_back(name);
    } else {
        errors_.push_back("cannot write " + (fresh_ / name).generic_string());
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

void OutputFolder::write_differences(const std::vector<SnapshotDifference>& differences) {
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

void OutputFolder::write_result(const RunDescription& description, const RunResult& result,
                                const std::string& stopped) {
    std::vector<std::string> outputs = written_;
    outputs.push_back("result.json");
    write_text("result.json", result_json(description, result, outputs, stopped));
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
