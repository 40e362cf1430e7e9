// Small WAVE files built in memory for the tests, and a buffer that ends at
// an inaccessible page so that any read past a file's last byte faults.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixtures {

struct WavLayout {
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t sample_rate = 22050;
    uint16_t bits = 16;
    int32_t block_align = -1; // -1: channels * bits / 8
    int64_t byte_rate = -1;   // -1: sample_rate * block_align
    uint32_t format_bytes = 16;
    std::vector<uint8_t> data;
    bool with_format = true;
    bool with_data = true;
    bool data_before_format = false;
    // Chunks written before "fmt ": tag and body.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> extra_chunks;
};

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}
inline void put_chunk(std::vector<uint8_t>& out, const std::string& tag, const std::vector<uint8_t>& body) {
    out.insert(out.end(), tag.begin(), tag.begin() + 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) out.push_back(0);
}

inline std::vector<uint8_t> build_wav(const WavLayout& layout) {
    uint32_t block = layout.block_align >= 0 ? static_cast<uint32_t>(layout.block_align) : layout.channels * layout.bits / 8u;
    uint32_t rate = layout.byte_rate >= 0 ? static_cast<uint32_t>(layout.byte_rate) : layout.sample_rate * block;
    std::vector<uint8_t> format;
    put16(format, layout.format_tag);
    put16(format, layout.channels);
    put32(format, layout.sample_rate);
    put32(format, rate);
    put16(format, block);
    put16(format, layout.bits);
    format.resize(layout.format_bytes, 0);

    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& [tag, chunk] : layout.extra_chunks) put_chunk(body, tag, chunk);
    if (layout.with_data && layout.data_before_format) put_chunk(body, "data", layout.data);
    if (layout.with_format) put_chunk(body, "fmt ", format);
    if (layout.with_data && !layout.data_before_format) put_chunk(body, "data", layout.data);

    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> samples16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

// Holds a copy of some bytes so that the byte after the last is the first of
// a page that cannot be read.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t data_pages = (bytes.size() + page - 1) / page + 1;
        total_ = (data_pages + 1) * page;
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + data_pages * page, page, PAGE_NOACCESS, &old);
        data_ = base_ + data_pages * page - bytes.size();
        if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t total_ = 0;
};

} // namespace fixtures
