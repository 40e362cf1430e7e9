// The live bench's pictures and packets, in one place.
//
// A picture, as a page receives it in a binary WebSocket message (every
// number little endian):
//   frame    8 bytes  the host's frame count when it was drawn
//   number   4 bytes  the picture's number, counted by the host process from 1
//   base     4 bytes  0: a whole picture; else the number of the picture
//                     whose regions this one redraws (a partial picture)
//   width    2 bytes  the whole picture's size
//   height   2 bytes
//   regions  2 bytes  how many follow, each:
//     x, y, w, h  2 bytes each, where the region lies in the picture
//     encoding    1 byte: 'P' a PNG, 'R' runs of pixels (below)
//     bytes       4 bytes, then the w x h pixels so encoded
// Runs of pixels: the region's pixels row after row, top first, as runs of
// one colour, each 4 bytes: the run's length less one (so 1 to 256 pixels),
// then red, green and blue; a run may go on into the next row, and the runs
// hold exactly w x h pixels. Small regions come as runs: the page draws them
// in the turn they arrive, with no decoder to wait for.
// A whole picture is one region that covers it. A partial picture holds the
// regions that changed since picture `base` and is drawn on that picture
// only: a page that has not drawn `base` asks for the whole one.
//
// A packet on the pipe from the host process to the server: the length of
// what follows (4 bytes, little endian), a kind byte ('J' a JSON message,
// 'F' a picture as a page receives it), the payload. Of a changed picture
// the host process sends the partial picture, when there is one, and the
// whole one only when there is none or the server asks for it: no frame
// waits for a whole picture no page takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace live::framing {

enum class Kind : char { json = 'J', picture = 'F' };

inline constexpr size_t head_bytes = 5;
inline constexpr size_t picture_head_bytes = 8 + 4 + 4 + 2 + 2 + 2;
inline constexpr size_t region_head_bytes = 2 * 4 + 1 + 4;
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

// How a region's pixels are written.
enum class Encoding : char { png = 'P', runs = 'R' };

// A region of a picture and its pixels, encoded.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    Encoding encoding = Encoding::png;
    std::vector<unsigned char> bytes;
};

struct PictureHead {
    uint64_t frame = 0;
    uint32_t number = 0;
    uint32_t base = 0; // 0: whole
    int width = 0, height = 0;
};

// A picture as a page receives it.
std::string picture(const PictureHead& head, const std::vector<Region>& regions);
// The head of a picture; empty when `picture` is too short to be one.
std::optional<PictureHead> picture_head(std::string_view picture);

// Partial picture `later`, drawn on partial picture `earlier`, as one partial
// picture drawn on what `earlier` is drawn on: those of `earlier`'s regions
// that no region of `later` covers, then `later`'s. For a page that missed
// `earlier`. Empty when they are not two such pictures.
std::optional<std::string> merged_partial(std::string_view earlier, std::string_view later);

} // namespace live::framing
