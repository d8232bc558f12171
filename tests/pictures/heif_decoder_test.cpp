// HEIF, HEIC and AVIF through libheif: files written by heif-enc decode to
// the pixels heif-convert reads back (the same library, so exactly; alpha
// over white within 1), a small drawing is served by the file's thumbnail
// when that keeps twice the drawn size, and the file's own rotation and
// mirroring are applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures/decoders.h"
#include "support/fixtures.h"

namespace pictures {
namespace {

using support::drawnOverWhite;
using support::readFixture;
using support::readPpm;
using support::samePixels;
using ByteVector = std::vector<std::uint8_t>;

const Picture& picture(const DecodeResult& result) { return support::pictureOf(result); }

TEST(HeifDecoder, DecodesWhatItsWritersReadBack) {
    const struct {
        const char* file;
        bool hasAlpha;
        int tolerance;
    } rows[] = {
        {"heifenc-160x120.heic", false, 0},
        {"heifenc-alpha.heic", true, 1},
        {"heifenc-gradient.avif", false, 0},  // AV1, odd sides (23 × 17)
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string name = row.file;
        const auto result = decodeHeif(readFixture("pictures/heif/" + name));
        const Picture& p = picture(result);
        EXPECT_EQ(p.kind, PictureKind::Heif);
        EXPECT_EQ(p.hasAlpha, row.hasAlpha);
        EXPECT_TRUE(samePixels(drawnOverWhite(p), readPpm("pictures/heif/" + name.substr(0, name.rfind('.')) + ".ppm"),
                               row.tolerance));
    }
}

// heifenc-thumb40.heic: 160 × 120 with a 40 × 30 thumbnail. Whichever is
// decoded is then shrunk by the largest whole factor that keeps twice the hint.
TEST(HeifDecoder, ThumbnailServesASmallDrawing) {
    const ByteVector file = readFixture("pictures/heif/heifenc-thumb40.heic");
    const struct {
        const char* name;
        DrawSizeHint hint;
        int width, height;
    } rows[] = {
        {"no hint", {}, 160, 120},
        {"the thumbnail keeps twice 12 x 12", {12, 12}, 40, 30},  // the full picture would give 32 x 24
        {"twice 25 x 15 needs the full picture, a third of it", {25, 15}, 54, 40},
        {"the card's photo area: the full picture", {60, 65}, 160, 120},
    };
    for (const auto& row : rows) {
        const auto result = decodeHeif(file, row.hint);
        const Picture& p = picture(result);
        EXPECT_EQ(p.width, row.width) << row.name;
        EXPECT_EQ(p.height, row.height) << row.name;
    }
}

// The file's ispe box (image spatial extents) patched to the given size.
ByteVector withExtents(ByteVector heif, std::uint32_t width, std::uint32_t height) {
    const char tag[] = "ispe";
    const auto at = std::search(heif.begin(), heif.end(), tag, tag + 4);
    EXPECT_NE(at, heif.end());
    // "ispe", version and flags (4 bytes), width, height: big-endian.
    const auto base = static_cast<std::size_t>(at - heif.begin()) + 8;
    for (int i = 0; i < 4; ++i) {
        heif.at(base + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        heif.at(base + 4 + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return heif;
}

TEST(HeifDecoder, Rejects) {
    const ByteVector good = readFixture("pictures/heif/heifenc-160x120.heic");
    const struct {
        const char* name;
        ByteVector heif;
        FailureKind kind;
    } rows[] = {
        {"ftyp box only", ByteVector(good.begin(), good.begin() + 24), FailureKind::Malformed},
        {"cut in the image data", ByteVector(good.begin(), good.end() - 500), FailureKind::Truncated},
        // Within the library's limit of 32768 a side, beyond the pixel limit.
        {"30000 x 30000", withExtents(good, 30000, 30000), FailureKind::TooLarge},
        {"65535 x 65535", withExtents(good, 65535, 65535), FailureKind::TooLarge},
    };
    for (const auto& row : rows) {
        const auto result = decodeHeif(row.heif);
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << row.name << ": decoded, want a failure";
        EXPECT_EQ(failure->kind, row.kind) << row.name << ": " << failure->reason;
    }
}

// Mean absolute difference over all channels of two pictures of one size.
double meanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    return a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
}

// With the shared test data: one picture encoded again under each rotation
// and mirroring (and the inverse stored), so every file shows the same
// picture once its transforms are applied, up to the coding differences of
// separate encodes (a mean of about 3; a wrong turn gives 30 and more).
TEST(HeifDecoder, AppliesTheFilesTransforms) {
    const auto corpus = support::sharedCorpus();
    if (corpus.empty()) GTEST_SKIP() << support::kNoSharedPictures;
    const auto load = [&](const std::string& name) { return decodeHeif(support::readFile(corpus / "avif" / name)); };
    const struct {
        const char* file;
        const char* sameAs;
    } rows[] = {
        {"linku-kimono.rotate90.avif", "linku-kimono.avif"},
        {"linku-kimono.rotate270.avif", "linku-kimono.avif"},
        {"linku-kimono.mirror-horizontal.avif", "linku-kimono.avif"},
        {"linku-kimono.mirror-vertical.avif", "linku-kimono.avif"},
        {"linku-kimono.mirror-vertical.rotate270.avif", "linku-kimono.avif"},
        {"linku-kimono.mirror-vertical.rotate270.crop.avif", "linku-kimono.crop.avif"},
    };
    for (const auto& row : rows) {
        const auto have = load(row.file);
        const auto want = load(row.sameAs);
        EXPECT_LT(meanDifference(picture(have), picture(want)), 6.0) << row.file;
    }
}

}  // namespace
}  // namespace pictures
