#include "bench/stress/coverage.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace bench::stress {
namespace {

// The newest comparisons kept between two looks; a frame makes far fewer.
constexpr uint32_t comparison_ring_size = 4096;
static_assert((comparison_ring_size & (comparison_ring_size - 1)) == 0);

constexpr uint8_t call_rel32 = 0xE8;
constexpr uint32_t call_bytes = 5;

std::string demangled(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) return name;
    std::string result(text);
    std::free(text);
    return result;
}

const pe::Export* coverage_export(const Module& module) {
    for (const pe::Export& e : module.image().exports) {
        if (e.name == GAUGE_COVERAGE_EXPORT_NAME && !e.forwarded) return &e;
    }
    return nullptr;
}

} // namespace

std::vector<MapFunction> read_link_map(const std::string& map_path) {
    std::ifstream in(map_path);
    if (!in) return {};
    // Discarded sections come first, without addresses; the memory map after.
    static const std::regex image_base(R"(^\s+0x([0-9a-fA-F]+)\s+__image_base__ = )");
    static const std::regex function(R"(^ \.text\$(\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+))");
    static const std::regex long_name(R"(^ \.text\$(\S+)\s*$)");
    bool in_memory_map = false;
    uint32_t base = 0;
    std::string pending;
    std::vector<MapFunction> found;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!in_memory_map) {
            in_memory_map = line.find("Linker script and memory map") != std::string::npos;
            continue;
        }
        if (!pending.empty()) {
            line = " .text$" + pending + line;
            pending.clear();
        }
        std::smatch m;
        if (std::regex_search(line, m, image_base)) {
            base = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
        } else if (std::regex_search(line, m, function)) {
            const auto start = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
            const auto size = static_cast<uint32_t>(std::stoul(m[3], nullptr, 16));
            if (size != 0) found.push_back({m[1], start, size});
        } else if (std::regex_match(line, m, long_name)) {
            pending = m[1];
        }
    }
    for (MapFunction& f : found) {
        f.start -= base;
        f.name = demangled(f.name);
    }
    return found;
}

std::unique_ptr<Coverage> Coverage::attach(Module& module, std::string& note) {
    const pe::Export* entry = coverage_export(module);
    if (entry == nullptr) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(module.handle());
    auto* table = reinterpret_cast<GAUGE_COVERAGE*>(base + entry->rva);
    if (!module.holds_writable(table, sizeof *table) || table->magic != gauge_coverage_magic ||
        table->version != gauge_coverage_version) {
        note = "its `" GAUGE_COVERAGE_EXPORT_NAME "` export is no coverage table of this bench's version";
        return nullptr;
    }
    std::unique_ptr<Coverage> coverage(new Coverage);
    coverage->table_ = table;
    const uint32_t size = module.image().size_of_image;
    const auto trace_pc = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(table->trace_pc) - base);
    for (const pe::Section& section : module.image().sections) {
        if (!section.executable()) continue;
        const auto* code = reinterpret_cast<const uint8_t*>(base + section.rva);
        const uint32_t length = section.mapped_size();
        for (uint32_t i = 0; i + call_bytes <= length; ++i) {
            if (code[i] != call_rel32) continue;
            int32_t relative;
            std::memcpy(&relative, code + i + 1, sizeof relative);
            const uint32_t after = section.rva + i + call_bytes;
            if (after + static_cast<uint32_t>(relative) == trace_pc && after < size) coverage->sites_.push_back(after);
        }
    }
    std::sort(coverage->sites_.begin(), coverage->sites_.end());
    coverage->hits_.assign(size, 0);
    coverage->ring_.assign(comparison_ring_size, {});
    table->hits_base = static_cast<uint32_t>(base);
    table->hits_size = size;
    table->new_edges = 0;
    table->comparison_mask = comparison_ring_size - 1;
    table->comparisons_made = 0;
    table->comparisons = coverage->ring_.data();
    table->hits = coverage->hits_.data();
    std::filesystem::path map(module.path());
    map.replace_extension(".map");
    coverage->functions_ = read_link_map(map.string());
    return coverage;
}

Coverage::~Coverage() {
    table_->hits = nullptr;
    table_->comparisons = nullptr;
    table_->hits_size = 0;
}

uint32_t Coverage::take_new_edges() {
    const uint32_t fresh = table_->new_edges;
    table_->new_edges = 0;
    reached_ += fresh;
    return fresh;
}

const std::vector<GAUGE_COVERAGE_COMPARISON>& Coverage::take_comparisons() {
    taken_.clear();
    const uint32_t made = table_->comparisons_made;
    uint32_t from = comparisons_read_;
    if (made - from > comparison_ring_size) from = made - comparison_ring_size;
    for (uint32_t i = from; i != made; ++i) taken_.push_back(ring_[i & (comparison_ring_size - 1)]);
    comparisons_read_ = made;
    return taken_;
}

std::vector<std::string> Coverage::functions_never_entered() const {
    std::vector<std::string> names;
    for (const MapFunction& f : functions_) {
        bool has_edges = false, entered = false;
        for (auto it = std::lower_bound(sites_.begin(), sites_.end(), f.start); it != sites_.end() && *it <= f.start + f.size;
             ++it) {
            has_edges = true;
            if (hits_[*it] != 0) entered = true;
        }
        if (has_edges && !entered) names.push_back(f.name);
    }
    return names;
}

} // namespace bench::stress
