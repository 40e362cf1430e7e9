#include "bench/server/framing.h"

#include <algorithm>

namespace live::framing {

namespace {

template <class Number>
void put_little_endian(std::string& out, Number value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

uint64_t get_little_endian(const char* in, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    return value;
}

// Where each field of a picture's head lies (framing.h).
constexpr size_t frame_at = 0, number_at = 8, base_at = 12, width_at = 16, height_at = 18, regions_at = 20;
static_assert(regions_at + 2 == picture_head_bytes);
// Where a region's encoding and the size of its pixels lie in its head.
constexpr size_t region_encoding_at = 8, region_size_at = 9;
static_assert(region_size_at + 4 == region_head_bytes);

void put_head(std::string& out, const PictureHead& head, size_t regions) {
    put_little_endian(out, head.frame, number_at - frame_at);
    put_little_endian(out, head.number, base_at - number_at);
    put_little_endian(out, head.base, width_at - base_at);
    put_little_endian(out, head.width, height_at - width_at);
    put_little_endian(out, head.height, regions_at - height_at);
    put_little_endian(out, regions, picture_head_bytes - regions_at);
}

// A region as it lies in a picture: where, and its bytes, head and PNG.
struct RegionBytes {
    int x, y, width, height;
    std::string_view bytes;
    bool covers(const RegionBytes& other) const {
        return x <= other.x && y <= other.y && x + width >= other.x + other.width && y + height >= other.y + other.height;
    }
};

// The regions of `picture`; empty when its regions do not end where it does.
std::optional<std::vector<RegionBytes>> regions_of(std::string_view picture) {
    if (picture.size() < picture_head_bytes) return std::nullopt;
    std::vector<RegionBytes> regions;
    size_t at = picture_head_bytes;
    for (uint64_t count = get_little_endian(picture.data() + regions_at, 2); count > 0; --count) {
        if (picture.size() - at < region_head_bytes) return std::nullopt;
        const char* head = picture.data() + at;
        const size_t pixel_bytes = get_little_endian(head + region_size_at, 4);
        if (picture.size() - at - region_head_bytes < pixel_bytes) return std::nullopt;
        regions.push_back({static_cast<int>(get_little_endian(head, 2)), static_cast<int>(get_little_endian(head + 2, 2)),
                           static_cast<int>(get_little_endian(head + 4, 2)), static_cast<int>(get_little_endian(head + 6, 2)),
                           picture.substr(at, region_head_bytes + pixel_bytes)});
        at += region_head_bytes + pixel_bytes;
    }
    if (at != picture.size()) return std::nullopt;
    return regions;
}

} // namespace

std::string packet(Kind kind, std::string_view payload) {
    std::string out;
    out.reserve(head_bytes + payload.size());
    put_little_endian(out, static_cast<uint32_t>(payload.size() + 1), 4);
    out += static_cast<char>(kind);
    out.append(payload);
    return out;
}

std::optional<Head> read_head(const char (&head)[head_bytes]) {
    const uint64_t length = get_little_endian(head, 4);
    const Kind kind = static_cast<Kind>(head[4]);
    if (length == 0 || length > max_packet_bytes || (kind != Kind::json && kind != Kind::picture)) return std::nullopt;
    return Head{kind, static_cast<size_t>(length - 1)};
}

std::string picture(const PictureHead& head, const std::vector<Region>& regions) {
    size_t size = picture_head_bytes;
    for (const Region& region : regions) size += region_head_bytes + region.bytes.size();
    std::string out;
    out.reserve(size);
    put_head(out, head, regions.size());
    for (const Region& region : regions) {
        for (int value : {region.x, region.y, region.width, region.height}) put_little_endian(out, value, 2);
        static_assert(region_encoding_at == 4 * 2);
        out += static_cast<char>(region.encoding);
        put_little_endian(out, region.bytes.size(), 4);
        out.append(reinterpret_cast<const char*>(region.bytes.data()), region.bytes.size());
    }
    return out;
}

std::optional<PictureHead> picture_head(std::string_view picture) {
    if (picture.size() < picture_head_bytes) return std::nullopt;
    const char* at = picture.data();
    PictureHead head;
    head.frame = get_little_endian(at + frame_at, number_at - frame_at);
    head.number = static_cast<uint32_t>(get_little_endian(at + number_at, base_at - number_at));
    head.base = static_cast<uint32_t>(get_little_endian(at + base_at, width_at - base_at));
    head.width = static_cast<int>(get_little_endian(at + width_at, height_at - width_at));
    head.height = static_cast<int>(get_little_endian(at + height_at, regions_at - height_at));
    return head;
}

std::optional<std::string> merged_partial(std::string_view earlier, std::string_view later) {
    std::optional<PictureHead> first = picture_head(earlier), second = picture_head(later);
    if (!first || !second || first->base == 0 || second->base != first->number || first->width != second->width ||
        first->height != second->height) {
        return std::nullopt;
    }
    std::optional<std::vector<RegionBytes>> before = regions_of(earlier), after = regions_of(later);
    if (!before || !after) return std::nullopt;
    std::vector<RegionBytes> kept;
    for (const RegionBytes& region : *before) {
        if (std::none_of(after->begin(), after->end(), [&](const RegionBytes& newer) { return newer.covers(region); })) {
            kept.push_back(region);
        }
    }
    kept.insert(kept.end(), after->begin(), after->end());
    if (kept.size() > 0xFFFF) return std::nullopt;
    PictureHead merged = *second;
    merged.base = first->base;
    std::string out;
    put_head(out, merged, kept.size());
    for (const RegionBytes& region : kept) out.append(region.bytes);
    return out;
}

} // namespace live::framing
