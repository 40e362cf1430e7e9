// Pictures of gauges: PNG files, nearest-neighbour scaling, comparison with a
// reference within a per-channel tolerance, and the labelled filmstrip.
// Pixels are the host's 0x00RRGGBB frame pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace gaugebench {

using Image = bench::Frame;

Image blank_image(int width, int height, uint32_t rgb);

// Every pixel repeated `factor` times across and down.
Image scaled(const Image& image, int factor);

// How hard the encoder works: `small` for files kept (reference
// pictures), `fast` for pictures sent once and dropped (the live bench's
// frames, where each millisecond is the user's).
enum class PngEffort { small, fast };

// An 8-bit RGB PNG in memory. Throws bench::Error for an empty picture.
std::vector<unsigned char> encode_png(const Image& image, PngEffort effort = PngEffort::small);

// Writes or reads an 8-bit RGB PNG. Throws bench::Error saying why in one
// sentence when it cannot.
void write_png(const std::filesystem::path& path, const Image& image);
Image read_png(const std::filesystem::path& path);

struct ImageComparison {
    bool same_size = false;
    int64_t differing_pixels = 0; // pixels with a channel off by more than the tolerance
    int max_difference = 0;       // the largest channel difference seen
    // The actual picture dimmed, differing pixels in pure red; empty when
    // the sizes differ.
    Image difference;
    bool matches() const { return same_size && differing_pixels == 0; }
};

ImageComparison compare_images(const Image& actual, const Image& reference, int tolerance);

// Draws `text` with a small built-in font, its top-left corner at (x, y),
// each font pixel `scale` pixels wide. Returns the text's width in pixels.
int draw_text(Image& image, int x, int y, const std::string& text, uint32_t rgb, int scale);
int text_width(const std::string& text, int scale);

struct FilmstripFrame {
    std::string label;
    std::string caption; // a second, smaller line under the label
    Image image;
};

// The frames side by side, each scaled by `scale`, with its label under it.
Image filmstrip(const std::vector<FilmstripFrame>& frames, int scale);

} // namespace gaugebench
