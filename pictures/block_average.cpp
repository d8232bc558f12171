#include "block_average.h"

#include <algorithm>
#include <vector>

namespace pictures {

std::size_t reductionFactor(std::int64_t width, std::int64_t height, DrawSizeHint hint) noexcept {
    if (hint.width <= 0 || hint.height <= 0 || width <= 0 || height <= 0) return 1;
    const std::int64_t byWidth = width / (2 * std::int64_t{hint.width});
    const std::int64_t byHeight = height / (2 * std::int64_t{hint.height});
    return static_cast<std::size_t>(std::max<std::int64_t>(1, std::min(byWidth, byHeight)));
}

void averageBlocks(const std::uint8_t* source, std::size_t stride, std::size_t width, std::size_t height,
                   std::size_t channels, std::size_t factor, std::uint8_t* out) {
    const std::size_t outWidth = reducedLength(width, factor);
    // One row of block sums at a time: at most 4 sums a block, each of at
    // most factor² · 255 · 255, which 64 bits hold for any factor that fits
    // a picture within the pixel limit.
    std::vector<std::uint64_t> sums(outWidth * 4);
    for (std::size_t top = 0; top < height; top += factor) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::size_t rows = std::min(factor, height - top);
        for (std::size_t y = top; y < top + rows; ++y) {
            const std::uint8_t* p = source + y * stride;
            for (std::size_t bx = 0; bx < outWidth; ++bx) {
                const std::size_t pixels = std::min(factor, width - bx * factor);
                std::uint64_t r = 0, g = 0, b = 0, a = 0;
                if (channels == 4) {
                    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
                        const std::uint64_t alpha = p[3];
                        r += p[0] * alpha;
                        g += p[1] * alpha;
                        b += p[2] * alpha;
                        a += alpha;
                    }
                } else {
                    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
                        r += p[0];
                        g += p[1];
                        b += p[2];
                    }
                }
                std::uint64_t* sum = &sums[bx * 4];
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                sum[3] += a;
            }
        }
        std::uint8_t* target = out + (top / factor) * outWidth * channels;
        for (std::size_t bx = 0; bx < outWidth; ++bx, target += channels) {
            const std::uint64_t count = rows * std::min(factor, width - bx * factor);
            const std::uint64_t* sum = &sums[bx * 4];
            if (channels == 4) {
                const std::uint64_t alpha = sum[3];
                for (std::size_t i = 0; i < 3; ++i)
                    target[i] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[i] + alpha / 2) / alpha);
                target[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
            } else {
                for (std::size_t i = 0; i < 3; ++i) target[i] = static_cast<std::uint8_t>((sum[i] + count / 2) / count);
            }
        }
    }
}

}  // namespace pictures
