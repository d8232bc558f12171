// WebP through libwebp: files written by cwebp and Pillow decode to the
// pixels dwebp and Pillow read back (the same library, so lossy files match
// exactly; files with alpha are compared over white, within 1 for rounding),
// an animation shows its first frame however many follow, and a picture
// drawn small is decoded at a reduced size.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pictures/decoders.h"
#include "support/fixtures.h"
#include "support/picture_builders.h"

namespace pictures {
namespace {

using support::drawnOverWhite;
using support::readFixture;
using support::readPpm;
using support::samePixels;
using ByteVector = std::vector<std::uint8_t>;

const Picture& picture(const DecodeResult& result) { return support::pictureOf(result); }

TEST(WebpDecoder, DecodesWhatItsWritersReadBack) {
    const struct {
        const char* file;
        bool hasAlpha;
        int tolerance;
    } rows[] = {
        {"cwebp-lossy", false, 0},       {"cwebp-lossless-alpha", true, 1},
        {"pillow-lossy-alpha", true, 1},  // VP8X with an ALPH chunk
        {"pillow-exif6", false, 0},       // EXIF orientation 6: 23 × 17 shown as 17 × 23
        {"pillow-animated", false, 0},    // three frames; the first fills the canvas
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto result = decodeWebp(readFixture(std::string("pictures/webp/") + row.file + ".webp"));
        const Picture& p = picture(result);
        EXPECT_EQ(p.kind, PictureKind::Webp);
        EXPECT_EQ(p.hasAlpha, row.hasAlpha);
        EXPECT_TRUE(
            samePixels(drawnOverWhite(p), readPpm(std::string("pictures/webp/") + row.file + ".ppm"), row.tolerance));
    }
}

// The animation with its second frame repeated until it has `frames` frames.
ByteVector animationOf(int frames) {
    return support::webpWithFrames(support::readFixture("pictures/webp/pillow-animated.webp"), frames);
}

TEST(WebpDecoder, ManyFramesCostOneFrame) {
    const ByteVector many = animationOf(20000);
    const auto start = std::chrono::steady_clock::now();
    const auto result = decodeWebp(many);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(samePixels(drawnOverWhite(picture(result)), readPpm("pictures/webp/pillow-animated.ppm")));
    EXPECT_LT(took, std::chrono::milliseconds(500)) << "a walk over the chunk headers, one frame decoded";
}

TEST(WebpDecoder, DrawnSmallDecodesAWholeFractionOfTheSize) {
    const ByteVector lossy = readFixture("pictures/webp/cwebp-lossy.webp");    // 23 × 17
    const ByteVector turned = readFixture("pictures/webp/pillow-exif6.webp");  // shown 17 × 23
    const struct {
        const char* name;
        const ByteVector& file;
        DrawSizeHint hint;
        int width, height;
    } rows[] = {
        {"no hint", lossy, {}, 23, 17},
        {"twice the hint needs the whole picture", lossy, {6, 5}, 23, 17},
        {"half size keeps twice 5 x 4", lossy, {5, 4}, 11, 8},
        {"a third keeps twice 3 x 2", lossy, {3, 2}, 7, 5},
        // The hint is upright; the reduction is chosen on the stored picture.
        {"turned: twice 4 x 5 fits half the stored 23 x 17", turned, {4, 5}, 8, 11},
        {"turned: 5 x 4 would not", turned, {5, 4}, 17, 23},
    };
    for (const auto& row : rows) {
        const auto result = decodeWebp(row.file, row.hint);
        const Picture& p = picture(result);
        EXPECT_EQ(p.width, row.width) << row.name;
        EXPECT_EQ(p.height, row.height) << row.name;
    }
}

TEST(WebpDecoder, Rejects) {
    const ByteVector lossy = readFixture("pictures/webp/cwebp-lossy.webp");
    ByteVector riffTooLong = lossy;
    riffTooLong[4] = static_cast<std::uint8_t>(riffTooLong[4] + 100);
    ByteVector chunkTooLong = lossy;
    chunkTooLong[17] = 0x40;  // the VP8 chunk claims 4 MB more than the file has
    // VP8X canvas 2^24 × 2^24 over the extended file's own frame.
    ByteVector giantCanvas = readFixture("pictures/webp/pillow-exif6.webp");
    for (const std::size_t at : {24u, 27u}) giantCanvas[at] = giantCanvas[at + 1] = giantCanvas[at + 2] = 0xFF;
    const ByteVector animation = animationOf(3);
    const struct {
        const char* name;
        ByteVector webp;
    } rows[] = {
        {"header only", ByteVector(lossy.begin(), lossy.begin() + 12)},
        {"cut inside the frame", ByteVector(lossy.begin(), lossy.end() - 30)},
        {"RIFF size past the end", riffTooLong},
        {"chunk length past the end", chunkTooLong},
        {"canvas 2^24 x 2^24", giantCanvas},
        {"animation cut inside its first frame", ByteVector(animation.begin(), animation.begin() + 100)},
    };
    for (const auto& row : rows) {
        const auto result = decodeWebp(row.webp);
        EXPECT_TRUE(std::holds_alternative<Failure>(result)) << row.name << ": decoded, want a failure";
    }
}

}  // namespace
}  // namespace pictures
