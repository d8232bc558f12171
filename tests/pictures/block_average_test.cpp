// Shrinking by block averages: the factor chosen for a drawing size, partial
// blocks at the edges, and alpha-weighted colours; the PNG decoder using it,
// and the pictures of every kind whose decoder ignores the hint, reduced
// right after decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pictures/block_average.h"
#include "pictures/decoders.h"
#include "pictures/flatten.h"
#include "support/fixtures.h"
#include "support/picture_builders.h"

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

// What a picture draws, as RGBA bytes; 1-bit PCX in two colours that tell
// the 0 bits, the 1 bits and every blend of them apart.
ByteVector drawn(const Picture& picture) {
    ByteVector out;
    for (const Rgba& p : flattenPicture(picture, Rgb{10, 200, 30}, Rgb{250, 5, 120}))
        out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}

int largestDifference(const ByteVector& have, const ByteVector& want) {
    if (have.size() != want.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int{have[i]} - int{want[i]}));
    return worst;
}

// The kinds whose decoders ignore the hint, each 20 × 19 (factor 3 for a
// 3 × 3 drawing: 7 × 7 with partial blocks at the right and bottom edges).
struct KindCase {
    const char* what;
    support::Bytes file;
    PictureKind kind;
};

std::vector<KindCase> kindCases() {
    using support::Bmp, support::Gif, support::IconImage, support::IconEntry, support::Pcx;
    const auto icon = [](std::uint16_t bits, std::uint16_t type) {
        return support::iconFile(
            {IconEntry{.image = IconImage{.width = 20, .headerHeight = 38, .bits = bits}.build(), .widthByte = 20}},
            type);
    };
    return {
        {"24-bit BMP", Bmp{.width = 20, .height = 19}.build(), PictureKind::Bmp},
        {"8-bit BMP, top-down", Bmp{.width = 20, .height = -19, .bits = 8}.build(), PictureKind::Bmp},
        {"24-bit icon, its mask transparent", icon(24, 1), PictureKind::Icon},
        {"32-bit icon, its own alpha", icon(32, 1), PictureKind::Icon},
        {"cursor", icon(24, 2), PictureKind::Cursor},
        {"GIF, image inside the screen, black around it",
         Gif{.screenWidth = 20, .screenHeight = 19, .imageWidth = 13, .imageHeight = 11}.build(), PictureKind::Gif},
        {"GIF, image wider than the screen, cut off",
         Gif{.screenWidth = 20, .screenHeight = 19, .imageWidth = 25, .imageHeight = 19}.build(), PictureKind::Gif},
        {"8-bit PCX", Pcx{.xmax = 19, .ymax = 18, .bytesPerLine = 20}.build(), PictureKind::Pcx8},
        {"1-bit PCX", Pcx{.version = 3, .bits = 1, .xmax = 19, .ymax = 18, .bytesPerLine = 4}.build(),
         PictureKind::Pcx1},
    };
}

TEST(BlockAverage, EveryOtherKindDrawsAsTheBlockAverageOfItsFullDrawing) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.what);
        const auto fullResult = decodePicture(c.file);
        const auto reducedResult = decodePicture(c.file, DrawSizeHint{3, 3});
        const Picture& full = support::pictureOf(fullResult);
        const Picture& reduced = support::pictureOf(reducedResult);
        ASSERT_EQ(full.kind, c.kind);
        ASSERT_EQ(full.width, 20);
        EXPECT_EQ(reduced.kind, c.kind);
        ASSERT_EQ(reduced.width, 7);
        ASSERT_EQ(reduced.height, 7);
        ByteVector want(7 * 7 * 4);
        averageBlocks(drawn(full).data(), 20 * 4, 20, 19, 4, 3, want.data());
        // Within 1: the 1-bit PCX's share of 1 bits is rounded to 255ths.
        EXPECT_LE(largestDifference(drawn(reduced), want), 1);
    }
}

TEST(BlockAverage, PicturesTooSmallToReduceAreTheirNaturalDecode) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.what);
        const auto fullResult = decodePicture(c.file);
        const auto hintedResult = decodePicture(c.file, DrawSizeHint{10, 10});  // 19 < twice 10: factor 1
        const Picture& full = support::pictureOf(fullResult);
        const Picture& hinted = support::pictureOf(hintedResult);
        EXPECT_EQ(hinted.width, full.width);
        EXPECT_EQ(hinted.height, full.height);
        EXPECT_EQ(hinted.imageWidth, full.imageWidth);
        EXPECT_EQ(hinted.imageHeight, full.imageHeight);
        EXPECT_FALSE(hinted.averaged);
        EXPECT_EQ(hinted.pixels, full.pixels);
        EXPECT_EQ(hinted.palette, full.palette);
    }
}

}  // namespace
}  // namespace pictures
