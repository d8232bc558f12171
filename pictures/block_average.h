// Shrinking a decoded picture that will be drawn small, for the formats whose
// decoders cannot decode at a reduced size themselves (PNG, HEIF, BMP, icons
// and cursors, GIF, PCX): the picture is cut into k × k blocks and each
// becomes the average of its pixels, k the largest whole factor that still
// keeps at least twice the drawn size both ways, as the JPEG decoder's DCT
// scaling does. The card's photo area is then drawn from a picture that is
// still an average of the source pixels, and no picture of many megapixels is
// held, converted or scaled by the canvas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture.h"

namespace pictures {

// The factor for a width × height picture drawn at `hint` (in the picture's
// own directions): 1 without a hint or when no larger factor keeps twice it.
std::size_t reductionFactor(std::int64_t width, std::int64_t height, DrawSizeHint hint) noexcept;

// The size a side of `length` pixels has after reduction by `factor`: blocks
// at the right and bottom edges may be partial and still give one pixel.
constexpr std::size_t reducedLength(std::size_t length, std::size_t factor) noexcept {
    return (length + factor - 1) / factor;
}

// Averages the factor × factor blocks of `source` (width × height pixels of
// `channels` bytes, 3 or 4, rows `stride` bytes apart) into `out`, which
// holds reducedLength(width) × reducedLength(height) pixels without padding.
// With 4 channels the colours are weighed by their alpha, so transparent
// pixels lend a block no colour. Needs a row of block sums (std::bad_alloc).
void averageBlocks(const std::uint8_t* source, std::size_t stride, std::size_t width, std::size_t height,
                   std::size_t channels, std::size_t factor, std::uint8_t* out);

// Reduces, in place, a picture decoded at its natural size by a decoder that
// ignores the hint (Bmp, Icon, Cursor, Gif, Pcx8, Pcx1) to reductionFactor's
// factor for `hint`; nothing changes at factor 1 or for the kinds whose
// decoders reduce themselves. Each reduced pixel is the average of what its
// block draws (flattenPicture): Bmp, Icon and Cursor keep their layout (icon
// colours weighed by alpha, so masked pixels lend a block no colour); Gif and
// Pcx8 become red, green, blue and Pcx1 the share of its 1 bits, both marked
// `averaged` (picture.h). Only the reduced pixels and a row of sums are
// allocated (std::bad_alloc); the full-size pixels are freed on return.
void reduceDecodedPicture(Picture& picture, DrawSizeHint hint);

}  // namespace pictures
