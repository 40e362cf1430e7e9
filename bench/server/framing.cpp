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
    for (uint64_t count = get_little_endian(picture.data() + 20, 2); count > 0; --count) {
        if (picture.size() - at < region_head_bytes) return std::nullopt;
        const char* head = picture.data() + at;
        const size_t png_bytes = get_little_endian(head + 8, 4);
        if (picture.size() - at - region_head_bytes < png_bytes) return std::nullopt;
        regions.push_back({static_cast<int>(get_little_endian(head, 2)), static_cast<int>(get_little_endian(head + 2, 2)),
                           static_cast<int>(get_little_endian(head + 4, 2)), static_cast<int>(get_little_endian(head + 6, 2)),
                           picture.substr(at, region_head_bytes + png_bytes)});
        at += region_head_bytes + png_bytes;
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
    for (const Region& region : regions) size += region_head_bytes + region.png.size();
    std::string out;
    out.reserve(size);
    put_little_endian(out, head.frame, 8);
    put_little_endian(out, head.number, 4);
    put_little_endian(out, head.base, 4);
    put_little_endian(out, head.width, 2);
    put_little_endian(out, head.height, 2);
    put_little_endian(out, regions.size(), 2);
    for (const Region& region : regions) {
        for (int value : {region.x, region.y, region.width, region.height}) put_little_endian(out, value, 2);
        put_little_endian(out, region.png.size(), 4);
        out.append(reinterpret_cast<const char*>(region.png.data()), region.png.size());
    }
    return out;
}

std::optional<PictureHead> picture_head(std::string_view picture) {
    if (picture.size() < picture_head_bytes) return std::nullopt;
    const char* at = picture.data();
    PictureHead head;
    head.frame = get_little_endian(at, 8);
    head.number = static_cast<uint32_t>(get_little_endian(at + 8, 4));
    head.base = static_cast<uint32_t>(get_little_endian(at + 12, 4));
    head.width = static_cast<int>(get_little_endian(at + 16, 2));
    head.height = static_cast<int>(get_little_endian(at + 18, 2));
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
    std::string out(later.substr(0, picture_head_bytes));
    out.resize(12); // up to the base
    put_little_endian(out, first->base, 4);
    put_little_endian(out, second->width, 2);
    put_little_endian(out, second->height, 2);
    put_little_endian(out, kept.size(), 2);
    for (const RegionBytes& region : kept) out.append(region.bytes);
    return out;
}

} // namespace live::framing
