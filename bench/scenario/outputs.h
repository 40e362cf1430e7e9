// What a run leaves behind for its author and for CI: the snapshots as PNG
// (1:1 for comparisons, enlarged for viewing), a labelled filmstrip, the
// difference pictures, the event log as JSON Lines, the sound library's calls
// and the machine-readable result. Also the folder of reference pictures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/scenario/runner.h"

namespace gaugebench {

// Snapshots are also written enlarged this many times, as NAME.x3.png.
constexpr int viewing_scale = 3;

struct RunDescription {
    std::string scenario;      // the scenario file as given
    std::string module;        // the module file as given
    std::string gauge;         // the gauge's name
};

// The files of one run's output folder; each writer adds what it wrote to
// `written` (names relative to the folder) and its failures to `errors`.
class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Creates the folder; false with an error when it cannot.
    bool create();

    void write_snapshots(const std::vector<TakenSnapshot>& snapshots);
    void write_filmstrip(const std::vector<TakenSnapshot>& snapshots);
    // Writes the difference pictures and removes stale ones of snapshots that
    // now match.
    void write_differences(const std::vector<TakenSnapshot>& snapshots, const std::vector<SnapshotDifference>& differences);
    void write_events(const std::vector<LoggedEvent>& events);
    void write_sound_calls(const std::vector<std::string>& calls);
    std::filesystem::path path_of(const std::string& name) const { return folder_ / name; }
    void add_written(const std::string& name) { written_.push_back(name); }
    void add_error(const std::string& error) { errors_.push_back(error); }
    // Written last, so that it lists every other output.
    void write_result(const RunDescription& description, const RunResult& result);

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::string>& written() const { return written_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    void write_picture(const std::string& name, const Image& image);
    void write_text(const std::string& name, const std::string& text);

    std::filesystem::path folder_;
    std::vector<std::string> written_;
    std::vector<std::string> errors_;
};

// One JSON Lines record of the event log.
std::string event_json(const LoggedEvent& logged);
// The whole result.json document.
std::string result_json(const RunDescription& description, const RunResult& result,
                        const std::vector<std::string>& outputs);

// Reference pictures in <folder>/<scenario name>/<NAME>.png.
class ReferenceFolder : public ReferenceImages {
public:
    ReferenceFolder(std::filesystem::path folder, bool record_missing)
        : folder_(std::move(folder)), record_missing_(record_missing) {}
    std::optional<Image> find(const std::string& name) override;
    bool record(const std::string& name, const Image& image) override;
    std::string location(const std::string& name) const override;

private:
    std::filesystem::path path_of(const std::string& name) const { return folder_ / (name + ".png"); }
    std::filesystem::path folder_;
    bool record_missing_;
};

} // namespace gaugebench
