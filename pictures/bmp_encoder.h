// The one BMP writer: a picture as an uncompressed 24-bit BMP file image, as
// the card is saved and as the carried artwork is stored.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// A 54-byte header (the file header and the 40-byte information header with
// a positive height, one plane, 24 bits, no compression, the image size, the
// given resolution both ways and no colour table), then the rows bottom-up,
// each pixel blue, green, red, each row padded with zeros to a multiple of 4
// bytes. `rgb` holds width × height pixels of red, green, blue, rows top to
// bottom. Empty when a side is not positive, `rgb` is not exactly that size,
// or the file would not fit the 32-bit size fields.
std::vector<std::uint8_t> encodeBmp24(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb,
                                      std::uint32_t pixelsPerMetre);

// 72 dots per inch, the resolution the carried artwork records.
inline constexpr std::uint32_t kPixelsPerMetreAt72Dpi = 2834;

}  // namespace pictures
