#include "bench/scenario/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"

#include "stb_easy_font.h"

#include "bench/tool/paths.h"

namespace gaugebench {

namespace {

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

uint32_t rgb_of(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    return most;
}

uint32_t dimmed(uint32_t rgb) { return rgb_of(channel(rgb, 16) / 3, channel(rgb, 8) / 3, channel(rgb, 0) / 3); }

void fill_rect(Image& image, int x0, int y0, int x1, int y1, uint32_t rgb) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width);
    y1 = std::min(y1, image.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) image.pixels[static_cast<size_t>(y) * image.width + x] = rgb;
    }
}

void blit(Image& target, const Image& source, int left, int top) {
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            int tx = left + x, ty = top + y;
            if (tx >= 0 && ty >= 0 && tx < target.width && ty < target.height) {
                target.pixels[static_cast<size_t>(ty) * target.width + tx] = source.at(x, y);
            }
        }
    }
}

// The font's coordinates are small whole numbers; anything else lands at 0.
int font_pixel(float coordinate) {
    if (!std::isfinite(coordinate) || std::fabs(coordinate) > 1.0e6f) return 0;
    return static_cast<int>(std::lround(coordinate));
}

bool read_file(const std::filesystem::path& path, std::vector<unsigned char>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

void append_bytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    auto* first = static_cast<unsigned char*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

constexpr uint32_t filmstrip_background = 0x202020;
constexpr uint32_t label_colour = 0xFFFFFF;
constexpr uint32_t caption_colour = 0xA0A0A0;
constexpr int filmstrip_gap = 12;
constexpr int font_height = 7; // rows of the built-in font at scale 1

} // namespace

Image blank_image(int width, int height, uint32_t rgb) {
    Image image;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, rgb);
    return image;
}

Image scaled(const Image& image, int factor) {
    factor = std::max(factor, 1);
    Image result = blank_image(image.width * factor, image.height * factor, 0);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            result.pixels[static_cast<size_t>(y) * result.width + x] = image.at(x / factor, y / factor);
        }
    }
    return result;
}

std::vector<unsigned char> encode_png(const Image& image, PngEffort effort) {
    if (image.width <= 0 || image.height <= 0) throw bench::Error("cannot encode an empty picture as PNG");
    std::vector<unsigned char> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (uint32_t pixel : image.pixels) {
        rgb.push_back(static_cast<unsigned char>(channel(pixel, 16)));
        rgb.push_back(static_cast<unsigned char>(channel(pixel, 8)));
        rgb.push_back(static_cast<unsigned char>(channel(pixel, 0)));
    }
    std::vector<unsigned char> png;
    // The encoder's settings are globals of stb's; set for this call and put back.
    const int level = stbi_write_png_compression_level, filter = stbi_write_force_png_filter;
    if (effort == PngEffort::fast) {
        stbi_write_png_compression_level = 1;
        stbi_write_force_png_filter = 1; // "sub": one filter, not the best of five per row
    }
    const int written = stbi_write_png_to_func(append_bytes, &png, image.width, image.height, 3, rgb.data(), image.width * 3);
    stbi_write_png_compression_level = level;
    stbi_write_force_png_filter = filter;
    if (!written) {
        throw bench::Error("cannot encode a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                           " picture as PNG");
    }
    return png;
}

void write_png(const std::filesystem::path& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) throw bench::Error("cannot write " + path.generic_string() + ": the picture is empty");
    bench::tool::check_output_file(path.string(), "PNG picture");
    std::vector<unsigned char> png = encode_png(image);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file) throw bench::Error("cannot write " + path.generic_string());
}

Image read_png(const std::filesystem::path& path) {
    bench::tool::check_input_file(path.string(), "PNG picture");
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes)) throw bench::Error("cannot read " + path.generic_string());
    int width = 0, height = 0, channels = 0;
    unsigned char* rgb = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                               &channels, 3);
    if (!rgb) throw bench::Error(path.generic_string() + " is not a PNG picture (" + stbi_failure_reason() + ")");
    Image image = blank_image(width, height, 0);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = rgb_of(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    stbi_image_free(rgb);
    return image;
}

ImageComparison compare_images(const Image& actual, const Image& reference, int tolerance) {
    ImageComparison comparison;
    comparison.same_size = actual.width == reference.width && actual.height == reference.height;
    if (!comparison.same_size) return comparison;
    comparison.difference = blank_image(actual.width, actual.height, 0);
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        int difference = channel_difference(actual.pixels[i], reference.pixels[i]);
        comparison.max_difference = std::max(comparison.max_difference, difference);
        bool differs = difference > tolerance;
        comparison.differing_pixels += differs ? 1 : 0;
        comparison.difference.pixels[i] = differs ? 0xFF0000 : dimmed(actual.pixels[i]);
    }
    return comparison;
}

int text_width(const std::string& text, int scale) {
    return stb_easy_font_width(const_cast<char*>(text.c_str())) * scale;
}

int draw_text(Image& image, int x, int y, const std::string& text, uint32_t rgb, int scale) {
    // Room for the font's quads: 64 bytes each, a few per character.
    std::vector<char> vertices(1024 * (text.size() + 1));
    unsigned char colour[4] = {255, 255, 255, 255};
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), colour, vertices.data(),
                                    static_cast<int>(vertices.size()));
    struct Vertex {
        float x, y, z;
        unsigned char colour[4];
    };
    const auto* vertex = reinterpret_cast<const Vertex*>(vertices.data());
    for (int q = 0; q < quads; ++q) {
        const Vertex* corner = vertex + 4 * q;
        int x0 = font_pixel(corner[0].x), y0 = font_pixel(corner[0].y);
        int x1 = font_pixel(corner[2].x), y1 = font_pixel(corner[2].y);
        fill_rect(image, x + x0 * scale, y + y0 * scale, x + x1 * scale, y + y1 * scale, rgb);
    }
    return text_width(text, scale);
}

Image filmstrip(const std::vector<FilmstripFrame>& frames, int scale) {
    const int label_scale = 2, caption_scale = 1;
    const int label_height = font_height * label_scale + 4 + font_height * caption_scale + filmstrip_gap;
    int width = filmstrip_gap, picture_height = 0;
    std::vector<int> cell_widths;
    for (const FilmstripFrame& frame : frames) {
        int cell = std::max({frame.image.width * scale, text_width(frame.label, label_scale),
                             text_width(frame.caption, caption_scale)});
        cell_widths.push_back(cell);
        width += cell + filmstrip_gap;
        picture_height = std::max(picture_height, frame.image.height * scale);
    }
    Image strip = blank_image(width, filmstrip_gap + picture_height + filmstrip_gap + label_height, filmstrip_background);
    int left = filmstrip_gap;
    for (size_t i = 0; i < frames.size(); ++i) {
        blit(strip, scaled(frames[i].image, scale), left, filmstrip_gap);
        int label_top = filmstrip_gap + picture_height + filmstrip_gap;
        draw_text(strip, left, label_top, frames[i].label, label_colour, label_scale);
        draw_text(strip, left, label_top + font_height * label_scale + 4, frames[i].caption, caption_colour,
                  caption_scale);
        left += cell_widths[i] + filmstrip_gap;
    }
    return strip;
}

} // namespace gaugebench
