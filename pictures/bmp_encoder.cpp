/*
 * Writes an RGB picture as an uncompressed 24-bit BMP file image in one pass. It first checks the
 * sides and the buffer size, then works out the padded row stride and the total size in 64-bit
 * arithmetic. It fills the 54-byte header with little-endian fields through put16 and put32, then
 * copies the rows last-first, swapping red and blue.
 */
#include "pictures/bmp_encoder.h"

#include <cstddef>
#include <limits>

namespace pictures {

namespace {

constexpr std::size_t kHeaderBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb,
                                      std::uint32_t pixelsPerMetre) {
    if (width <= 0 || height <= 0) return {};
    // Widened to 64 bits so that w * h * 3 and stride * h cannot overflow for any positive 32-bit
    // sides.
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (rgb.size() != w * h * 3) return {};
    // Rows are padded to whole 32-bit words: for w = 5, 24 * 5 = 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes, and each row ends with one zero byte after its 15 pixel bytes.
    const std::uint64_t stride = (24 * w + 31) / 32 * 4;
    const std::uint64_t imageSize = stride * h;
    // The size fields are 32 bits wide; a picture that does not fit has no BMP.
    if (imageSize + kHeaderBytes > std::numeric_limits<std::uint32_t>::max()) return {};

    // Zero-filled, so the row padding and the header fields left unset (reserved, compression,
    // colour counts) are already 0.
    std::vector<std::uint8_t> file(kHeaderBytes + imageSize, 0);
    std::uint8_t* header = file.data();
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<std::uint32_t>(file.size()));
    put32(header + 10, static_cast<std::uint32_t>(kHeaderBytes));
    put32(header + 14, kInfoHeaderBytes);
    put32(header + 18, static_cast<std::uint32_t>(width));
    put32(header + 22, static_cast<std::uint32_t>(height));  // positive: rows stored bottom-up
    put16(header + 26, 1);
    put16(header + 28, 24);
    put32(header + 34, static_cast<std::uint32_t>(imageSize));
    put32(header + 38, pixelsPerMetre);
    put32(header + 42, pixelsPerMetre);
    // Compression and the colour counts stay 0.

    const std::size_t rowBytes = static_cast<std::size_t>(w * 3);
    std::uint8_t* row = file.data() + kHeaderBytes;
    // y runs from h - 1 down to 0, so the last source row is written first; `y-- > 0` tests before
    // decrementing, so the unsigned y never wraps.
    for (std::uint64_t y = h; y-- > 0; row += stride) {
        const std::uint8_t* source = rgb.data() + y * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            row[x] = source[x + 2];
            row[x + 1] = source[x + 1];
            row[x + 2] = source[x];
        }
    }
    return file;
}

}  // namespace pictures
