// Fixture files and what decoders make of them: every committed fixture is
// read from tests/data/ by its path below that folder; the real-world
// pictures of other projects are read from the shared test data beside the
// checkout, which may be absent. Reference images are binary PPM/PGM files
// written by the program that made or read the fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "bytes.h"
#include "pictures/decode_result.h"
#include "pictures/flatten.h"

namespace support {

// `relative` is a path below tests/data/, such as "pictures/gif/pillow-pattern.gif".
inline std::string fixturePath(const std::string& relative) { return std::string(TESS_TEST_DATA) + "/" + relative; }

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path.string();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Bytes readFixture(const std::string& relative) { return readFile(fixturePath(relative)); }

// The folder of real-world pictures from other projects' test suites, or an
// empty path when the shared test data is not beside this checkout. Tests
// that read it skip themselves without it:
//   const auto folder = support::sharedPictures();
//   if (folder.empty()) GTEST_SKIP() << support::kNoSharedPictures;
inline std::filesystem::path sharedPictures() {
    const std::filesystem::path folder(TESS_SHARED_PICTURES);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}
inline constexpr const char* kNoSharedPictures = "no shared real-world pictures beside this checkout";

// The same for the real-world PNG, WebP, HEIF/AVIF and EXIF-oriented files,
// one folder per family (png/, webp/, heif/, avif/, exif/).
inline std::filesystem::path sharedCorpus() {
    const std::filesystem::path folder(TESS_SHARED_CORPUS);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

// The same for the real photos of people, from head-and-shoulders portraits
// to group photos (the face finder's tests; SOURCES.tsv names their origins).
inline std::filesystem::path sharedFaces() {
    const std::filesystem::path folder(TESS_SHARED_FACES);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

// width × height RGB, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// Binary PPM (P6) or PGM (P5, grey widened to RGB) with maxval 255 and no
// comments; `name` says in failures which file it was.
inline RgbImage parsePpm(const Bytes& bytes, const std::string& name) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int maxval = 0;
    RgbImage image;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();  // the single whitespace byte before the samples
    EXPECT_TRUE((magic == "P6" || magic == "P5") && maxval == 255) << name;
    const auto start = static_cast<std::size_t>(in.tellg());
    const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::size_t channels = magic == "P6" ? 3 : 1;
    EXPECT_EQ(bytes.size(), start + count * channels) << name;
    if (bytes.size() != start + count * channels) return image;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < 3; ++c) image.rgb.push_back(bytes[start + i * channels + (channels == 3 ? c : 0)]);
    return image;
}

inline RgbImage readPpm(const std::string& relative) { return parsePpm(readFixture(relative), relative); }

// The decoded picture, or a test failure naming the failure and an empty picture.
inline const pictures::Picture& pictureOf(const pictures::DecodeResult& result, const std::string& what = "decode") {
    static const pictures::Picture empty;
    if (const auto* failure = std::get_if<pictures::Failure>(&result)) {
        ADD_FAILURE() << what << ": have failure " << static_cast<int>(failure->kind) << " (" << failure->reason
                      << "), want a picture";
        return empty;
    }
    return std::get<pictures::Picture>(result);
}

// 0xRRGGBB of an RGB (Bmp or Jpeg) picture's pixel.
inline std::uint32_t rgbAt(const pictures::Picture& picture, int x, int y) {
    const auto at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 3;
    return (std::uint32_t{picture.pixels[at]} << 16) | (std::uint32_t{picture.pixels[at + 1]} << 8) |
           picture.pixels[at + 2];
}

// The picture as drawn at natural size over white, the way picture-decode
// writes it: alpha blends over white, 1-bit PCX shows 0 black and 1 white.
inline RgbImage drawnOverWhite(const pictures::Picture& picture) {
    const auto rgba = pictures::flattenPicture(picture, pictures::Rgb{0, 0, 0}, pictures::Rgb{255, 255, 255});
    RgbImage image{picture.width, picture.height, {}};
    for (const auto& p : rgba)
        for (const std::uint8_t c : {p.r, p.g, p.b})
            image.rgb.push_back(static_cast<std::uint8_t>((c * p.a + 255 * (255 - p.a) + 127) / 255));
    return image;
}

// Largest per-sample difference; -1 when the sizes differ.
inline int maxDifference(const RgbImage& have, const RgbImage& want) {
    if (have.width != want.width || have.height != want.height || have.rgb.size() != want.rgb.size()) return -1;
    int worst = 0;
    for (std::size_t i = 0; i < want.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int{have.rgb[i]} - int{want.rgb[i]}));
    return worst;
}
inline int maxDifference(const pictures::Picture& have, const RgbImage& want) {
    return maxDifference(RgbImage{have.width, have.height, have.pixels}, want);
}

// Equal sizes and samples within `tolerance` (0: identical), or the first
// pixel that differs by more.
inline ::testing::AssertionResult samePixels(const RgbImage& have, const RgbImage& want, int tolerance = 0) {
    if (have.width != want.width || have.height != want.height)
        return ::testing::AssertionFailure()
               << "have " << have.width << "x" << have.height << ", want " << want.width << "x" << want.height;
    for (std::size_t i = 0; i < want.rgb.size() && i < have.rgb.size(); ++i)
        if (std::abs(int{have.rgb[i]} - int{want.rgb[i]}) > tolerance) {
            const std::size_t pixel = i / 3;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % static_cast<std::size_t>(want.width) << ", "
                   << pixel / static_cast<std::size_t>(want.width) << ") channel " << i % 3 << ": have "
                   << int{have.rgb[i]} << ", want " << int{want.rgb[i]};
        }
    return ::testing::AssertionSuccess();
}

}  // namespace support
