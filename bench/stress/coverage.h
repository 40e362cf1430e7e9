// The coverage table of a checked build (framework/coverage.h), as stress
// steers by it: which of the module's edges the code has passed, and the
// operands of the comparisons it made. A module without the table (a release
// build) has no Coverage.
//
// The module's edges are the calls of its __sanitizer_cov_trace_pc in its
// code, each found once when the table is attached; an edge is reached when
// the code has passed it since then. With the link map beside the module
// (NAME.map, which every module build writes), each edge also has the
// function that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "framework/coverage.h"

namespace bench::stress {

struct MapFunction {
    std::string name;   // demangled, as the link map names it
    uint32_t start = 0; // offset from the module's base
    uint32_t size = 0;
};

// The functions a link map lists, by offset from the image base; empty when
// the file cannot be read.
std::vector<MapFunction> read_link_map(const std::string& map_path);

class Coverage {
public:
    // The table of `module`, given buffers and ready; null when the module
    // exports none (or one of another version, said in `note`).
    static std::unique_ptr<Coverage> attach(Module& module, std::string& note);
    ~Coverage(); // takes the buffers back from the table
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    uint32_t edges() const { return static_cast<uint32_t>(sites_.size()); }
    uint32_t edges_reached() const { return reached_; }
    // Edges first passed since the last call.
    uint32_t take_new_edges();
    // The comparisons made since the last call, the newest of them as many
    // as the ring holds; `skip_comparisons` forgets them unread.
    const std::vector<GAUGE_COVERAGE_COMPARISON>& take_comparisons();
    void skip_comparisons() { comparisons_read_ = table_->comparisons_made; }
    // The functions with edges, none of them reached; empty without a link map.
    std::vector<std::string> functions_never_entered() const;
    bool has_link_map() const { return !functions_.empty(); }

private:
    Coverage() = default;

    GAUGE_COVERAGE* table_ = nullptr;
    std::vector<uint8_t> hits_;
    std::vector<GAUGE_COVERAGE_COMPARISON> ring_;
    std::vector<GAUGE_COVERAGE_COMPARISON> taken_;
    uint32_t comparisons_read_ = 0;
    std::vector<uint32_t> sites_; // the edges' return addresses, as offsets from the base
    uint32_t reached_ = 0;
    std::vector<MapFunction> functions_;
};

} // namespace bench::stress
