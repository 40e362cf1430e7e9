// The live bench's frames and packets, in one place:
//   - a picture, as the host process sends it and as a page receives it in a
//     binary WebSocket message: the frame count (8 bytes, little endian),
//     then the PNG;
//   - a packet on the pipe from the host process to the server: the length
//     of what follows (4 bytes, little endian), a kind byte ('J' a JSON
//     message, 'F' a picture), the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace live::framing {

enum class Kind : char { json = 'J', picture = 'F' };

inline constexpr size_t head_bytes = 5;
inline constexpr size_t frame_count_bytes = 8;
// Packets from the host process are at most this large (a panel's PNG is far smaller).
inline constexpr uint32_t max_packet_bytes = 64 * 1024 * 1024;

std::string packet(Kind kind, std::string_view payload);

// What a packet's head says: its kind and the payload's size; empty when it
// is no head of a packet (an unknown kind, a length out of bounds).
struct Head {
    Kind kind;
    size_t payload_bytes;
};
std::optional<Head> read_head(const char (&head)[head_bytes]);

std::string picture(uint64_t frame, std::string_view png);
// The frame count of a picture; empty when it is too short to be one.
std::optional<uint64_t> picture_frame(std::string_view picture);

} // namespace live::framing
