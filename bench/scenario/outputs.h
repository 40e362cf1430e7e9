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

// The files of one run's output folder. The folder holds one run's files
// and nothing else: they are written into a fresh folder beside it
// (FOLDER.partial) and moved into place by complete(), so a run that stops
// halfway leaves the previous run's folder whole, and a completed run
// leaves no file of an earlier one. Each writer adds what it wrote to
// `written` (names relative to the folder) and its failures to `errors`.
class OutputFolder {
public:
    // Judges `folder` before the run and makes the fresh folder. Throws
    // bench::Error when the folder cannot be the run's: it names a device,
    // it is a file, it holds the current folder or files that are no run's
    // outputs (a folder without result.json), or the fresh folder cannot be
    // made (/proc/nope).
    explicit OutputFolder(std::filesystem::path folder);
    // Removes the fresh folder unless complete() moved it into place.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    void write_snapshots(const std::vector<TakenSnapshot>& snapshots);
    void write_filmstrip(const std::vector<TakenSnapshot>& snapshots);
    void write_differences(const std::vector<SnapshotDifference>& differences);
    void write_events(const std::vector<LoggedEvent>& events);
    void write_sound_calls(const std::vector<std::string>& calls);
    // Where the file `name` is written until complete().
    std::filesystem::path path_of(const std::string& name) const { return fresh_ / name; }
    void add_written(const std::string& name) { written_.push_back(name); }
    void add_error(const std::string& error) { errors_.push_back(error); }
    // Written last, so that it lists every other output. `stopped` is why
    // the run ended before its end (a crash, a hang); the verdict is then a
    // failure whatever the expectations so far say.
    void write_result(const RunDescription& description, const RunResult& result, const std::string& stopped = {});
    // Puts the fresh folder in the place of the folder; false with an error
    // when it cannot.
    bool complete();

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::string>& written() const { return written_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    void write_picture(const std::string& name, const Image& image);
    void write_text(const std::string& name, const std::string& text);

    std::filesystem::path folder_;
    std::filesystem::path fresh_;
    bool completed_ = false;
    std::vector<std::string> written_;
    std::vector<std::string> errors_;
};

// One JSON Lines record of the event log.
std::string event_json(const LoggedEvent& logged);
// The whole result.json document; `stopped` as OutputFolder::write_result.
std::string result_json(const RunDescription& description, const RunResult& result,
                        const std::vector<std::string>& outputs, const std::string& stopped = {});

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
