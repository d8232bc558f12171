// The EXIF orientation: the reader on hand-built TIFF data, hostile ones
// included, and JPEG photos shown upright for each of the eight values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures/decoders.h"
#include "pictures/exif_orientation.h"
#include "support/fixtures.h"

namespace pictures {
namespace {

using support::readFixture;
using ByteVector = std::vector<std::uint8_t>;

const Picture& picture(const DecodeResult& result) { return support::pictureOf(result); }

// TIFF data: header, then IFD0 at `ifd` with the given entries (tag, type,
// count, value) and `next` as the offset of the following IFD.
struct Tiff {
    bool bigEndian = false;
    std::uint32_t ifd = 8;
    std::vector<std::array<std::uint32_t, 4>> entries{};
    std::uint32_t next = 0;
    std::optional<std::uint16_t> declaredEntries{};

    void put16(ByteVector& d, std::uint32_t v) const {
        const auto a = static_cast<std::uint8_t>(v), b = static_cast<std::uint8_t>(v >> 8);
        d.insert(d.end(),
                 bigEndian ? std::initializer_list<std::uint8_t>{b, a} : std::initializer_list<std::uint8_t>{a, b});
    }
    void put32(ByteVector& d, std::uint32_t v) const {
        put16(d, bigEndian ? v >> 16 : v & 0xFFFF);
        put16(d, bigEndian ? v & 0xFFFF : v >> 16);
    }
    ByteVector build() const {
        ByteVector d = bigEndian ? ByteVector{'M', 'M'} : ByteVector{'I', 'I'};
        put16(d, 42);
        put32(d, ifd);
        d.resize(std::max<std::size_t>(d.size(), std::min<std::uint32_t>(ifd, 64)), 0);
        put16(d, declaredEntries.value_or(static_cast<std::uint16_t>(entries.size())));
        for (const auto& [tag, type, count, value] : entries) {
            put16(d, tag);
            put16(d, type);
            put32(d, count);
            if (type == 3) {  // a SHORT sits in the first two bytes of the value field
                put16(d, value);
                put16(d, 0);
            } else {
                put32(d, value);
            }
        }
        put32(d, next);
        return d;
    }
};

constexpr std::uint32_t kOrientation = 0x0112, kShort = 3, kLong = 4;

Orientation read(const ByteVector& d) { return readExifOrientation(d); }

TEST(ExifOrientation, ReadsTheTagOfIfd0) {
    const std::array<std::uint32_t, 4> width{0x0100, kShort, 1, 640};
    for (std::uint32_t v = 1; v <= 8; ++v) {
        for (const bool big : {false, true}) {
            const Tiff tiff{.bigEndian = big, .entries = {width, {kOrientation, kShort, 1, v}}};
            EXPECT_EQ(read(tiff.build()), static_cast<Orientation>(v)) << v << (big ? " big-endian" : " little-endian");
        }
    }
    ByteVector withIdentifier{'E', 'x', 'i', 'f', 0, 0};
    const ByteVector six = Tiff{.entries = {{kOrientation, kShort, 1, 6}}}.build();
    withIdentifier.insert(withIdentifier.end(), six.begin(), six.end());
    EXPECT_EQ(read(withIdentifier), Orientation::Rotate90) << "after the APP1 identifier";
    EXPECT_EQ(read(Tiff{.entries = {{kOrientation, kLong, 1, 8}}}.build()), Orientation::Rotate270) << "as a LONG";
}

TEST(ExifOrientation, AnythingUnexpectedIsUpright) {
    const auto orientation = [](std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        return Tiff{.entries = {{kOrientation, type, count, value}}}.build();
    };
    ByteVector notTiff = orientation(kShort, 1, 6);
    notTiff[2] = 43;
    ByteVector cut = orientation(kShort, 1, 6);
    cut.resize(cut.size() - 8);  // inside the entry's value
    const struct {
        const char* name;
        ByteVector data;
    } rows[] = {
        {"nothing", {}},
        {"value 0", orientation(kShort, 1, 0)},
        {"value 9", orientation(kShort, 1, 9)},
        {"value 0x10006 as a LONG", orientation(kLong, 1, 0x10006)},
        {"type ASCII", orientation(2, 1, 6)},
        {"count of millions", orientation(kShort, 5'000'000, 6)},
        {"magic 43, not TIFF", notTiff},
        {"byte order XX",
         [] {
             ByteVector d = Tiff{.entries = {{kOrientation, kShort, 1, 6}}}.build();
             d[0] = d[1] = 'X';
             return d;
         }()},
        {"entry cut short", cut},
        {"IFD0 offset outside the data", Tiff{.ifd = 0xFFFFFFF0u, .entries = {{kOrientation, kShort, 1, 6}}}.build()},
        {"IFD0 of no entries", Tiff{.entries = {}}.build()},
        // 65535 entries declared, one present and it is not the orientation.
        {"entry count past the data", Tiff{.entries = {{0x0100, kShort, 1, 6}}, .declaredEntries = 0xFFFF}.build()},
        // The orientation lives in IFD0; a chain that comes back to IFD0 is never followed.
        {"circular IFD chain without the tag", Tiff{.entries = {{0x0100, kShort, 1, 6}}, .next = 8}.build()},
    };
    for (const auto& row : rows) EXPECT_EQ(read(row.data), Orientation::Upright) << row.name;
    EXPECT_EQ(read(Tiff{.entries = {{kOrientation, kShort, 1, 3}}, .next = 8}.build()), Orientation::Rotate180)
        << "circular chain after the tag";
}

// One small JPEG (32 × 16) with an APP1 segment put in after its start
// marker: each orientation shows the stored picture as viewers show it.
ByteVector withApp1(const ByteVector& jpeg, const std::vector<ByteVector>& payloads) {
    ByteVector d(jpeg.begin(), jpeg.begin() + 2);
    for (const auto& payload : payloads) {
        const std::size_t length = payload.size() + 2;
        d.insert(d.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        d.insert(d.end(), payload.begin(), payload.end());
    }
    d.insert(d.end(), jpeg.begin() + 2, jpeg.end());
    return d;
}

ByteVector exifSegment(std::uint32_t orientation) {
    ByteVector d{'E', 'x', 'i', 'f', 0, 0};
    const ByteVector tiff = Tiff{.bigEndian = true, .entries = {{kOrientation, kShort, 1, orientation}}}.build();
    d.insert(d.end(), tiff.begin(), tiff.end());
    return d;
}

TEST(ExifOrientation, JpegShownUpright) {
    const ByteVector plain = readFixture("pictures/pillow-progressive-444-32x16.jpg");
    const auto storedResult = decodeJpeg(plain);
    const Picture& stored = picture(storedResult);
    const int w = stored.width, h = stored.height;
    ASSERT_NE(w, h);
    const auto pixel = [](const Picture& p, int x, int y) {
        const auto i = static_cast<std::size_t>((y * p.width + x) * 3);
        return ByteVector(p.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                          p.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
    };
    // Which stored pixel the upright pixel (x, y) shows, for each value
    // (TIFF 6.0: where the stored 0th row and 0th column belong).
    const auto source = [&](std::uint32_t orientation, int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        case 8: return {w - 1 - y, x};
        default: return {x, y};
        }
    };
    for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const auto result = decodeJpeg(withApp1(plain, {exifSegment(orientation)}));
        const Picture& upright = picture(result);
        const bool swapped = orientation >= 5;
        ASSERT_EQ(upright.width, swapped ? h : w);
        ASSERT_EQ(upright.height, swapped ? w : h);
        for (int y = 0; y < upright.height; ++y)
            for (int x = 0; x < upright.width; ++x) {
                const auto [sx, sy] = source(orientation, x, y);
                ASSERT_EQ(pixel(upright, x, y), pixel(stored, sx, sy)) << "upright pixel " << x << ", " << y;
            }
    }
    // An XMP segment beside the EXIF one does not count; of two EXIF ones
    // the first counts, as photo viewers and EXIF tools read them.
    const ByteVector xmp{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a',
                         'd', 'o', 'b', 'e', '.', 'c', 'o', 'm', '/', 0};
    const struct {
        const char* name;
        std::vector<ByteVector> segments;
        int width;  // turned: h, as stored: w
    } rows[] = {
        {"EXIF after XMP", {xmp, exifSegment(6)}, h},
        {"two EXIF, the first turned", {exifSegment(6), exifSegment(1)}, h},
        {"two EXIF, the second turned", {exifSegment(1), exifSegment(6)}, w},
        {"two EXIF, the first with an orientation of 0", {exifSegment(0), exifSegment(6)}, w},
        {"XMP between two EXIF", {exifSegment(8), xmp, exifSegment(1)}, h},
    };
    for (const auto& row : rows)
        EXPECT_EQ(picture(decodeJpeg(withApp1(plain, row.segments))).width, row.width) << row.name;
    // The size hint is upright: twice 4 × 8 upright is 8 × 16 stored, which
    // half the stored 32 × 16 keeps; unturned, 8 × 16 would need full size.
    const auto hinted = decodeJpeg(withApp1(plain, {exifSegment(6)}), DrawSizeHint{4, 8});
    EXPECT_EQ(picture(hinted).width, 8);
    EXPECT_EQ(picture(hinted).height, 16);
}

// With the shared test data: the same landscape photo saved under each
// orientation, the stored pixels turned to match; all eight look alike
// upright (separate JPEG encodes: a mean difference of a few levels).
TEST(ExifOrientation, RealPhotosLookAlikeUpright) {
    const auto corpus = support::sharedCorpus();
    if (corpus.empty()) GTEST_SKIP() << support::kNoSharedPictures;
    const auto load = [&](int n) {
        return decodeJpeg(support::readFile(corpus / "exif" / ("exifori-Landscape_" + std::to_string(n) + ".jpg")));
    };
    const auto baseResult = load(1);
    const Picture& base = picture(baseResult);
    for (int n = 0; n <= 8; ++n) {
        const auto result = load(n);
        const Picture& p = picture(result);
        ASSERT_EQ(p.width, base.width) << n;
        ASSERT_EQ(p.height, base.height) << n;
        double sum = 0;
        for (std::size_t i = 0; i < p.pixels.size(); ++i) sum += std::abs(int{p.pixels[i]} - int{base.pixels[i]});
        EXPECT_LT(sum / static_cast<double>(p.pixels.size()), 8.0) << "Landscape_" << n;
    }
}

}  // namespace
}  // namespace pictures
