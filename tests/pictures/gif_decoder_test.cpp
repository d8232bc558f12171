// The GIF container and its LZW stream: fixtures are built here byte by byte,
// with the codes packed exactly as a decoder reads them, plus a few files
// written by ImageMagick and Pillow compared with what those programs read.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pictures/decoders.h"
#include "support/bytes.h"
#include "support/fixtures.h"
#include "support/lzw.h"

namespace pictures {
namespace {

using support::drawnOverWhite;
using support::operator+;

const Picture& picture(const DecodeResult& result) { return support::pictureOf(result); }
using ByteVector = support::Bytes;

// 2^(sizeBits + 1) entries: entry i is {i * 10, 100, 200 - i} unless given.
ByteVector colourTable(unsigned sizeBits, std::initializer_list<Rgb> first = {}) {
    ByteVector out;
    // The entry count is 2^(sizeBits + 1): sizeBits 1 gives 4 entries (12 bytes), and sizeBits 7
    // gives 256 entries (768 bytes).
    const unsigned entries = 1u << (sizeBits + 1);
    auto given = first.begin();
    for (unsigned i = 0; i < entries; ++i) {
        // Given colours fill the first entries in order and the rest follow the pattern. So
        // colourTable(1, {kRed, kGreen}) is red, green, {20, 100, 198}, {30, 100, 197}. The
        // uint8_t casts wrap in a 256-entry table: entry 26 gets red 260 mod 256 = 4, and entry
        // 201 gets blue 255.
        const Rgb c = given != first.end()
                          ? *given++
                          : Rgb{static_cast<std::uint8_t>(i * 10), 100, static_cast<std::uint8_t>(200 - i)};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

// Signature, logical screen and (when tableBits >= 0) a global table.
ByteVector header(unsigned width, unsigned height, int tableBits = 1, std::initializer_list<Rgb> colours = {},
                  const char* signature = "GIF89a") {
    // The six signature bytes are copied as given, so a test can pass a bad one; every signature
    // used here has six characters.
    ByteVector out(signature, signature + 6);
    support::appendLe16(out, width);
    support::appendLe16(out, height);
    // Packed field: bit 0x80 says a global table follows and the low bits are its size. tableBits
    // -1 writes 0, which means no table.
    out.push_back(tableBits >= 0 ? static_cast<std::uint8_t>(0x80 | tableBits) : 0);
    // Background index and aspect ratio, both zero. These close the 13-byte screen descriptor, and
    // the table (if any) starts right after.
    out.insert(out.end(), {0, 0});
    if (tableBits >= 0) out = out + colourTable(static_cast<unsigned>(tableBits), colours);
    return out;
}

// The minimum code size byte and the packed codes.
ByteVector packCodes(const std::vector<unsigned>& codes, unsigned minimum, std::size_t blockSize = 255) {
    // Image data as a decoder meets it: the minimum code size byte, then what support::packLzw
    // makes of the codes. blockSize lets a row split the data into tiny sub-blocks.
    return ByteVector{static_cast<std::uint8_t>(minimum)} + support::packLzw(minimum, codes, blockSize);
}

ByteVector literalData(const ByteVector& indices, unsigned minimum = 2) {
    // The default minimum 2 makes clear 4 and end 5, as the Rejects rows spell out. Tests whose
    // indices reach higher pass a larger minimum.
    return packCodes(support::literalCodes(minimum, indices), minimum);
}

ByteVector imageDescriptor(unsigned left, unsigned top, unsigned width, unsigned height, std::uint8_t flags = 0) {
    // 0x2C starts an image. Then come left, top, width and height as little-endian 16-bit values,
    // and the flags byte: 0x80 adds a local table with its size in the low bits, and 0x40 marks
    // interlaced rows.
    ByteVector out{0x2C};
    for (const unsigned v : {left, top, width, height}) support::appendLe16(out, v);
    out.push_back(flags);
    return out;
}

// Graphic control block with the given transparent index.
ByteVector graphicControl(std::uint8_t transparent) { return {0x21, 0xF9, 4, 0x01, 10, 0, transparent, 0}; }

// Trailer byte. Rows that leave it off test data that simply stops.
const ByteVector kTrailer{0x3B};

// Pixel (x, y) of the picture as drawn (no alpha is involved for GIF).
Rgb drawnAt(const Picture& p, int x, int y) {
    // The picture is drawn over white, but GIF has no alpha here, so what comes back is the
    // decoded colours themselves.
    const auto image = drawnOverWhite(p);
    const auto i = static_cast<std::size_t>((y * image.width + x) * 3);
    // An out-of-range probe yields {1, 2, 3}, which no expected colour in these tests equals. A
    // picture smaller than expected then fails the comparison instead of being read past its end.
    if (i + 2 >= image.rgb.size()) return {1, 2, 3};
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

TEST(GifDecoder, ImageSitsAtTheScreenTopLeftWithBlackAround) {
    // 100 × 100 screen, one 50 × 50 image whose descriptor says left 25, top 25.
    const ByteVector gif = header(100, 100, 1, {kRed, kGreen}) + imageDescriptor(25, 25, 50, 50) +
                           literalData(ByteVector(2500, 1)) + kTrailer;
    const auto result = decodeGif(gif);
    const Picture& p = picture(result);
    EXPECT_EQ(p.kind, PictureKind::Gif);
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 100);
    EXPECT_EQ(p.imageWidth, 50);
    EXPECT_EQ(p.imageHeight, 50);
    // The descriptor's 25, 25 offset is not applied. The 50 × 50 image covers (0, 0) to (49, 49),
    // and the rest of the 100 × 100 screen is black.
    EXPECT_EQ(drawnAt(p, 0, 0), kGreen);
    EXPECT_EQ(drawnAt(p, 49, 49), kGreen);
    EXPECT_EQ(drawnAt(p, 50, 0), kBlack);
    EXPECT_EQ(drawnAt(p, 0, 50), kBlack);
    EXPECT_EQ(drawnAt(p, 99, 99), kBlack);
}

struct DecodesRow {
    const char* name;
    ByteVector gif;
    // Each probe pairs a coordinate with the colour expected there once drawn.
    std::vector<std::pair<std::pair<int, int>, Rgb>> probes;  // (x, y) → colour as drawn
};

TEST(GifDecoder, Decodes) {
    // A four-entry local table whose index 2 is blue. The global table in that row is two reds, so
    // only the local table can produce blue.
    const ByteVector table = colourTable(1, {kRed, kGreen, kBlue, {9, 9, 9}});
    // In the first row, transparent index 1 still draws as the table's green rather than white,
    // and the second frame (red, red) would put red at (0, 0) if it were drawn. In the KwKwK row,
    // codes 4, 1, 6, 5 are clear, literal 1, then code 6 while it is still the next entry to be
    // made, meaning the previous string plus its own first index (1, 1), then end: three greens.
    // With {4, 1, 1} and no end code, two pixels are green and the third stays index 0, red.
    const std::vector<DecodesRow> rows = {
        {"first frame of an animation, transparent index in its table colour",
         header(2, 1, 1, {kRed, kGreen}) + graphicControl(1) + imageDescriptor(0, 0, 2, 1) + literalData({1, 0}) +
             graphicControl(0) + imageDescriptor(0, 0, 2, 1) + literalData({0, 0}) + kTrailer,
         {{{0, 0}, kGreen}, {{1, 0}, kRed}}},
        {"every known extension skipped, 0x00 padding skipped before the image",
         header(1, 1) + ByteVector{0x21, 0xFE, 3, 'a', 'b', 'c', 0} +
             ByteVector{0x21, 0x01, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 0} +
             ByteVector{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0} +
             ByteVector{0x00, 0x00} + imageDescriptor(0, 0, 1, 1) + literalData({3}) + kTrailer,
         {{{0, 0}, {30, 100, 197}}}},
        {"local table replaces the global one",
         header(1, 1, 0, {kRed, kRed}) + imageDescriptor(0, 0, 1, 1, 0x81) + table + literalData({2}) + kTrailer,
         {{{0, 0}, kBlue}}},
        {"index beyond a two-entry table is black",
         header(2, 1, 0, {kRed, kGreen}) + imageDescriptor(0, 0, 2, 1) + literalData({3, 1}) + kTrailer,
         {{{0, 0}, kBlack}, {{1, 0}, kGreen}}},
        {"no colour table at all: black",
         header(1, 1, -1) + imageDescriptor(0, 0, 1, 1) + literalData({1}) + kTrailer,
         {{{0, 0}, kBlack}}},
        {"code defined by its own use (KwKwK) repeats the previous string",
         header(3, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 3, 1) + packCodes({4, 1, 6, 5}, 2) + kTrailer,
         {{{0, 0}, kGreen}, {{1, 0}, kGreen}, {{2, 0}, kGreen}}},
        {"data ending before the end code keep the decoded part, the rest is index 0",
         header(3, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 3, 1) + packCodes({4, 1, 1}, 2),
         {{{0, 0}, kGreen}, {{1, 0}, kGreen}, {{2, 0}, kRed}}},
        {"image data with no sub-blocks at all: index 0 everywhere",
         header(2, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 2, 1) + ByteVector{2},
         {{{1, 0}, kRed}}},
        {"pixels beyond width × height are ignored",
         header(2, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 2, 1) + literalData({1, 0, 1, 1, 1}) + kTrailer,
         {{{0, 0}, kGreen}, {{1, 0}, kRed}}},
        {"image wider than the screen is cut off",
         header(1, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 3, 1) + literalData({1, 0, 0}) + kTrailer,
         {{{0, 0}, kGreen}}},
        {"codes split across sub-blocks of one byte",
         header(3, 1, 1, {kRed, kGreen}) + imageDescriptor(0, 0, 3, 1) + packCodes({4, 1, 0, 1, 5}, 2, 1) + kTrailer,
         {{{0, 0}, kGreen}, {{1, 0}, kRed}, {{2, 0}, kGreen}}},
        {"GIF87a",
         header(1, 1, 0, {kBlue, kRed}, "GIF87a") + imageDescriptor(0, 0, 1, 1) + literalData({0}) + kTrailer,
         {{{0, 0}, kBlue}}},
    };
    // SCOPED_TRACE tags every failure inside this iteration with the row name.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = decodeGif(row.gif);
        const Picture& p = picture(result);
        for (const auto& [at, want] : row.probes) {
            const Rgb have = drawnAt(p, at.first, at.second);
            EXPECT_EQ(have, want) << "at (" << at.first << ", " << at.second << ") have " << int{have.r} << ","
                                  << int{have.g} << "," << int{have.b};
        }
    }
}

TEST(GifDecoder, InterlacedRowsComeInFourPasses) {
    // Ten one-pixel rows stored in pass order; each stored value is the row
    // it belongs to, so the decoded column must read 0, 1, …, 9.
    const ByteVector stored{0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    // Flags 0x40 mark the image interlaced. Minimum code size 4 lets literals reach index 9, and
    // tableBits 3 gives a 16-entry table.
    const ByteVector gif = header(1, 10, 3) + imageDescriptor(0, 0, 1, 10, 0x40) + literalData(stored, 4) + kTrailer;
    const auto result = decodeGif(gif);
    EXPECT_EQ(picture(result).pixels, (ByteVector{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Three columns wide, 17 rows: rows move whole.
    ByteVector wide;
    // Pass order for 17 rows: every 8th row from 0 (0, 8, 16), every 8th from 4 (4, 12), every 4th
    // from 2 (2, 6, 10, 14), then every odd row. Index 16 needs minimum code size 5.
    const ByteVector order{0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    for (const auto row : order) wide.insert(wide.end(), {row, row, row});
    const auto wideResult =
        decodeGif(header(3, 17, 4) + imageDescriptor(0, 0, 3, 17, 0x40) + literalData(wide, 5) + kTrailer);
    const auto& pixels = picture(wideResult).pixels;
    // 3 × 17 = 51 indices, one byte per pixel.
    ASSERT_EQ(pixels.size(), 51u);
    for (std::size_t y = 0; y < 17; ++y)
        for (std::size_t x = 0; x < 3; ++x) EXPECT_EQ(pixels[y * 3 + x], y) << "row " << y;
}

TEST(GifDecoder, FullCodeTableFreezesAndDecodingGoesOn) {
    // 5000 literals after one clear: the table fills at 4096 entries and the
    // codes stay 12 bits wide with no further entries.
    ByteVector indices(5000);
    // (i * 7) % 4 cycles 0, 3, 2, 1. That keeps every index inside the minimum-2 literal range
    // while varying from pixel to pixel, and 100 × 50 = 5000 fills the image exactly.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i * 7) % 4);
    const auto result = decodeGif(header(100, 50) + imageDescriptor(0, 0, 100, 50) + literalData(indices) + kTrailer);
    // All 5000 pixels must match, including those decoded after the table has filled.
    EXPECT_EQ(picture(result).pixels, indices);
}

// Minimum code sizes 9 to 11 are outside GIF89a but written by real encoders
// and read by browsers: literals beyond 8 bits show black.
TEST(GifDecoder, WideMinimumCodeSizes) {
    // Clear 2048, end 2049, first free 2050; codes start 12 bits wide. 2050
    // is made from the first two literals: 1, then the first byte of 300.
    const ByteVector codes = packCodes({2048, 1, 300, 2047, 1, 2050, 2049}, 11);
    // Both rows share the same codes: clear 2048, literals 1, 300, 2047, 1, then 2050 (1 followed
    // by the first index of 300), then end 2049. So the six pixels are 1, wide, wide, 1, 1, wide.
    const struct {
        const char* name;
        ByteVector gif;
        // The expected bytes store literals past the table as 4 with the 4-entry table and as 9
        // with the 256-entry table.
        std::uint8_t wide;  // the index literals 300 and 2047 are stored as
    } rows[] = {
        {"4-entry table: the first index past it", header(6, 1) + imageDescriptor(0, 0, 6, 1) + codes + kTrailer, 4},
        {"256 entries, entry 9 black",
         header(6, 1, 7,
                {{1, 1, 1},
                 {2, 2, 2},
                 {3, 3, 3},
                 {4, 4, 4},
                 {5, 5, 5},
                 {6, 6, 6},
                 {7, 7, 7},
                 {8, 8, 8},
                 {9, 9, 9},
                 kBlack}) +
             imageDescriptor(0, 0, 6, 1) + codes + kTrailer,
         9},
    };
    for (const auto& row : rows) {
        const auto result = decodeGif(row.gif);
        const Picture& p = picture(result);
        EXPECT_EQ(p.pixels, (ByteVector{1, row.wide, row.wide, 1, 1, row.wide})) << row.name;
        // Pixel (1, 0) holds the wide index. Past the 4-entry table it draws black, and in the
        // 256-entry table entry 9 was given as black.
        EXPECT_EQ(drawnAt(p, 1, 0), kBlack) << row.name;
    }
}

TEST(GifDecoder, RealFilesWithMinimumCodeSize11) {
    const auto folder = support::sharedPictures();
    // The test is skipped, not failed, when the shared picture folder cannot be found.
    if (folder.empty()) GTEST_SKIP() << support::kNoSharedPictures;
    for (const char* name : {"gif/pillow-issue_2811.gif", "gif/pygif-max-codes.gif"}) {
        const auto result = decodeGif(support::readFile(folder / name));
        // Only that these files decode is checked, not their pixels.
        EXPECT_TRUE(std::holds_alternative<Picture>(result)) << name;
    }
}

// Rows below the screen are never shown; a plain image keeps only the rows
// the screen shows, however tall it says it is.
TEST(GifDecoder, KeepsOnlyTheRowsTheScreenShows) {
    // The 200 ms bound fails a decoder that allocates or fills all 8000 × 30000 declared rows.
    const auto start = std::chrono::steady_clock::now();
    // 8000 × 30000 declared (240 MB of indices) over a 4 × 2 screen, one row of data.
    const auto result =
        decodeGif(header(4, 2) + imageDescriptor(0, 0, 8000, 30000) + literalData(ByteVector(8000, 1)) + kTrailer);
    const auto took = std::chrono::steady_clock::now() - start;
    const Picture& p = picture(result);
    EXPECT_EQ(p.imageWidth, 8000);
    // Height is cut to the 2-row screen even though only one row of data was given, so 8000 × 2 =
    // 16000 pixels. Pixel (3, 0) is index 1 of the default table, {10, 100, 199}.
    EXPECT_EQ(p.imageHeight, 2);
    EXPECT_EQ(p.pixels.size(), 16000u);
    EXPECT_EQ(drawnAt(p, 3, 0), (Rgb{10, 100, 199}));
    EXPECT_LT(took, std::chrono::milliseconds(200));
}

// An image of no pixels inside a valid screen is an empty picture: the screen, black.
TEST(GifDecoder, EmptyImageShowsTheBlackScreen) {
    // Zero width, zero height, or both: each case still gives the full 3 × 2 screen.
    for (const auto& [w, h] : {std::pair{0u, 0u}, std::pair{0u, 3u}, std::pair{5u, 0u}}) {
        const auto result = decodeGif(header(3, 2) + imageDescriptor(0, 0, w, h) + kTrailer);
        const Picture& p = picture(result);
        EXPECT_EQ(p.width, 3);
        EXPECT_EQ(p.height, 2);
        // 18 = 3 × 2 pixels × 3 bytes, all zero: black everywhere.
        EXPECT_TRUE(support::samePixels(drawnOverWhite(p), support::RgbImage{3, 2, ByteVector(18, 0)}))
            << w << " x " << h;
    }
}

TEST(GifDecoder, Rejects) {
    const ByteVector image = imageDescriptor(0, 0, 1, 1) + literalData({0}) + kTrailer;
    // 13 bytes of header plus a 256-entry table. Sizing to 13 + 768 leaves nothing after the
    // table, so the data ends exactly where the table does.
    ByteVector tableTooLong = header(1, 1, 7);  // 256 entries: 13 + 768 bytes
    tableTooLong.resize(13 + 768);
    struct Row {
        const char* name;
        ByteVector gif;
        FailureKind kind;
    };
    // In "local table cut short", flags 0x87 announce 256 entries (768 bytes) but only 30 bytes
    // follow. Minimum code sizes 1 and 12 are Unsupported, not Malformed.
    const std::vector<Row> rows = {
        {"13 bytes", header(1, 1, -1), FailureKind::Truncated},
        {"GIF88a signature", header(1, 1, 0, {}, "GIF88a") + image, FailureKind::Malformed},
        {"GIF89b signature", header(1, 1, 0, {}, "GIF89b") + image, FailureKind::Malformed},
        {"global table reaching the end of the data", tableTooLong, FailureKind::Truncated},
        {"extension label 0x02", header(1, 1) + ByteVector{0x21, 0x02, 0} + image, FailureKind::Malformed},
        {"block byte 0x2D", header(1, 1) + ByteVector{0x2D} + image, FailureKind::Malformed},
        {"trailer before any image", header(1, 1) + kTrailer + image, FailureKind::Malformed},
        {"data end before any image", header(1, 1) + ByteVector{0x00}, FailureKind::Truncated},
        {"comment sub-block running past the end", header(1, 1) + ByteVector{0x21, 0xFE, 9, 'a'},
         FailureKind::Truncated},
        {"graphic control cut short", header(1, 1) + ByteVector{0x21, 0xF9, 4, 0}, FailureKind::Truncated},
        {"image descriptor cut short", header(1, 1) + ByteVector{0x2C, 0, 0, 0}, FailureKind::Truncated},
        {"local table cut short", header(1, 1) + imageDescriptor(0, 0, 1, 1, 0x87) + ByteVector(30),
         FailureKind::Truncated},
        {"minimum code size missing", header(1, 1) + imageDescriptor(0, 0, 1, 1), FailureKind::Truncated},
        {"minimum code size 1", header(1, 1) + imageDescriptor(0, 0, 1, 1) + ByteVector{1, 1, 0x06, 0},
         FailureKind::Unsupported},
        {"minimum code size 12", header(1, 1) + imageDescriptor(0, 0, 1, 1) + ByteVector{12, 1, 0, 0},
         FailureKind::Unsupported},
        {"empty logical screen", header(0, 0) + image, FailureKind::Malformed},
        // Codes with minimum size 2: clear 4, end 5, first free entry 6.
        {"first code after a clear above clear + 2",
         header(2, 1) + imageDescriptor(0, 0, 2, 1) + packCodes({4, 7, 5}, 2), FailureKind::Malformed},
        {"first code after a clear is clear + 2, an entry not yet made",
         header(2, 1) + imageDescriptor(0, 0, 2, 1) + packCodes({4, 6, 5}, 2), FailureKind::Malformed},
        {"first code after a later clear above clear + 2",
         header(2, 1) + imageDescriptor(0, 0, 2, 1) + packCodes({4, 1, 4, 7, 5}, 2), FailureKind::Malformed},
        {"code beyond the next free entry", header(4, 1) + imageDescriptor(0, 0, 4, 1) + packCodes({4, 1, 7, 5}, 2),
         FailureKind::Malformed},
    };
    // ASSERT_NE stops at the first row that decodes, since the failure pointer is then null and
    // cannot be read.
    for (const auto& row : rows) {
        const auto result = decodeGif(row.gif);
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << row.name << ": decoded, want a failure";
        EXPECT_EQ(failure->kind, row.kind) << row.name << ": " << failure->reason;
        // Every refusal must carry a non-empty reason.
        EXPECT_FALSE(failure->reason.empty()) << row.name;
    }

    // One byte more than the global table needs is enough to pass that check.
    tableTooLong.push_back(0x3B);
    // The appended 0x3B is a trailer with no image before it, so decoding still fails. The reason
    // must not mention the global table, which shows the table check passed.
    const auto fits = decodeGif(tableTooLong);
    ASSERT_TRUE(std::holds_alternative<Failure>(fits));
    EXPECT_EQ(std::get<Failure>(fits).reason.find("global"), std::string::npos) << std::get<Failure>(fits).reason;
}

TEST(GifDecoder, HugeDeclaredSizesFailFastWithoutAllocating) {
    struct Row {
        const char* name;
        ByteVector gif;
    };
    const std::vector<Row> rows = {
        {"logical screen 65535 × 65535",
         header(65535, 65535) + imageDescriptor(0, 0, 1, 1) + literalData({0}) + kTrailer},
        {"image 65535 × 65535 on a small screen",
         header(10, 10) + imageDescriptor(0, 0, 65535, 65535) + literalData({0}) + kTrailer},
    };
    for (const auto& row : rows) {
        // Each row must fail as TooLarge within 100 ms. The time bound catches a decoder that
        // would allocate or fill 65535 × 65535 pixels before refusing.
        const auto started = std::chrono::steady_clock::now();
        const auto result = decodeGif(row.gif);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << row.name;
        EXPECT_EQ(std::get<Failure>(result).kind, FailureKind::TooLarge) << row.name;
        EXPECT_LT(elapsed, std::chrono::milliseconds(100)) << row.name;
    }
}

TEST(GifDecoder, MatchesWhatOtherProgramsRead) {
    // name → the PPM the writing program reads back (see tests/data/README.md).
    const std::vector<std::pair<const char*, const char*>> files = {
        {"pictures/gif/imagemagick-gradient.gif", "pictures/gif/imagemagick-gradient.ppm"},
        {"pictures/gif/imagemagick-interlaced.gif", "pictures/gif/imagemagick-interlaced.ppm"},
        {"pictures/gif/pillow-pattern.gif", "pictures/gif/pillow-pattern.ppm"},
        {"pictures/gif/imagemagick-anim-interlaced.gif", "pictures/gif/imagemagick-anim-interlaced.ppm"},
    };
    // Each fixture, drawn over white, must equal its paired PPM pixel for pixel.
    for (const auto& [file, expected] : files) {
        SCOPED_TRACE(file);
        const auto result = decodeGif(support::readFixture(file));
        EXPECT_TRUE(support::samePixels(drawnOverWhite(picture(result)), support::readPpm(expected)));
    }
}

}  // namespace
}  // namespace pictures
