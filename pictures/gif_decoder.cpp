// GIF87a and GIF89a: the first image of the stream, as its colour indices,
// over a logical screen. Transparency, disposal, delays, comments and further
// frames are not used: the tool shows one still picture. The LZW codes are
// decoded in gif_lzw.cpp; this file reads the container around them.
//
// Choices where the format leaves room, each safe and the same every time:
// - Indices beyond the colour table in use show black; a GIF without any
//   colour table is black all over (the palette stays zero). With minimum
//   code sizes of 9 to 11 (see gif_lzw.h) literals of 256 and more are such
//   indices: they are stored as the first index past the table in use, or,
//   when the table has all 256 entries, as its first black entry (entry 0
//   when it has none, the one case where they do not show black).
// - A logical screen of 0 × 0 (or any side 0) fails: there is nothing to
//   draw at natural size. The screen is drawn at full size (flattenPicture
//   allocates it), so width × height × 4 must be within kMaxPixelBytes even
//   though only the image's indices are kept here.
// - Before the first image a 0x00 byte is skipped as padding; the trailer
//   0x3B means the stream holds no image and the load fails.
// - An image of width or height 0 inside a valid screen is an empty image:
//   the picture is the screen, black, and the image data are not read.
// - Image data that end before the end code keep what was decoded; the rest
//   of the image stays index 0, as a partly received picture would show.
// - Codes after the table holds 4096 entries keep decoding with the table
//   frozen; pixels beyond width × height are ignored.
// - Minimum code sizes outside 2..11 fail (see gif_lzw.h).
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "byte_cursor.h"
#include "decoders.h"
#include "gif_lzw.h"
#include "limits.h"

namespace pictures {
namespace {

// Every way a GIF can fail.
constexpr FailureCode kNoExtensionLabel{FailureKind::Truncated, "gif: extension label missing"};
constexpr FailureCode kUnknownExtension{FailureKind::Malformed, "gif: unknown extension label"};
constexpr FailureCode kExtensionCut{FailureKind::Truncated, "gif: extension runs past the end of the data"};
constexpr FailureCode kDescriptorCut{FailureKind::Truncated, "gif: image descriptor cut short"};
constexpr FailureCode kImageTooLarge{FailureKind::TooLarge, "gif: image too large"};
constexpr FailureCode kLocalTableCut{FailureKind::Truncated, "gif: local colour table cut short"};
constexpr FailureCode kNoImageData{FailureKind::Truncated, "gif: image data missing"};
constexpr FailureCode kCodeSize{FailureKind::Unsupported, "gif: minimum code size outside 2..11"};
constexpr FailureCode kBadFirstCode{FailureKind::Malformed, "gif: first code after a clear code is not a colour"};
constexpr FailureCode kBadChain{FailureKind::Malformed, "gif: corrupt code chain"};
constexpr FailureCode kTooShort{FailureKind::Truncated, "gif: 13 bytes or fewer"};
constexpr FailureCode kBadSignature{FailureKind::Malformed, "gif: not a GIF87a or GIF89a signature"};
constexpr FailureCode kEmptyScreen{FailureKind::Malformed, "gif: empty logical screen"};
constexpr FailureCode kScreenTooLarge{FailureKind::TooLarge, "gif: logical screen too large"};
constexpr FailureCode kGlobalTableCut{FailureKind::Truncated, "gif: global colour table does not fit"};
constexpr FailureCode kEndBeforeImage{FailureKind::Truncated, "gif: data end before any image"};
constexpr FailureCode kNoImage{FailureKind::Malformed, "gif: trailer before any image"};
constexpr FailureCode kUnknownBlock{FailureKind::Malformed, "gif: unknown block"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "gif: out of memory"};

constexpr std::size_t kHeaderSize = 13;

// The index stored for literals that do not fit 8 bits: one that shows black.
std::uint8_t wideLiteralIndex(std::size_t tableEntries, const std::array<Rgb, 256>& palette) noexcept {
    if (tableEntries < palette.size()) return static_cast<std::uint8_t>(tableEntries);
    const auto black = std::find(palette.begin(), palette.end(), Rgb{});
    return black == palette.end() ? 0 : static_cast<std::uint8_t>(black - palette.begin());
}

// A colour table of 2^(size + 1) entries of red, green, blue; entries the
// file does not give stay black.
bool readColourTable(ByteCursor& cursor, unsigned sizeBits, std::array<Rgb, 256>& palette) noexcept {
    const std::size_t entries = std::size_t{1} << (sizeBits + 1);
    std::span<const std::uint8_t> table;
    if (!cursor.take(entries * 3, table)) return false;
    palette = {};
    for (std::size_t i = 0; i < entries; ++i) palette[i] = {table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
    return true;
}

// Data sub-blocks up to and including the zero-length one (GIF89a section 15).
bool skipSubBlocks(ByteCursor& cursor) noexcept {
    for (;;) {
        std::uint8_t size = 0;
        if (!cursor.readU8(size)) return false;
        if (size == 0) return true;
        if (!cursor.skip(size)) return false;
    }
}

// Extension blocks after 0x21 (GIF89a sections 23 to 26). Only the four
// labels of GIF89a are known; any other label fails the load.
std::optional<Failure> skipExtension(ByteCursor& cursor) noexcept {
    std::uint8_t label = 0;
    if (!cursor.readU8(label)) return fail(kNoExtensionLabel);
    bool ok = false;
    switch (label) {
    case 0xF9:  // graphic control: size, flags, delay (2), transparent index, terminator
        ok = cursor.skip(6);
        break;
    case 0xFE:  // comment
        ok = skipSubBlocks(cursor);
        break;
    case 0x01:  // plain text: size byte and 12 fixed bytes
        ok = cursor.skip(13) && skipSubBlocks(cursor);
        break;
    case 0xFF:  // application: size byte and 11 fixed bytes
        ok = cursor.skip(12) && skipSubBlocks(cursor);
        break;
    default: return fail(kUnknownExtension);
    }
    if (!ok) return fail(kExtensionCut);
    return std::nullopt;
}

// Interlaced images (GIF89a appendix E) store rows 0, 8, 16, …; 4, 12, …;
// 2, 6, …; 1, 3, …. Stored row k belongs at displayRow(k). The rows are moved
// in place along the cycles of that permutation with one spare row, so an
// interlaced image needs no second image buffer.
void deinterlace(std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height) {
    std::vector<std::size_t> displayRow;
    displayRow.reserve(height);
    for (const auto& [start, step] : {std::pair<std::size_t, std::size_t>{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (std::size_t row = start; row < height; row += step) displayRow.push_back(row);

    std::vector<bool> placed(height, false);
    std::vector<std::uint8_t> carried(width), spare(width);
    for (std::size_t start = 0; start < height; ++start) {
        if (placed[start]) continue;
        // Follow the cycle: the row stored at `start` goes to displayRow[start],
        // whose stored row goes on to its own display row, and so on.
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(start * width), width, carried.begin());
        std::size_t stored = start;
        while (!placed[stored]) {
            placed[stored] = true;
            const std::size_t target = displayRow[stored];
            auto where = pixels.begin() + static_cast<std::ptrdiff_t>(target * width);
            std::copy_n(where, width, spare.begin());
            std::copy_n(carried.begin(), width, where);
            carried.swap(spare);
            stored = target;
        }
    }
}

DecodeResult decodeFirstImage(ByteCursor& cursor, Picture& picture, std::size_t tableEntries) {
    // Image descriptor (GIF89a section 20): left and top are not used, the
    // image is always drawn at the screen's top-left corner.
    std::uint16_t left = 0, top = 0, width = 0, height = 0;
    std::uint8_t flags = 0;
    if (!cursor.readU16(left) || !cursor.readU16(top) || !cursor.readU16(width) || !cursor.readU16(height) ||
        !cursor.readU8(flags))
        return fail(kDescriptorCut);
    if (width == 0 || height == 0) {
        picture.palette = {};
        return std::move(picture);
    }
    const auto bytes = checkedPixelBytes(width, height, 1);
    if (!bytes) return fail(kImageTooLarge);
    if ((flags & 0x80) != 0) {
        if (!readColourTable(cursor, flags & 7u, picture.palette)) return fail(kLocalTableCut);
        tableEntries = std::size_t{1} << ((flags & 7u) + 1);
    }

    std::uint8_t minimumCodeSize = 0;
    if (!cursor.readU8(minimumCodeSize)) return fail(kNoImageData);
    if (minimumCodeSize < kGifMinCodeSizeLow || minimumCodeSize > kGifMinCodeSizeHigh) return fail(kCodeSize);

    // Rows below the screen are never shown: a plain image keeps only the
    // rows the screen shows, and its decoding stops when they are full, so a
    // 300-megapixel image declared over a small screen costs that screen. An
    // interlaced image sends its rows out of order and is kept whole.
    const bool interlaced = (flags & 0x40) != 0;
    const std::uint16_t keptRows =
        interlaced ? height : std::min<std::uint16_t>(height, static_cast<std::uint16_t>(picture.height));
    std::span<const std::uint8_t> rest;
    cursor.take(cursor.remaining(), rest);
    picture.pixels.assign(interlaced ? *bytes : std::size_t{width} * keptRows, 0);
    const GifLzwResult lzw =
        decodeGifLzw(rest, minimumCodeSize, picture.pixels, wideLiteralIndex(tableEntries, picture.palette));
    if (lzw.status == GifLzwStatus::BadFirstCode) return fail(kBadFirstCode);
    if (lzw.status == GifLzwStatus::BadChain) return fail(kBadChain);

    picture.imageWidth = width;
    picture.imageHeight = keptRows;
    if (interlaced) deinterlace(picture.pixels, width, height);
    return std::move(picture);
}

DecodeResult decode(Bytes data) {
    // GIF89a sections 17 and 18: signature, logical screen descriptor.
    if (data.size() <= kHeaderSize) return fail(kTooShort);
    static constexpr std::array<std::uint8_t, 4> kSignature{'G', 'I', 'F', '8'};
    if (!std::equal(kSignature.begin(), kSignature.end(), data.begin()) || (data[4] != '7' && data[4] != '9') ||
        data[5] != 'a')
        return fail(kBadSignature);

    ByteCursor cursor(data, 6);
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::uint8_t flags = 0;
    cursor.readU16(screenWidth);
    cursor.readU16(screenHeight);
    cursor.readU8(flags);
    cursor.skip(2);  // background index and aspect ratio: not used
    if (screenWidth == 0 || screenHeight == 0) return fail(kEmptyScreen);
    if (!checkedPixelBytes(screenWidth, screenHeight, 4)) return fail(kScreenTooLarge);

    Picture picture;
    picture.kind = PictureKind::Gif;
    picture.width = screenWidth;
    picture.height = screenHeight;
    std::size_t tableEntries = 0;
    if ((flags & 0x80) != 0) {
        // The global table must leave at least one byte after it.
        const std::size_t entries = std::size_t{1} << ((flags & 7u) + 1);
        if (kHeaderSize + 3 * entries >= data.size()) return fail(kGlobalTableCut);
        readColourTable(cursor, flags & 7u, picture.palette);
        tableEntries = entries;
    }

    for (;;) {
        std::uint8_t block = 0;
        if (!cursor.readU8(block)) return fail(kEndBeforeImage);
        switch (block) {
        case 0x21:
            if (auto failure = skipExtension(cursor)) return std::move(*failure);
            break;
        case 0x2C: return decodeFirstImage(cursor, picture, tableEntries);
        case 0x00: break;
        case 0x3B: return fail(kNoImage);
        default: return fail(kUnknownBlock);
        }
    }
}

}  // namespace

DecodeResult decodeGif(Bytes data) noexcept {
    try {
        return decode(data);
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory);
    }
}

}  // namespace pictures
