// The one BMP writer: header fields, the resolution it is given, row order
// and padding, and what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pictures/bmp_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads `size` bytes starting at `at` as a little-endian number by walking from the highest byte
// down and shifting each in; the bytes 0x42 0x4D with size 2 give 0x4D42.
std::uint32_t le(const Bytes& b, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<std::size_t>(i)];
    return value;
}

TEST(EncodeBmp24, WritesTheHeaderWithTheGivenResolution) {
    // 2 × 2: 6 bytes a row, padded to 8.
    const Bytes rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Both resolutions must come out unchanged in the x and the y field, so the encoder neither
    // defaults nor converts them.
    for (const std::uint32_t resolution : {0u, 2834u}) {
        const Bytes file = pictures::encodeBmp24(2, 2, rgb, resolution);
        // 54 header bytes (a 14-byte file header plus a 40-byte info header), then two rows of 8
        // bytes, gives the 70 that the file size field must hold.
        ASSERT_EQ(file.size(), 54u + 16u);
        const struct {
            const char* field;
            std::size_t at;
            int size;
            std::uint32_t want;
        } fields[] = {
            {"signature", 0, 2, 0x4D42},
            {"file size", 2, 4, 70},
            {"reserved", 6, 4, 0},
            {"pixel offset", 10, 4, 54},
            {"header size", 14, 4, 40},
            {"width", 18, 4, 2},
            {"height", 22, 4, 2},
            {"planes", 26, 2, 1},
            {"bits", 28, 2, 24},
            {"compression", 30, 4, 0},
            {"image size", 34, 4, 16},
            {"x resolution", 38, 4, resolution},
            {"y resolution", 42, 4, resolution},
            {"colours used", 46, 4, 0},
            {"important colours", 50, 4, 0},
        };
        for (const auto& f : fields) EXPECT_EQ(le(file, f.at, f.size), f.want) << f.field << " at " << resolution;
        // Bottom row first, blue-green-red, two zero bytes of padding.
        EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
    }
}

TEST(EncodeBmp24, RefusesWhatItCannotWrite) {
    const Bytes three(3, 0);
    // An empty result is the refusal signal: zero width here, negative height below.
    EXPECT_TRUE(pictures::encodeBmp24(0, 1, {}, 0).empty());
    EXPECT_TRUE(pictures::encodeBmp24(1, -1, three, 0).empty());
    // The pixel bytes must equal width × height × 3 exactly: 1 × 2 needs 6 and 1 × 1 needs 3.
    EXPECT_TRUE(pictures::encodeBmp24(1, 2, three, 0).empty()) << "fewer pixel bytes than the sides say";
    EXPECT_TRUE(pictures::encodeBmp24(1, 1, Bytes(4, 0), 0).empty()) << "more pixel bytes than the sides say";
}

}  // namespace
