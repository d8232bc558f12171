// Progressive JPEGs drawn at 1/8 are decoded from their DC scans only: the
// pixels must be those of the whole file decoded at 1/8, byte for byte, and
// any file not of the expected shape must load or fail exactly as the whole
// file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictures/decoders.h"
#include "pictures/jpeg_dc_scans.h"
#include "support/fixtures.h"
#include "support/picture_builders.h"

namespace {

using namespace support;
using pictures::DecodeResult;
using pictures::DrawSizeHint;
using pictures::Picture;

// The fixtures are 96 × 64: a hint of at most 4 × 4 picks 1/8 (12 × 8),
// turned or not.
constexpr DrawSizeHint kEighth{4, 4};
constexpr int kMaxScans = 64;  // the decoder's own limit on progressive scans
constexpr std::uint32_t kAllComponents = 0xF;

std::string describe(const DecodeResult& result) {
    if (const auto* p = std::get_if<Picture>(&result))
        return std::to_string(p->width) + "x" + std::to_string(p->height);
    return "failure: " + std::get<pictures::Failure>(result).reason;
}

// decodeJpeg at `hint` gives what the whole file gives: the same failure or
// the same pixels.
testing::AssertionResult drawsAsTheWholeFile(const Bytes& data, DrawSizeHint hint = kEighth) {
    const DecodeResult have = pictures::decodeJpeg(data, hint);
    const DecodeResult want = pictures::decodeJpegWholeFile(data, hint);
    const auto* a = std::get_if<Picture>(&have);
    const auto* b = std::get_if<Picture>(&want);
    if (a == nullptr && b == nullptr) return testing::AssertionSuccess();
    if (a == nullptr || b == nullptr)
        return testing::AssertionFailure() << "have " << describe(have) << ", want " << describe(want);
    return samePixels({a->width, a->height, a->pixels}, {b->width, b->height, b->pixels});
}

Bytes progressive(const std::string& name) { return readFixture("pictures/progressive/" + name); }

// The scans of a stream: their first spectral index and first component id.
std::vector<std::pair<int, int>> scansOf(const Bytes& d) {
    std::vector<std::pair<int, int>> scans;
    for (const JpegSegment& s : jpegSegments(d))
        if (s.marker == 0xDA) scans.emplace_back(scanSs(d, s), d[s.at + 5]);
    return scans;
}

// The segments named `marker`, in order.
std::vector<JpegSegment> segmentsNamed(const Bytes& d, std::uint8_t marker) {
    std::vector<JpegSegment> found;
    for (const JpegSegment& s : jpegSegments(d))
        if (s.marker == marker) found.push_back(s);
    return found;
}

Bytes without(const Bytes& d, const JpegSegment& s) {
    Bytes out = prefix(d, s.at);
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(s.end), d.end());
    return out;
}
Bytes inserted(const Bytes& d, std::size_t at, const Bytes& more) {
    Bytes out = prefix(d, at);
    append(out, more);
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(at), d.end());
    return out;
}

// Every encoder's layout: which components are cut decides whether a
// subsampled file keeps its colours (4:2:0 colour is decoded at 2 × 2 a
// block from some of its AC coefficients, 4:2:2 and 4:4:4 colour at one
// pixel a block).
TEST(EighthScaleProgressiveJpeg, DrawsTheWholeFilesPixels) {
    const struct {
        const char* file;
        int width, height;
    } cases[] = {
        {"cjpeg-420.jpg", 12, 8},         // cjpeg -progressive
        {"cjpeg-444.jpg", 12, 8},         // no subsampling
        {"cjpeg-gray.jpg", 12, 8},        // one component
        {"cjpeg-restart.jpg", 12, 8},     // a restart marker after every MCU, DC scans included
        {"cjpeg-scans.jpg", 12, 8},       // non-interleaved DC scans, DC refinement
        {"im-420.jpg", 12, 8},            // ImageMagick -interlace Plane
        {"im-444.jpg", 12, 8},            //
        {"pillow-422-exif6.jpg", 8, 12},  // Pillow, optimised tables, 4:2:2, EXIF turns it upright
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = progressive(c.file);
        ASSERT_FALSE(pictures::jpegDcScans(file, kAllComponents, kMaxScans).empty()) << "not cut";
        const DecodeResult result = pictures::decodeJpeg(file, kEighth);
        const Picture& picture = pictureOf(result);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(drawsAsTheWholeFile(file));
    }
}

// What the cut stream holds: the tables and frame as they were, every DC
// scan, the AC scans of the components not cut, in their order.
TEST(EighthScaleProgressiveJpeg, CutsOnlyTheAcScansOfTheNamedComponents) {
    const Bytes file = progressive("cjpeg-scans.jpg");
    const Bytes cut = pictures::jpegDcScans(file, 0b001, kMaxScans);  // brightness only
    ASSERT_FALSE(cut.empty());
    std::vector<std::pair<int, int>> want;
    for (const auto& scan : scansOf(file))
        if (scan.first == 0 || scan.second != 1) want.push_back(scan);
    EXPECT_EQ(scansOf(cut), want);
    EXPECT_LT(want.size(), scansOf(file).size());
    const std::size_t firstScan = segmentsNamed(file, 0xDA).front().at;
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(firstScan), cut.begin()));
    EXPECT_EQ(cut[cut.size() - 2], 0xFF);
    EXPECT_EQ(cut.back(), 0xD9);
}

// Streams the walk still takes: what libjpeg skips between scans is kept.
TEST(EighthScaleProgressiveJpeg, KeepsFillBytesAndSegmentsBetweenScans) {
    const Bytes file = progressive("cjpeg-444.jpg");
    const std::size_t between = segmentsNamed(file, 0xDA)[1].at;
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"fill bytes before a marker", inserted(file, between, {0xFF, 0xFF, 0xFF})},
        {"a comment between scans", inserted(file, between, {0xFF, 0xFE, 0, 4, 'h', 'i'})},
        {"a DNL segment between scans", inserted(file, between, {0xFF, 0xDC, 0, 4, 0, 64})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(pictures::jpegDcScans(c.data, kAllComponents, kMaxScans).empty());
        EXPECT_TRUE(drawsAsTheWholeFile(c.data));
    }
}

// Files not of the expected shape are decoded whole: the walk gives nothing
// and the picture (or the failure) is the whole file's.
TEST(EighthScaleProgressiveJpeg, DecodesOtherShapesWhole) {
    const Bytes scans = progressive("cjpeg-scans.jpg");
    const Bytes colour = progressive("cjpeg-420.jpg");
    const auto sos = segmentsNamed(scans, 0xDA);
    const auto colourSos = segmentsNamed(colour, 0xDA);
    ASSERT_EQ(colour[colourSos[0].at + 4], 3) << "the first scan is an interleaved DC scan";

    auto patched = [](Bytes d, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
        return d;
    };
    // The last scan (brightness AC refinement to Al = 0) left out: the
    // library smooths the whole file's blocks.
    Bytes incomplete = prefix(scans, sos.back().at);
    append(incomplete, {0xFF, 0xD9});
    // The first AC scan's Huffman table (the DHT just before it) made no
    // prefix code: two codes of length 1. The library refuses it as the scan starts.
    JpegSegment acTable{};
    for (const JpegSegment& s : jpegSegments(scans)) {
        if (s.marker == 0xC4) acTable = s;
        if (s.marker == 0xDA && scanSs(scans, s) != 0) break;
    }
    Bytes brokenTable = scans;
    ASSERT_EQ(brokenTable[acTable.at + 1], 0xC4);
    ASSERT_EQ(brokenTable[acTable.at + 4] >> 4, 1) << "an AC table";
    brokenTable[acTable.at + 5] = 2;
    // More scans than the decoder allows: the last scan repeated.
    Bytes endless = prefix(scans, sos.back().end);
    for (int i = 0; i < kMaxScans; ++i)
        endless.insert(endless.end(), scans.begin() + static_cast<std::ptrdiff_t>(sos.back().at),
                       scans.begin() + static_cast<std::ptrdiff_t>(sos.back().end));
    append(endless, {0xFF, 0xD9});
    const std::uint8_t firstId = colour[colourSos[0].at + 5];

    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"baseline", readFixture("pictures/cjpeg-baseline-160x120.jpg")},
        {"arithmetic coding (SOF10)", patched(colour, segmentsNamed(colour, 0xC2)[0].at, {0xFF, 0xCA})},
        {"no end marker", prefix(scans, scans.size() - 2)},
        {"cut in the last scan", prefix(scans, sos.back().at + 20)},
        {"segment length past the end", patched(scans, sos[5].end, {0xFF, 0xFE, 0xFF, 0xFF})},
        {"a component named twice", patched(colour, colourSos[0].at + 7, {firstId})},
        {"a component the frame lacks", patched(colour, colourSos[0].at + 5, {9})},
        {"AC scans before the component's first DC scan", without(scans, sos[0])},
        {"AC coefficients left incomplete", incomplete},
        {"an AC table that is no prefix code", brokenTable},
        {"more scans than the decoder allows", endless},
        {"a reserved marker between scans", inserted(scans, sos[4].at, {0xFF, 0x02})},
        {"no AC scan",
         [&] {
             Bytes d = prefix(colour, colourSos[0].end);
             append(d, {0xFF, 0xD9});
             return d;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(pictures::jpegDcScans(c.data, kAllComponents, kMaxScans).empty());
        EXPECT_TRUE(drawsAsTheWholeFile(c.data));
    }
    // The incomplete file does load, smoothed: a stream cut from it would not
    // match (the case that makes the walk ask for complete coefficients).
    pictureOf(pictures::decodeJpeg(incomplete, kEighth), "incomplete");
}

// Real-world JPEGs from other projects' test suites, every one at 1/8: each
// loads or fails as its whole file does.
TEST(EighthScaleProgressiveJpegRealWorld, DrawsTheWholeFilesPixels) {
    std::vector<std::filesystem::path> folders;
    if (const auto pictures = sharedPictures(); !pictures.empty()) folders.push_back(pictures / "jpeg");
    if (const auto corpus = sharedCorpus(); !corpus.empty()) folders.push_back(corpus);
    if (folders.empty()) GTEST_SKIP() << kNoSharedPictures;
    int cut = 0;
    for (const auto& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".jpg" && extension != ".jpeg")) continue;
            SCOPED_TRACE(entry.path().string());
            const Bytes file = readFile(entry.path());
            if (!pictures::jpegDcScans(file, kAllComponents, kMaxScans).empty()) ++cut;
            EXPECT_TRUE(drawsAsTheWholeFile(file, {1, 1}));
        }
    }
    EXPECT_GT(cut, 0) << "no progressive file among them";
}

}  // namespace
