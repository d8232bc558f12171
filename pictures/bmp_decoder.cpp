// BMP decoder: uncompressed files with 1, 4, 8, 24 or 32 bits per pixel and
// an information header of the 40-byte form (or a later form that begins with
// it). Refused on purpose:
//   - compression other than none (run-length, bit fields, embedded JPEG/PNG):
//     the tool never meets them in practice and each is a decoder of its own;
//   - 16 bits per pixel and every other depth;
//   - the 12-byte OS/2 header and any header shorter than 40 bytes, whose
//     fields do not sit where the 40-byte form puts them;
//   - a zero width or height, which leaves nothing to draw.
#include <algorithm>
#include <array>
#include <new>

#include "byte_cursor.h"
#include "decoders.h"
#include "limits.h"

namespace pictures {
namespace {

// Every way a BMP can fail.
constexpr FailureCode kHeadersCut{FailureKind::Truncated, "bmp: shorter than the 54 header bytes"};
constexpr FailureCode kNoSignature{FailureKind::Malformed, "bmp: no BM signature"};
constexpr FailureCode kShortInfoHeader{FailureKind::Unsupported, "bmp: information header shorter than 40 bytes"};
constexpr FailureCode kCompressed{FailureKind::Unsupported, "bmp: compressed BMP"};
constexpr FailureCode kBitsPerPixel{FailureKind::Unsupported, "bmp: bits per pixel not 1, 4, 8, 24 or 32"};
constexpr FailureCode kZeroSide{FailureKind::Malformed, "bmp: zero width or height"};
constexpr FailureCode kTooLarge{FailureKind::TooLarge, "bmp: picture larger than the pixel limit"};
constexpr FailureCode kTablePastOffset{FailureKind::Malformed,
                                       "bmp: headers and colour table run past the pixel-data offset"};
constexpr FailureCode kOffsetPastEnd{FailureKind::Truncated, "bmp: pixel-data offset past the end of the data"};
constexpr FailureCode kPixelsCut{FailureKind::Truncated, "bmp: pixel data cut short"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "bmp: out of memory"};

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr std::size_t kPaletteEntrySize = 4;                             // blue, green, red, reserved
constexpr std::size_t kMaxPaletteEntries = 256;                          // all an 8-bit index can reach

struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoHeaderSize = 0;
    std::int64_t width = 0;   // |stored width|
    std::int64_t height = 0;  // |stored height|
    bool topDown = false;     // stored height negative: first stored row is the top row
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

std::uint16_t u16(Bytes b, std::size_t at) noexcept {
    std::uint16_t value = 0;
    ByteCursor(b, at).readU16(value);
    return value;
}
std::uint32_t u32(Bytes b, std::size_t at) noexcept {
    std::uint32_t value = 0;
    ByteCursor(b, at).readU32(value);
    return value;
}
// Absolute value of a stored 32-bit side, widened first so −2147483648 cannot overflow.
std::int64_t side(std::uint32_t raw) noexcept {
    const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(raw));
    return value < 0 ? -value : value;
}

bool isPaletted(std::uint16_t bitsPerPixel) noexcept {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

std::optional<Failure> readHeader(Bytes bytes, BmpHeader& header) noexcept {
    if (bytes.size() < kHeadersSize) return fail(kHeadersCut);
    if (bytes[0] != 0x42 || bytes[1] != 0x4D) return fail(kNoSignature);

    // File header (14 bytes), then the information header (40 bytes).
    header.pixelOffset = u32(bytes, 10);
    header.infoHeaderSize = u32(bytes, 14);
    header.width = side(u32(bytes, 18));
    const auto storedHeight = static_cast<std::int32_t>(u32(bytes, 22));
    header.height = side(u32(bytes, 22));
    header.topDown = storedHeight < 0;
    header.bitsPerPixel = u16(bytes, 28);
    header.compression = u32(bytes, 30);
    header.coloursUsed = u32(bytes, 46);

    if (header.infoHeaderSize < kInfoHeaderSize) return fail(kShortInfoHeader);
    if (header.compression != 0) return fail(kCompressed);
    if (!isPaletted(header.bitsPerPixel) && header.bitsPerPixel != 24 && header.bitsPerPixel != 32)
        return fail(kBitsPerPixel);
    if (header.width == 0 || header.height == 0) return fail(kZeroSide);
    return std::nullopt;
}

struct Palette {
    std::array<Rgb, kMaxPaletteEntries> colours{};
    std::size_t count = 0;  // entries the file actually gives, at most 256 kept
};

// Reads the colour table that follows the information header. The table
// starts right after the information header: byte 54 for the 40-byte form,
// later for the longer forms, whose table would otherwise be read from their
// own header fields. Headers and table must end by the pixel-data offset,
// and the offset must lie within the data.
std::optional<Failure> readPalette(Bytes data, const BmpHeader& header, Palette& palette) noexcept {
    std::uint64_t entries = 0;
    if (isPaletted(header.bitsPerPixel))
        entries = header.coloursUsed != 0 ? header.coloursUsed : (std::uint64_t{1} << header.bitsPerPixel);

    const std::uint64_t tableStart = kFileHeaderSize + std::uint64_t{header.infoHeaderSize};
    const std::uint64_t consumed = tableStart + entries * kPaletteEntrySize;  // < 2^35, no overflow
    if (consumed > header.pixelOffset) return fail(kTablePastOffset);
    if (header.pixelOffset > data.size()) return fail(kOffsetPastEnd);

    // Entries beyond 256 are unreachable by any index and not read.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(entries, kMaxPaletteEntries));
    const std::uint8_t* entry = data.data() + tableStart;
    for (std::size_t i = 0; i < kept; ++i, entry += kPaletteEntrySize)
        palette.colours[i] = Rgb{entry[2], entry[1], entry[0]};
    palette.count = kept;
    return std::nullopt;
}

// One stored row into `out` (width × RGB). An index beyond the colour table
// the file actually gives shows black: the table has no colour for it, and
// black is what an absent table entry reads as everywhere else in pictures/.
void convertRow(const std::uint8_t* row, std::uint8_t* out, const BmpHeader& header, const Palette& palette) noexcept {
    const auto width = static_cast<std::size_t>(header.width);
    switch (header.bitsPerPixel) {
    case 24:
    case 32: {
        const std::size_t step = header.bitsPerPixel / 8u;
        for (std::size_t x = 0; x < width; ++x, row += step, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        break;
    }
    default: {  // 1, 4 or 8 bits: indices packed from the most significant bit
        const unsigned bits = header.bitsPerPixel;
        const unsigned perByte = 8u / bits;
        const auto mask = static_cast<unsigned>((1u << bits) - 1u);
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            const unsigned shift = 8u - bits * (1u + static_cast<unsigned>(x % perByte));
            const std::size_t index = (static_cast<unsigned>(row[x / perByte]) >> shift) & mask;
            const Rgb colour = index < palette.count ? palette.colours[index] : Rgb{};
            out[0] = colour.r;
            out[1] = colour.g;
            out[2] = colour.b;
        }
        break;
    }
    }
}

DecodeResult decode(Bytes data) {
    BmpHeader header;
    if (auto failure = readHeader(data, header)) return std::move(*failure);

    const auto pixelBytes = checkedPixelBytes(header.width, header.height, 3);
    if (!pixelBytes) return fail(kTooLarge);

    Palette palette;
    if (auto failure = readPalette(data, header, palette)) return std::move(*failure);

    // Each row is padded to a multiple of 4 bytes counted from the pixel-data
    // offset. The padding after the last row need not be there. Sides are at
    // most kMaxDimension, so none of this overflows.
    const auto width = static_cast<std::uint64_t>(header.width);
    const auto height = static_cast<std::uint64_t>(header.height);
    const std::uint64_t rowBytes = (width * header.bitsPerPixel + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    if ((height - 1) * stride + rowBytes > data.size() - header.pixelOffset) return fail(kPixelsCut);

    Picture picture;
    picture.kind = PictureKind::Bmp;
    picture.width = static_cast<std::int32_t>(header.width);
    picture.height = static_cast<std::int32_t>(header.height);
    picture.pixels.resize(*pixelBytes);

    const std::size_t outStride = static_cast<std::size_t>(width) * 3;
    const std::uint8_t* pixelData = data.data() + header.pixelOffset;
    for (std::uint64_t i = 0; i < height; ++i) {
        const std::uint64_t y = header.topDown ? i : height - 1 - i;
        convertRow(pixelData + static_cast<std::size_t>(i * stride),
                   picture.pixels.data() + static_cast<std::size_t>(y) * outStride, header, palette);
    }
    return picture;
}

}  // namespace

DecodeResult decodeBmp(Bytes data) noexcept {
    try {
        return decode(data);
    } catch (...) {  // std::bad_alloc from the pixel buffer
        return fail(kOutOfMemory);
    }
}

}  // namespace pictures
