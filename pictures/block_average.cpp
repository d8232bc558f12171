#include "block_average.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pictures {

std::size_t reductionFactor(std::int64_t width, std::int64_t height, DrawSizeHint hint) noexcept {
    if (hint.width <= 0 || hint.height <= 0 || width <= 0 || height <= 0) return 1;
    const std::int64_t byWidth = width / (2 * std::int64_t{hint.width});
    const std::int64_t byHeight = height / (2 * std::int64_t{hint.height});
    return static_cast<std::size_t>(std::max<std::int64_t>(1, std::min(byWidth, byHeight)));
}

namespace {

struct Sample {
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
};

// The one block-averaging loop. `rowAt(y)` gives, for source row y, a
// function from x to that pixel's Sample. `Channels` is what each output
// pixel holds: 4 (red, green, blue, alpha; colours weighed by alpha), 3 (red,
// green, blue) or 1 (red alone, for one-channel pictures).
//
// `extentOf(y)`, when given, says how many leading pixels of row y are not
// black; the rest are black and, adding nothing to the sums, not visited
// (they still count in the averages). A GIF's screen may be thousands of
// times its image, all black.
template <std::size_t Channels, typename RowAt, typename ExtentOf>
void averageBlocksWithin(std::size_t width, std::size_t height, std::size_t factor, std::uint8_t* out, RowAt rowAt,
                         ExtentOf extentOf) {
    const std::size_t outWidth = reducedLength(width, factor);
    // One row of block sums at a time: at most 4 sums a block, each of at
    // most factor² · 255 · 255, which 64 bits hold for any factor that fits
    // a picture within the pixel limit.
    std::vector<std::uint64_t> sums(outWidth * 4);
    for (std::size_t top = 0; top < height; top += factor) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::size_t rows = std::min(factor, height - top);
        for (std::size_t y = top; y < top + rows; ++y) {
            const std::size_t extent = std::min(extentOf(y), width);
            if (extent == 0) continue;
            const auto pixelAt = rowAt(y);
            for (std::size_t bx = 0, x = 0; x < extent; ++bx) {
                const std::size_t end = std::min(x + factor, extent);
                std::uint64_t r = 0, g = 0, b = 0, a = 0;
                for (; x < end; ++x) {
                    const Sample p = pixelAt(x);
                    if constexpr (Channels == 4) {
                        r += std::uint64_t{p.r} * p.a;
                        g += std::uint64_t{p.g} * p.a;
                        b += std::uint64_t{p.b} * p.a;
                        a += p.a;
                    } else {
                        r += p.r;
                        g += p.g;
                        b += p.b;
                    }
                }
                std::uint64_t* sum = &sums[bx * 4];
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                sum[3] += a;
            }
        }
        std::uint8_t* target = out + (top / factor) * outWidth * Channels;
        for (std::size_t bx = 0; bx < outWidth; ++bx, target += Channels) {
            const std::uint64_t count = rows * std::min(factor, width - bx * factor);
            const std::uint64_t* sum = &sums[bx * 4];
            if constexpr (Channels == 4) {
                const std::uint64_t alpha = sum[3];
                for (std::size_t i = 0; i < 3; ++i)
                    target[i] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[i] + alpha / 2) / alpha);
                target[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
            } else {
                for (std::size_t i = 0; i < Channels; ++i)
                    target[i] = static_cast<std::uint8_t>((sum[i] + count / 2) / count);
            }
        }
    }
}

template <std::size_t Channels, typename RowAt>
void averageBlocksOf(std::size_t width, std::size_t height, std::size_t factor, std::uint8_t* out, RowAt rowAt) {
    averageBlocksWithin<Channels>(width, height, factor, out, rowAt, [width](std::size_t) { return width; });
}

// Rows of red, green, blue (and alpha) bytes.
template <std::size_t Channels>
void averageByteBlocks(const std::uint8_t* source, std::size_t stride, std::size_t width, std::size_t height,
                       std::size_t factor, std::uint8_t* out) {
    averageBlocksOf<Channels>(width, height, factor, out, [&](std::size_t y) {
        const std::uint8_t* row = source + y * stride;
        return [row](std::size_t x) {
            const std::uint8_t* p = row + x * Channels;
            return Sample{p[0], p[1], p[2], Channels == 4 ? p[3] : 255u};
        };
    });
}

// Rows of colour indices, `stride` bytes apart, as the palette's colours.
auto paletteRows(const std::uint8_t* indices, std::size_t stride, const std::array<Rgb, 256>& palette) {
    return [indices, stride, &palette](std::size_t y) {
        const std::uint8_t* row = indices + y * stride;
        return [row, &palette](std::size_t x) {
            const Rgb c = palette[row[x]];
            return Sample{c.r, c.g, c.b, 255};
        };
    };
}

}  // namespace

void averageBlocks(const std::uint8_t* source, std::size_t stride, std::size_t width, std::size_t height,
                   std::size_t channels, std::size_t factor, std::uint8_t* out) {
    if (channels == 4) averageByteBlocks<4>(source, stride, width, height, factor, out);
    else averageByteBlocks<3>(source, stride, width, height, factor, out);
}

void reduceDecodedPicture(Picture& picture, DrawSizeHint hint) {
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const auto height = static_cast<std::size_t>(std::max(picture.height, 0));
    const std::size_t factor = reductionFactor(picture.width, picture.height, hint);
    if (factor == 1) return;
    const std::size_t outWidth = reducedLength(width, factor);
    const std::size_t outHeight = reducedLength(height, factor);
    const std::vector<std::uint8_t>& px = picture.pixels;
    std::vector<std::uint8_t> reduced;
    switch (picture.kind) {
    case PictureKind::Bmp:
        if (px.size() != width * height * 3) return;
        reduced.resize(outWidth * outHeight * 3);
        averageByteBlocks<3>(px.data(), width * 3, width, height, factor, reduced.data());
        break;
    case PictureKind::Icon:
    case PictureKind::Cursor:
        if (px.size() != width * height * 4) return;
        reduced.resize(outWidth * outHeight * 4);
        averageByteBlocks<4>(px.data(), width * 4, width, height, factor, reduced.data());
        break;
    case PictureKind::Gif: {
        // The screen as drawn: the image at its top-left corner, cut off at
        // the screen's edges, black where it does not reach.
        const auto imageWidth = static_cast<std::size_t>(std::max(picture.imageWidth, 0));
        const auto imageHeight = static_cast<std::size_t>(std::max(picture.imageHeight, 0));
        const std::size_t cols = std::min(width, imageWidth);
        reduced.resize(outWidth * outHeight * 3);
        const auto visible = [&](std::size_t y) -> std::size_t {
            const std::size_t start = y * imageWidth;
            return y < imageHeight && start < px.size() ? std::min(cols, px.size() - start) : 0;
        };
        averageBlocksWithin<3>(width, height, factor, reduced.data(),
                               paletteRows(px.data(), imageWidth, picture.palette), visible);
        picture.imageWidth = static_cast<std::int32_t>(outWidth);
        picture.imageHeight = static_cast<std::int32_t>(outHeight);
        picture.averaged = true;
        break;
    }
    case PictureKind::Pcx8:
        if (px.size() != width * height) return;
        reduced.resize(outWidth * outHeight * 3);
        averageBlocksOf<3>(width, height, factor, reduced.data(), paletteRows(px.data(), width, picture.palette));
        picture.averaged = true;
        break;
    case PictureKind::Pcx1:
        // The share of 1 bits in each block, 0 to 255: the two colours are
        // only known when the picture is drawn.
        if (px.size() != width * height) return;
        reduced.resize(outWidth * outHeight);
        averageBlocksOf<1>(width, height, factor, reduced.data(), [&](std::size_t y) {
            const std::uint8_t* row = px.data() + y * width;
            return [row](std::size_t x) { return Sample{row[x] != 0 ? 255u : 0u, 0, 0, 255}; };
        });
        picture.averaged = true;
        break;
    case PictureKind::Jpeg:
    case PictureKind::Png:
    case PictureKind::Webp:
    case PictureKind::Heif: return;  // their decoders reduce while decoding
    }
    picture.pixels.swap(reduced);
    picture.width = static_cast<std::int32_t>(outWidth);
    picture.height = static_cast<std::int32_t>(outHeight);
}

}  // namespace pictures
