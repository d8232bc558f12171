/*
 * Places the stored rows of a picture where an EXIF orientation puts them upright. OrientedRows
 * holds the stored and upright sizes and a buffer the caller owns; place writes one stored row
 * into it, and rows may come in any order. orientPixels runs place over each complete row into a
 * fresh buffer of the same size and then swaps that buffer in.
 */
#include "oriented_rows.h"

#include <cstring>

namespace pictures {

OrientedRows::OrientedRows(Orientation orientation, std::size_t storedWidth, std::size_t storedHeight,
                           std::size_t channels, std::uint8_t* out) noexcept
    : orientation_(orientation), storedWidth_(storedWidth), storedHeight_(storedHeight), channels_(channels),
      width_(swapsSides(orientation) ? storedHeight : storedWidth),
      height_(swapsSides(orientation) ? storedWidth : storedHeight), out_(out) {}

void OrientedRows::place(std::size_t row, const std::uint8_t* pixels) const noexcept {
    const std::size_t w = storedWidth_, h = storedHeight_;
    // Rows past the bottom are ignored, and a width of 0 returns here because w − 1 would wrap in
    // the start indices below.
    if (row >= h || w == 0) return;
    // Stored pixel (x, row) goes to upright pixel number first + x · step.
    std::size_t first = 0;
    std::ptrdiff_t step = 1;
    switch (orientation_) {
    // The orientations that keep rows whole copy each row in one block.
    case Orientation::Upright: std::memcpy(out_ + row * w * channels_, pixels, w * channels_); return;
    case Orientation::MirrorLeftRight: first = row * w + w - 1, step = -1; break;
    case Orientation::Rotate180: first = (h - 1 - row) * w + w - 1, step = -1; break;
    case Orientation::MirrorTopBottom: std::memcpy(out_ + (h - 1 - row) * w * channels_, pixels, w * channels_); return;
    // The sides swap: the upright picture is h pixels wide.
    case Orientation::Transpose: first = row, step = static_cast<std::ptrdiff_t>(h); break;
    // Example: stored 3 × 2 under Rotate90 puts row 0 at upright indices 1, 3 and 5, the right
    // column of the 2-wide picture.
    case Orientation::Rotate90: first = h - 1 - row, step = static_cast<std::ptrdiff_t>(h); break;
    case Orientation::Transverse: first = (h - 1 - row) + (w - 1) * h, step = -static_cast<std::ptrdiff_t>(h); break;
    case Orientation::Rotate270: first = row + (w - 1) * h, step = -static_cast<std::ptrdiff_t>(h); break;
    }
    const std::size_t c = channels_;
    // This is signed because some steps count down.
    auto at = static_cast<std::ptrdiff_t>(first);
    for (std::size_t x = 0; x < w; ++x, at += step) {
        std::uint8_t* target = out_ + static_cast<std::size_t>(at) * c;
        for (std::size_t i = 0; i < c; ++i) target[i] = pixels[x * c + i];
    }
}

void orientPixels(std::vector<std::uint8_t>& pixels, Orientation orientation, std::size_t storedWidth,
                  std::size_t storedHeight, std::size_t channels) {
    if (orientation == Orientation::Upright) return;
    std::vector<std::uint8_t> upright(pixels.size());
    const OrientedRows rows(orientation, storedWidth, storedHeight, channels, upright.data());
    const std::size_t stride = storedWidth * channels;
    // Only rows wholly inside `pixels` are placed, so a short buffer leaves the later upright
    // pixels at 0.
    for (std::size_t y = 0; y < storedHeight && (y + 1) * stride <= pixels.size(); ++y)
        rows.place(y, pixels.data() + y * stride);
    pixels.swap(upright);
}

}  // namespace pictures
