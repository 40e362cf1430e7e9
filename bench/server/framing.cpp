#include "bench/server/framing.h"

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

std::string picture(uint64_t frame, std::string_view png) {
    std::string out;
    out.reserve(frame_count_bytes + png.size());
    put_little_endian(out, frame, frame_count_bytes);
    out.append(png);
    return out;
}

std::optional<uint64_t> picture_frame(std::string_view picture) {
    if (picture.size() <= frame_count_bytes) return std::nullopt;
    return get_little_endian(picture.data(), frame_count_bytes);
}

} // namespace live::framing
