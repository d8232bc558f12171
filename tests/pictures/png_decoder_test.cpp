// PNG through libspng: files written by Pillow and ImageMagick decode to the
// pixels those programs read back, and broken or oversized headers fail with
// the right kind before any pixel memory is claimed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST(PngDecoder, DecodesWhatItsWritersReadBack) {
    const struct {
        const char* file;
        bool hasAlpha;
        int tolerance;  // over white: alpha blending may round the other way
    } rows[] = {
        {"pillow-rgb", false, 0},
        {"pillow-rgba", true, 1},
        {"pillow-palette-trns", true, 1},  // palette with a tRNS entry
        {"pillow-gray-alpha", true, 1},
        {"pillow-gray-1bit", false, 0},
        // 16-bit samples: the high byte here, ImageMagick rounds.
        {"im-rgb16-interlaced", false, 1},
        // eXIf orientation 6 before the image data: shown turned clockwise.
        {"pillow-exif6", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto result = decodePng(readFixture(std::string("pictures/png/") + row.file + ".png"));
        const Picture& p = picture(result);
        EXPECT_EQ(p.kind, PictureKind::Png);
        EXPECT_EQ(p.hasAlpha, row.hasAlpha);
        EXPECT_TRUE(
            samePixels(drawnOverWhite(p), readPpm(std::string("pictures/png/") + row.file + ".ppm"), row.tolerance));
    }
}

using support::pngWithSize;
using support::setBe32;

TEST(PngDecoder, Rejects) {
    const ByteVector good = readFixture("pictures/png/pillow-rgb.png");
    ByteVector badCrc = good;
    badCrc[29] ^= 0xFF;
    ByteVector longChunk = good;
    setBe32(longChunk, 33, 0x7FFFFFF0u);  // the chunk after IHDR claims 2 GB
    const struct {
        const char* name;
        ByteVector png;
        FailureKind kind;
    } rows[] = {
        {"signature only", ByteVector(good.begin(), good.begin() + 8), FailureKind::Truncated},
        {"cut inside IHDR", ByteVector(good.begin(), good.begin() + 20), FailureKind::Truncated},
        {"cut inside the image data", ByteVector(good.begin(), good.end() - 20), FailureKind::Truncated},
        {"IHDR checksum wrong", badCrc, FailureKind::Malformed},
        {"width 0", pngWithSize(good, 0, 17), FailureKind::Malformed},
        {"chunk length past the end", longChunk, FailureKind::Truncated},
        // 1.2 GB of RGB declared in a 92-byte file: refused from the header.
        {"20000 x 20000", pngWithSize(good, 20000, 20000), FailureKind::TooLarge},
        {"2^31 - 1 wide", pngWithSize(good, 0x7FFFFFFFu, 1), FailureKind::TooLarge},
    };
    for (const auto& row : rows) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = decodePng(row.png);
        const auto took = std::chrono::steady_clock::now() - start;
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << row.name << ": decoded, want a failure";
        EXPECT_EQ(failure->kind, row.kind) << row.name << ": " << failure->reason;
        EXPECT_LT(took, std::chrono::milliseconds(100)) << row.name;
    }
}

// The header's methods: compression 0, filter 0 and interlace 0 or 1 (the
// interlaced fixture above) are the only ones the format defines; any other
// is refused by name.
TEST(PngDecoder, RefusesMethodsTheFormatDoesNotDefine) {
    const ByteVector good = readFixture("pictures/png/pillow-rgb.png");
    const struct {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        const char* reason;
    } rows[] = {
        {"compression method 1", 26, 1, "compression method"},
        {"compression method 255", 26, 255, "compression method"},
        {"filter method 1", 27, 1, "filter method"},
        {"filter method 64", 27, 64, "filter method"},
        {"interlace method 2", 28, 2, "interlace method"},
    };
    for (const auto& row : rows) {
        const auto result = decodePng(support::pngWithHeaderByte(good, row.at, row.value));
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << row.name << ": decoded, want a failure";
        EXPECT_EQ(failure->kind, FailureKind::Malformed) << row.name;
        EXPECT_NE(failure->reason.find(row.reason), std::string::npos)
            << row.name << ": have \"" << failure->reason << "\", want \"" << row.reason << "\"";
    }
}

// PngSuite (when the shared test data are present): every valid file decodes
// and every file it marks broken (names starting with "x") fails, except
// xcsn0g01, whose only fault is the checksum of its last IDAT chunk: the
// decoder stops reading when the image data are complete, before that
// checksum, and shows the (intact) picture.
TEST(PngDecoder, PngSuite) {
    const auto corpus = support::sharedCorpus();
    if (corpus.empty()) GTEST_SKIP() << support::kNoSharedPictures;
    const std::filesystem::path folder = corpus / "png";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pngsuite-", 0) != 0) continue;
        const ByteVector data = support::readFile(entry.path());
        const bool broken = name[9] == 'x' && name != "pngsuite-xcsn0g01.png";
        const auto result = decodePicture(data);
        EXPECT_EQ(std::holds_alternative<Failure>(result), broken) << name;
        ++seen;
    }
    if (seen == 0) GTEST_SKIP() << "no PngSuite files";
}

}  // namespace
}  // namespace pictures
