// Shrinking by block averages: the factor chosen for a drawing size, partial
// blocks at the edges, and alpha-weighted colours; and the PNG decoder using it.
#include <gtest/gtest.h>

#include <vector>

#include "pictures/block_average.h"
#include "pictures/decoders.h"
#include "support/fixtures.h"

namespace pictures {
namespace {

using ByteVector = std::vector<std::uint8_t>;

TEST(BlockAverage, FactorKeepsTwiceTheDrawnSize) {
    const struct {
        std::int64_t width, height;
        DrawSizeHint hint;
        std::size_t factor;
    } rows[] = {
        {4000, 3000, {}, 1},        {4000, 3000, {60, 65}, 23},  // 174 × 131 keeps 120 × 130
        {6000, 4000, {60, 65}, 30}, {119, 200, {60, 65}, 1},     // narrower than twice the width
        {240, 260, {60, 65}, 2},    {239, 260, {60, 65}, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(reductionFactor(row.width, row.height, row.hint), row.factor) << row.width << " x " << row.height;
}

TEST(BlockAverage, AveragesWholeAndPartialBlocks) {
    // 3 × 3 RGB by 2: blocks of 4, 2, 2 and 1 pixels.
    const ByteVector rgb{10, 0, 0, 20, 0, 0, 99, 1, 2,  //
                         30, 0, 0, 40, 0, 0, 50, 3, 4,  //
                         7,  8, 9, 9,  8, 7, 1,  1, 1};
    ByteVector out(2 * 2 * 3);
    averageBlocks(rgb.data(), 9, 3, 3, 3, 2, out.data());
    EXPECT_EQ(out, (ByteVector{25, 0, 0, 75, 2, 3, 8, 8, 8, 1, 1, 1}));

    // RGBA: a transparent pixel's colour plays no part; alpha is averaged.
    const ByteVector rgba{200, 0, 0, 255, 0, 255, 0, 0};
    ByteVector one(4);
    averageBlocks(rgba.data(), 8, 2, 1, 4, 2, one.data());
    EXPECT_EQ(one, (ByteVector{200, 0, 0, 128}));
    const ByteVector clear(8, 0);
    averageBlocks(clear.data(), 8, 2, 1, 4, 2, one.data());
    EXPECT_EQ(one, (ByteVector{0, 0, 0, 0}));
}

TEST(BlockAverage, PngDrawnSmall) {
    const auto full = support::pictureOf(decodePng(support::readFixture("pictures/png/pillow-rgb.png")));  // 23 × 17
    const auto halfResult = decodePng(support::readFixture("pictures/png/pillow-rgb.png"), DrawSizeHint{5, 4});
    const Picture& half = support::pictureOf(halfResult);
    EXPECT_EQ(half.width, 12);
    EXPECT_EQ(half.height, 9);
    ByteVector want(12 * 9 * 3);
    averageBlocks(full.pixels.data(), 23 * 3, 23, 17, 3, 2, want.data());
    EXPECT_EQ(half.pixels, want);
    // Turned pictures take the hint upright: 17 × 23 shown, twice 4 × 5 fits half.
    const auto turned = decodePng(support::readFixture("pictures/png/pillow-exif6.png"), DrawSizeHint{4, 5});
    EXPECT_EQ(support::pictureOf(turned).width, 9);
    EXPECT_EQ(support::pictureOf(turned).height, 12);
}

}  // namespace
}  // namespace pictures
