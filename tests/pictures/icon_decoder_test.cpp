// Icons and cursors: the directory's entry choice, the bitmap form at every
// depth with its AND mask, 32-bit alpha, and the cases that must fail.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pictures/decoders.h"
#include "support/bytes.h"
#include "support/fixtures.h"

namespace pictures {
namespace {

using support::operator+;

const Picture& picture(const DecodeResult& result) { return support::pictureOf(result); }
using ByteVector = support::Bytes;

// BITMAPINFOHEADER; `storedHeight` counts colour and mask rows together.
ByteVector infoHeader(std::int32_t width, std::int32_t storedHeight, unsigned bits, std::uint32_t coloursUsed = 0,
                      std::uint32_t compression = 0, std::uint32_t headerSize = 40) {
    // Writes the 40-byte BITMAPINFOHEADER fields in order: header size, width, stored height, one
    // plane, bit count, compression, three zeroed 32-bit fields, colours used, and a zero for
    // colours important.
    ByteVector out;
    support::appendLe32(out, headerSize);
    support::appendLe32(out, static_cast<std::uint32_t>(width));
    support::appendLe32(out, static_cast<std::uint32_t>(storedHeight));
    support::appendLe16(out, 1);
    support::appendLe16(out, bits);
    support::appendLe32(out, compression);
    for (int i = 0; i < 3; ++i) support::appendLe32(out, 0);
    support::appendLe32(out, coloursUsed);
    support::appendLe32(out, 0);
    // A header size above 40 is padded with zeros, so 124 gives 84 zero bytes before the colour
    // table; a smaller size truncates the fields already written.
    out.resize(headerSize, 0);
    return out;
}

ByteVector table(const std::vector<Rgb>& colours) {
    ByteVector out;
    // Each table entry is four bytes in blue, green, red order with a zero fourth byte, so the
    // table for n colours is 4n bytes.
    for (const auto& c : colours) out.insert(out.end(), {c.b, c.g, c.r, 0});
    return out;
}

// Rows given top to bottom, stored bottom-up and padded to 4 bytes.
ByteVector rows(std::vector<ByteVector> topToBottom) {
    ByteVector out;
    for (auto it = topToBottom.rbegin(); it != topToBottom.rend(); ++it) {
        ByteVector row = *it;
        // Pads each row up to a multiple of 4 bytes: a 9-byte row becomes 12 bytes, and a 1-byte
        // row becomes 4.
        row.resize((row.size() + 3) / 4 * 4, 0);
        out = out + row;
    }
    return out;
}

// An opaque (all-clear mask) 1-bit image `width` × 1: the width tells which
// entry a directory test decoded.
ByteVector tagImage(int width) {
    // One byte per 8 pixels, rounded up: width 7 gives 1 byte and width 48 gives 6. With a stored
    // height of 2 there is one colour row of index 0 and one all-zero mask row.
    const auto rowBytes = static_cast<std::size_t>((width + 7) / 8);
    return infoHeader(width, 2, 1) + table({{0, 0, 0}, {255, 255, 255}}) + rows({ByteVector(rowBytes, 0)}) +
           rows({ByteVector(rowBytes, 0)});
}

// The width byte is written as both the entry's width and its height. The colour count goes into
// the entry's colour-count byte, which the directory test reads to pick an entry.
struct Entry {
    std::uint8_t width;
    std::uint8_t colourCount;
    ByteVector image;
};

ByteVector iconFile(const std::vector<Entry>& entries, unsigned type = 1) {
    ByteVector out;
    // The icon directory: a zero reserved word, the type (1 for icons, 2 for cursors), then the
    // entry count.
    support::appendLe16(out, 0);
    support::appendLe16(out, type);
    support::appendLe16(out, static_cast<unsigned>(entries.size()));
    // Each directory entry takes 16 bytes, so image data starts after 6 + 16n bytes: three entries
    // place the first image at offset 54. Images follow one another in entry order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    ByteVector images;
    for (const auto& e : entries) {
        // Width, height, colour count and a reserved zero, followed by one plane, a bit count of
        // 0, the image's byte count and its offset.
        out.insert(out.end(), {e.width, e.width, e.colourCount, 0});
        support::appendLe16(out, 1);
        support::appendLe16(out, 0);
        support::appendLe32(out, static_cast<std::uint32_t>(e.image.size()));
        support::appendLe32(out, offset);
        offset += static_cast<std::uint32_t>(e.image.size());
        images = images + e.image;
    }
    return out + images;
}

Rgba pixelAt(const Picture& p, int x, int y) {
    // Pixels are four bytes each and row 0 is the top row. An index past the buffer returns the
    // sentinel {1, 2, 3, 4}, so the probe fails its comparison instead of reading out of bounds.
    const auto i = static_cast<std::size_t>((y * p.width + x) * 4);
    if (i + 3 >= p.pixels.size()) return {1, 2, 3, 4};
    return {p.pixels[i], p.pixels[i + 1], p.pixels[i + 2], p.pixels[i + 3]};
}

TEST(IconDecoder, ChoosesTheFirst32PixelEntryWithSixteenColoursOrElseTheLast) {
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        int wantWidth;
    };
    // 65535 is the most a 16-bit count can hold. Every entry but the last has no image bytes, so
    // only the last can yield width 7. The 500 ms bound on each decode checks that scanning the
    // directory stays fast.
    std::vector<Entry> many(65535, Entry{16, 0, {}});
    many.back() = Entry{48, 0, tagImage(7)};
    // The decoded width comes from the bitmap header, not the directory byte. That is why the two
    // qualifying 32-wide entries carry images 31 and 33 wide, telling which one was chosen.
    const std::vector<Row> rows = {
        {"16×16/16, 32×32/16, 48×48/true colour → 32",
         {{16, 16, tagImage(16)}, {32, 16, tagImage(32)}, {48, 0, tagImage(48)}},
         32},
        {"all true colour → last", {{16, 0, tagImage(16)}, {32, 0, tagImage(32)}, {48, 0, tagImage(48)}}, 48},
        {"32 wide with 8 colours does not qualify", {{32, 8, tagImage(32)}, {16, 16, tagImage(16)}}, 16},
        {"two qualifying: the first", {{32, 16, tagImage(31)}, {32, 255, tagImage(33)}}, 31},
        {"65535 entries, none qualifying → last", many, 7},
    };
    for (const auto& row : rows) {
        const ByteVector file = iconFile(row.entries);
        const auto started = std::chrono::steady_clock::now();
        const auto result = decodeIcon(file);
        EXPECT_EQ(picture(result).width, row.wantWidth) << row.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << row.name;
    }
}

TEST(IconDecoder, DecodesEveryDepthBottomUpWithItsMask) {
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const std::vector<Rgb> palette{red, green, blue};
    struct Row {
        const char* name;
        ByteVector image;
        std::vector<std::pair<std::pair<int, int>, Rgba>> probes;
    };
    // First row: the top row holds indices 0 and 1 (red, green) and the bottom row 2 and 0. Mask
    // 0x80 clears x=0 on top and 0x40 clears x=1 below, and a masked pixel keeps its colour with
    // alpha 0. In the 4-bit row, bytes 0x10 0x50 give nibbles 1, 0, 5, so pixel 2 reads index 5,
    // past the table. In the 24-bit row, top pixel 2 is bytes 7, 8, 9, and mask 0x20 marks x=2.
    const std::vector<Row> rowsTable = {
        {"8-bit, rows bottom-up, set mask bit transparent",
         infoHeader(2, 4, 8, 3) + table(palette) + rows({{0, 1}, {2, 0}}) + rows({{0x80}, {0x40}}),
         {{{0, 0}, {255, 0, 0, 0}}, {{1, 0}, {0, 255, 0, 255}}, {{0, 1}, {0, 0, 255, 255}}, {{1, 1}, {255, 0, 0, 0}}}},
        {"4-bit nibbles high first; index past a two-entry table is black",
         infoHeader(3, 2, 4, 2) + table({red, green}) + rows({{0x10, 0x50}}) + rows({{0}}),
         {{{0, 0}, {0, 255, 0, 255}}, {{1, 0}, {255, 0, 0, 255}}, {{2, 0}, {0, 0, 0, 255}}}},
        {"1-bit, bits high first across bytes",
         infoHeader(9, 2, 1) + table({red, blue}) + rows({{0x40, 0x80}}) + rows({{0, 0}}),
         {{{0, 0}, {255, 0, 0, 255}},
          {{1, 0}, {0, 0, 255, 255}},
          {{7, 0}, {255, 0, 0, 255}},
          {{8, 0}, {0, 0, 255, 255}}}},
        {"24-bit blue-green-red, rows padded to 4 bytes",
         infoHeader(3, 4, 24) + rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}) +
             rows({{0x20}, {0}}),
         {{{0, 0}, {3, 2, 1, 255}}, {{2, 0}, {9, 8, 7, 0}}, {{1, 1}, {15, 14, 13, 255}}}},
        {"32-bit with alpha: the alpha, not the mask",
         infoHeader(2, 2, 32) + rows({{1, 2, 3, 128, 4, 5, 6, 0}}) + rows({{0xC0}}),
         {{{0, 0}, {3, 2, 1, 128}}, {{1, 0}, {6, 5, 4, 0}}}},
        {"32-bit with alpha needs no mask", infoHeader(1, 2, 32) + rows({{1, 2, 3, 255}}), {{{0, 0}, {3, 2, 1, 255}}}},
        {"32-bit with every alpha 0: the mask",
         infoHeader(2, 2, 32) + rows({{1, 2, 3, 0, 4, 5, 6, 0}}) + rows({{0x40}}),
         {{{0, 0}, {3, 2, 1, 255}}, {{1, 0}, {6, 5, 4, 0}}}},
        {"odd header height 5: two rows, the fifth not read",
         infoHeader(1, 5, 8, 3) + table(palette) + rows({{1}, {2}}) + rows({{0}, {0}}),
         {{{0, 0}, {0, 255, 0, 255}}, {{0, 1}, {0, 0, 255, 255}}}},
        {"larger header (124 bytes): the table follows it",
         infoHeader(1, 2, 8, 3, 0, 124) + table(palette) + rows({{2}}) + rows({{0}}),
         {{{0, 0}, {0, 0, 255, 255}}}},
    };
    for (const auto& row : rowsTable) {
        SCOPED_TRACE(row.name);
        // Each image is wrapped in a one-entry file whose directory width and colour count are 0.
        const auto result = decodeIcon(iconFile({{0, 0, row.image}}));
        const Picture& p = picture(result);
        EXPECT_EQ(p.kind, PictureKind::Icon);
        for (const auto& [at, want] : row.probes) {
            const Rgba have = pixelAt(p, at.first, at.second);
            EXPECT_EQ(have, want) << "at (" << at.first << ", " << at.second << ") have " << int{have.r} << ","
                                  << int{have.g} << "," << int{have.b} << "," << int{have.a};
        }
    }

    // The header's type decides icon or cursor.
    const auto cursor = decodeIcon(iconFile({{32, 0, tagImage(32)}}, 2));
    EXPECT_EQ(picture(cursor).kind, PictureKind::Cursor);
    // A stored height of 2 counts the colour row and the mask row, so the picture is one row high.
    EXPECT_EQ(picture(cursor).height, 1);
}

TEST(IconDecoder, Rejects) {
    // A 1 × 1 8-bit image with a one-entry table, one padded colour row and one padded mask row.
    const ByteVector good = infoHeader(1, 2, 8) + table({{1, 2, 3}}) + rows({{0}}) + rows({{0}});
    ByteVector badReserved = iconFile({{0, 0, good}});
    badReserved[0] = 1;
    ByteVector shortDirectory = iconFile({{0, 0, good}});
    // The directory entry starts at byte 6, so its byte count lies at 14–17 and its offset at
    // 18–21. Claiming 200 entries needs 6 + 3200 bytes, far more than the file holds.
    shortDirectory[4] = 200;  // 200 entries claimed
    ByteVector hostileOffset = iconFile({{0, 0, good}});
    for (std::size_t i = 18; i < 22; ++i) hostileOffset[i] = 0xFF;  // offset 0xFFFFFFFF
    ByteVector hostileSize = iconFile({{0, 0, good}});
    for (std::size_t i = 14; i < 18; ++i) hostileSize[i] = 0xFF;  // byte count 0xFFFFFFFF
    ByteVector smallHeader = good, hugeHeader = good;
    smallHeader[0] = 12;
    // Raising the header size's second byte adds 256, giving 40 + 256 = 296 bytes, longer than the
    // image.
    hugeHeader[1] = 0x01;  // 296 bytes
    // The PNG signature followed by an IHDR chunk's length and type.
    const ByteVector png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    struct Row {
        const char* name;
        ByteVector file;
        FailureKind kind;
    };
    // An 8-bit header with colours used 0 followed by only 100 bytes is expected to be Truncated;
    // 100 is fewer than 2^8 entries of 4 bytes. A 4 × 4 24-bit image needs four 12-byte rows, 48
    // bytes, against 40 given. A 1 × 1 24-bit image needs a 4-byte colour row and a 4-byte mask
    // row, 8 bytes, against 6. The height 131070 is twice 65535.
    const std::vector<Row> rowsTable = {
        {"5 bytes", {0, 0, 1, 0, 1}, FailureKind::Truncated},
        {"reserved word not 0", badReserved, FailureKind::Malformed},
        {"type 3", iconFile({{0, 0, good}}, 3), FailureKind::Malformed},
        {"no entries", iconFile({}), FailureKind::Malformed},
        {"directory shorter than its count", shortDirectory, FailureKind::Truncated},
        {"image offset past the end", hostileOffset, FailureKind::Truncated},
        {"image byte count past the end", hostileSize, FailureKind::Truncated},
        {"PNG-compressed image", iconFile({{0, 0, png}}), FailureKind::Unsupported},
        {"bitmap header cut short", iconFile({{0, 0, ByteVector(good.begin(), good.begin() + 20)}}),
         FailureKind::Truncated},
        {"header size 12 (the old core header)", iconFile({{0, 0, smallHeader}}), FailureKind::Malformed},
        {"header size past the image", iconFile({{0, 0, hugeHeader}}), FailureKind::Malformed},
        {"run-length compressed", iconFile({{0, 0, infoHeader(1, 2, 8, 0, 1) + good}}), FailureKind::Unsupported},
        {"16 bits per pixel", iconFile({{0, 0, infoHeader(1, 2, 16) + ByteVector(16)}}), FailureKind::Unsupported},
        {"header height 1: half is 0", iconFile({{0, 0, infoHeader(1, 1, 24) + ByteVector(16)}}),
         FailureKind::Malformed},
        {"negative height", iconFile({{0, 0, infoHeader(1, -2, 24) + ByteVector(16)}}), FailureKind::Malformed},
        {"width 0", iconFile({{0, 0, infoHeader(0, 2, 24) + ByteVector(16)}}), FailureKind::Malformed},
        {"colour table of 300 entries", iconFile({{0, 0, infoHeader(1, 2, 8, 300) + ByteVector(1300)}}),
         FailureKind::Malformed},
        {"colour table cut short", iconFile({{0, 0, infoHeader(1, 2, 8) + ByteVector(100)}}), FailureKind::Truncated},
        {"colour rows cut short", iconFile({{0, 0, infoHeader(4, 8, 24) + ByteVector(40)}}), FailureKind::Truncated},
        {"mask cut short", iconFile({{0, 0, infoHeader(1, 2, 24) + ByteVector(6)}}), FailureKind::Truncated},
        {"65535 × 65535 declared in a few bytes", iconFile({{0, 0, infoHeader(65535, 131070, 32)}}),
         FailureKind::TooLarge},
    };
    for (const auto& row : rowsTable) {
        const auto result = decodeIcon(row.file);
        // The result holds a Failure only when decoding failed. The assert stops the loop before
        // `failure` is dereferenced on a picture.
        const auto* failure = std::get_if<Failure>(&result);
        ASSERT_NE(failure, nullptr) << row.name << ": decoded, want a failure";
        EXPECT_EQ(failure->kind, row.kind) << row.name << ": " << failure->reason;
    }
}

TEST(IconDecoder, MatchesWhatOtherProgramsRead) {
    // Drawn over white; ImageMagick flattened the same files over white.
    for (const char* name : {"imagemagick-16", "imagemagick-alpha"}) {
        SCOPED_TRACE(name);
        const auto result = decodeIcon(support::readFixture(std::string("pictures/ico/") + name + ".ico"));
        // The reference images have no alpha, so the decoded picture is composited over white
        // before the pixels are compared.
        EXPECT_TRUE(support::samePixels(support::drawnOverWhite(picture(result)),
                                        support::readPpm(std::string("pictures/ico/") + name + ".ppm")));
    }
    // Pillow writes its icon entries PNG-compressed.
    const auto png = decodeIcon(support::readFixture("pictures/ico/pillow-alpha.ico"));
    // Asserted first, so `std::get` below cannot throw when a picture comes back.
    ASSERT_TRUE(std::holds_alternative<Failure>(png));
    EXPECT_EQ(std::get<Failure>(png).kind, FailureKind::Unsupported);
}

}  // namespace
}  // namespace pictures
