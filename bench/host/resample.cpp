#include "bench/host/resample.h"

#include <algorithm>
#include <cmath>

namespace bench::detail {
namespace {

int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One axis of a filter: for every drawn pixel, the source pixels it reads
// and their weights.
struct Tap {
    int source;
    double weight;
};
using Taps = std::vector<std::vector<Tap>>;

Taps nearest_taps(int from, int to) {
    Taps taps(static_cast<size_t>(to));
    for (int d = 0; d < to; ++d) taps[d].push_back({own_pixel(d, from, to), 1.0});
    return taps;
}

Taps bilinear_taps(int from, int to) {
    Taps taps(static_cast<size_t>(to));
    for (int d = 0; d < to; ++d) {
        const double u = (d + 0.5) * from / to - 0.5;
        const int i0 = static_cast<int>(std::floor(u));
        const double f = u - i0;
        taps[d].push_back({std::clamp(i0, 0, from - 1), 1.0 - f});
        taps[d].push_back({std::clamp(i0 + 1, 0, from - 1), f});
    }
    return taps;
}

Taps area_taps(int from, int to) {
    Taps taps(static_cast<size_t>(to));
    for (int d = 0; d < to; ++d) {
        const double start = static_cast<double>(d) * from / to;
        const double end = static_cast<double>(d + 1) * from / to;
        for (int s = static_cast<int>(std::floor(start)); s < end && s < from; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
            if (covered > 1e-12) taps[d].push_back({s, covered});
        }
    }
    return taps;
}

Taps taps_for(ScaleFilter filter, int from, int to) {
    switch (filter) {
    case ScaleFilter::nearest: return nearest_taps(from, to);
    case ScaleFilter::bilinear: return bilinear_taps(from, to);
    case ScaleFilter::area: break;
    }
    return area_taps(from, to);
}

} // namespace

int32_t own_pixel(int64_t drawn, int32_t own_size, int32_t drawn_size) {
    if (own_size <= 0 || drawn_size <= 0) return 0;
    return clamp32(floor_div((2 * drawn + 1) * own_size, int64_t{2} * drawn_size));
}

int32_t drawn_coordinate(int64_t own, int32_t own_size, int32_t drawn_size) {
    if (own_size <= 0 || own_size == drawn_size) return clamp32(own);
    return clamp32(floor_div(2 * own * drawn_size + own_size, int64_t{2} * own_size));
}

Resampled resample(const uint32_t* pixels, int width, int height, int to_width, int to_height, bool transparent,
                   ScaleFilter filter) {
    Resampled out;
    out.width = std::max(to_width, 0);
    out.height = std::max(to_height, 0);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    out.opaque.assign(out.pixels.size(), 0);
    if (width <= 0 || height <= 0 || out.pixels.empty()) return out;
    const Taps across = taps_for(filter, width, to_width);
    const Taps down = taps_for(filter, height, to_height);
    auto opaque_at = [&](int x, int y) { return !transparent || pixels[static_cast<size_t>(y) * width + x] != 0; };
    for (int y = 0; y < out.height; ++y) {
        const int centre_y = own_pixel(y, height, to_height);
        for (int x = 0; x < out.width; ++x) {
            const size_t at = static_cast<size_t>(y) * out.width + x;
            if (!opaque_at(own_pixel(x, width, to_width), centre_y)) continue;
            double sum[3] = {0, 0, 0};
            double weights = 0;
            for (const Tap& ty : down[y]) {
                for (const Tap& tx : across[x]) {
                    const double w = tx.weight * ty.weight;
                    if (w <= 0 || !opaque_at(tx.source, ty.source)) continue;
                    const uint32_t p = pixels[static_cast<size_t>(ty.source) * width + tx.source];
                    sum[0] += w * ((p >> 16) & 0xFF);
                    sum[1] += w * ((p >> 8) & 0xFF);
                    sum[2] += w * (p & 0xFF);
                    weights += w;
                }
            }
            if (weights <= 0) { // rounding left the centre pixel out: take it alone
                out.pixels[at] = pixels[static_cast<size_t>(centre_y) * width + own_pixel(x, width, to_width)];
                out.opaque[at] = 1;
                continue;
            }
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                const auto channel = static_cast<uint32_t>(std::clamp(std::lround(sum[c] / weights), 0L, 255L));
                rgb = rgb << 8 | channel;
            }
            out.pixels[at] = rgb;
            out.opaque[at] = 1;
        }
    }
    return out;
}

} // namespace bench::detail
