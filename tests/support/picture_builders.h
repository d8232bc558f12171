// Picture files built byte by byte, one builder a format, each field a
// member with the value of a small valid file, so a test states only what
// it changes. They exist because the files decoders must refuse (sizes
// that overflow, tables past the end, giants declared in a few bytes) are
// ones no program writes: a row names its fault in the fields it sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"
#include "lzw.h"

namespace support {

// Bytes that are no constant run, for pixel data whose values do not matter.
inline Bytes pattern(std::size_t count, unsigned seed = 0) {
    Bytes d(count);
    for (std::size_t i = 0; i < count; ++i) d[i] = static_cast<std::uint8_t>(i * 37 + seed);
    return d;
}
// Colour indices that fit a 4-entry table.
inline Bytes indicesBelow4(std::size_t count) {
    Bytes d(count);
    for (std::size_t i = 0; i < count; ++i) d[i] = static_cast<std::uint8_t>(i * 7 % 4);
    return d;
}
inline std::uint32_t u32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

// BMP: 14-byte file header, 40-byte information header, table, pixels.
struct Bmp {
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::int64_t tableEntries = -1;  // -1: what the header announces
    std::int64_t pixelBytes = -1;    // -1: every row, padded
    std::int64_t offset = -1;        // -1: right after the table
    Bytes pixels{};                  // used instead of the pattern when given

    Bytes build() const {
        const std::int64_t entries =
            tableEntries >= 0 ? tableEntries : (bits <= 8 ? (coloursUsed ? coloursUsed : 1 << bits) : 0);
        const std::int64_t w = width < 0 ? -std::int64_t{width} : width;
        const std::int64_t h = height < 0 ? -std::int64_t{height} : height;
        const std::int64_t stride = (w * bits + 31) / 32 * 4;
        const Bytes rows =
            !pixels.empty() ? pixels : pattern(static_cast<std::size_t>(pixelBytes >= 0 ? pixelBytes : stride * h));
        const std::int64_t dataOffset = offset >= 0 ? offset : 54 + 4 * entries;
        Bytes d{'B', 'M'};
        appendLe32(d, u32(dataOffset + static_cast<std::int64_t>(rows.size())));
        appendLe32(d, 0);
        appendLe32(d, u32(dataOffset));
        appendLe32(d, 40);
        appendLe32(d, u32(width));
        appendLe32(d, u32(height));
        appendLe16(d, 1);
        appendLe16(d, bits);
        appendLe32(d, compression);
        appendLe32(d, u32(static_cast<std::int64_t>(rows.size())));
        appendLe32(d, 2834);
        appendLe32(d, 2834);
        appendLe32(d, coloursUsed);
        appendLe32(d, 0);
        for (std::int64_t i = 0; i < entries; ++i)
            append(d, {static_cast<std::uint8_t>(i), 0x80, static_cast<std::uint8_t>(255 - i), 0});
        // A gap before the pixels, when the offset is one a file could have.
        if (dataOffset < (1 << 20)) d.resize(std::max(d.size(), static_cast<std::size_t>(dataOffset)), 0);
        append(d, rows);
        return d;
    }
};

inline Bytes colourTable(unsigned entries) {
    Bytes t;
    for (unsigned i = 0; i < entries; ++i)
        append(t, {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i), 7});
    return t;
}

inline unsigned tableSizeBits(unsigned entries) {  // entries = 2^(bits + 1)
    unsigned bits = 0;
    while ((2u << bits) < entries) ++bits;
    return bits;
}

// GIF: header, tables, extensions, one image whose codes are packed with the
// code width a decoder will be using at each point.
struct Gif {
    std::uint16_t screenWidth = 4, screenHeight = 4;
    unsigned globalEntries = 4;  // 0: none
    std::uint16_t imageWidth = 4, imageHeight = 4;
    unsigned localEntries = 0;
    bool interlaced = false;
    std::uint8_t minimumCodeSize = 2;
    std::vector<unsigned> codes{};  // empty: literal codes of the pixel pattern
    std::optional<Bytes> imageData{};
    Bytes beforeImage{};

    Bytes build() const {
        Bytes d{'G', 'I', 'F', '8', '9', 'a'};
        appendLe16(d, screenWidth);
        appendLe16(d, screenHeight);
        d.push_back(globalEntries ? static_cast<std::uint8_t>(0x80 | tableSizeBits(globalEntries)) : 0);
        append(d, {0, 0});
        append(d, colourTable(globalEntries));
        append(d, beforeImage);
        d.push_back(0x2C);
        appendLe32(d, 0);
        appendLe16(d, imageWidth);
        appendLe16(d, imageHeight);
        std::uint8_t flags = interlaced ? 0x40 : 0;
        if (localEntries) flags = static_cast<std::uint8_t>(flags | 0x80 | tableSizeBits(localEntries));
        d.push_back(flags);
        append(d, colourTable(localEntries));
        d.push_back(minimumCodeSize);
        if (imageData) {
            append(d, *imageData);
        } else {
            const bool literal = codes.empty();
            append(d,
                   packLzw(minimumCodeSize,
                           literal ? literalCodes(minimumCodeSize, indicesBelow4(std::size_t{imageWidth} * imageHeight))
                                   : codes));
        }
        d.push_back(0x3B);
        return d;
    }
};

// Icons: a bitmap-form image (header height counts colours and mask), in a
// directory.
struct IconImage {
    std::int32_t width = 4;
    std::int32_t headerHeight = 8;
    std::uint16_t bits = 24;
    std::uint32_t coloursUsed = 0;
    std::int64_t tableEntries = -1;
    std::int64_t colourBytes = -1;
    std::int64_t maskBytes = -1;

    Bytes build() const {
        const std::int64_t entries =
            tableEntries >= 0 ? tableEntries : (bits <= 8 ? (coloursUsed ? coloursUsed : 1 << bits) : 0);
        const std::int64_t rows = std::max<std::int64_t>(headerHeight / 2, 0);
        const std::int64_t colourStride = (std::int64_t{width} * bits + 31) / 32 * 4;
        const std::int64_t maskStride = (std::int64_t{width} + 31) / 32 * 4;
        Bytes d;
        appendLe32(d, 40);
        appendLe32(d, u32(width));
        appendLe32(d, u32(headerHeight));
        appendLe16(d, 1);
        appendLe16(d, bits);
        for (int i = 0; i < 4; ++i) appendLe32(d, 0);
        appendLe32(d, coloursUsed);
        appendLe32(d, 0);
        for (std::int64_t i = 0; i < entries; ++i) append(d, {static_cast<std::uint8_t>(i), 0x40, 0x80, 0});
        append(d, pattern(static_cast<std::size_t>(colourBytes >= 0 ? colourBytes : colourStride * rows), 1));
        append(d, Bytes(static_cast<std::size_t>(maskBytes >= 0 ? maskBytes : maskStride * rows), 0x0F));
        return d;
    }
};

struct IconEntry {
    Bytes image{};
    std::uint8_t widthByte = 4;
    std::uint8_t colourCount = 0;
    std::optional<std::uint32_t> offset{};     // default: where the image is put
    std::optional<std::uint32_t> byteCount{};  // default: the image's length
};

inline Bytes iconFile(const std::vector<IconEntry>& entries, std::uint16_t type = 1,
                      std::optional<std::uint16_t> count = std::nullopt) {
    Bytes d;
    appendLe16(d, 0);
    appendLe16(d, type);
    appendLe16(d, count.value_or(static_cast<std::uint16_t>(entries.size())));
    std::uint32_t at = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const auto& e : entries) {
        append(d, {e.widthByte, e.widthByte, e.colourCount, 0});
        appendLe16(d, 1);
        appendLe16(d, 0);
        appendLe32(d, e.byteCount.value_or(static_cast<std::uint32_t>(e.image.size())));
        appendLe32(d, e.offset.value_or(at));
        at += static_cast<std::uint32_t>(e.image.size());
    }
    for (const auto& e : entries) append(d, e.image);
    return d;
}

inline Bytes icon(const IconImage& image) { return iconFile({IconEntry{.image = image.build()}}); }

// PCX: the 128-byte header, then run-length scan lines (and for 8 bits the
// 0x0C marker and a 768-byte table).
struct Pcx {
    std::uint8_t version = 5, bits = 8, planes = 1;
    std::uint16_t xmin = 0, ymin = 0, xmax = 3, ymax = 1, bytesPerLine = 4;
    std::optional<Bytes> body{};  // default: literal lines, then the table for 8 bits

    Bytes build() const {
        Bytes d{0x0A, version, 1, bits};
        appendLe16(d, xmin);
        appendLe16(d, ymin);
        appendLe16(d, xmax);
        appendLe16(d, ymax);
        d.resize(65, 0);
        d.push_back(planes);
        appendLe16(d, bytesPerLine);
        d.resize(128, 0);
        if (body) {
            append(d, *body);
        } else {
            const std::size_t lines = std::size_t{ymax} - ymin + 1;
            for (std::size_t i = 0; i < lines * bytesPerLine; ++i) d.push_back(static_cast<std::uint8_t>(i % 0xC0));
            if (bits == 8) {
                d.push_back(0x0C);
                append(d, pattern(768, 3));
            }
        }
        return d;
    }
};

inline Bytes pcx8Table() {
    Bytes t{0x0C};
    append(t, pattern(768, 3));
    return t;
}

// PNG: files come from their writers (tests/data/pictures/png/); rows patch
// them, and a patched chunk needs its checksum made right again.
inline std::uint32_t pngCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void setBe32(Bytes& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// An animated WebP with its second frame (ANMF chunk) repeated until it has
// `frames` frames; `animation` has a VP8X and an ANIM chunk and at least two
// frames, as Pillow writes them.
inline Bytes webpWithFrames(const Bytes& animation, int frames) {
    const auto chunkEnd = [&](std::size_t at) {
        const std::size_t size = readLe32(animation, at + 4);
        return at + 8 + size + (size & 1);
    };
    const std::size_t second = chunkEnd(chunkEnd(chunkEnd(12)));  // past VP8X, ANIM and the first ANMF
    const Bytes frame(animation.begin() + static_cast<std::ptrdiff_t>(second),
                      animation.begin() + static_cast<std::ptrdiff_t>(chunkEnd(second)));
    Bytes d = prefix(animation, second);
    for (int i = 1; i < frames; ++i) append(d, frame);
    setLe32(d, 4, static_cast<std::uint32_t>(d.size() - 8));
    return d;
}

// The PNG with its IHDR width and height replaced and the checksum made right.
inline Bytes pngWithSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    setBe32(png, 16, width);
    setBe32(png, 20, height);
    setBe32(png, 29, pngCrc(png.data() + 12, 17));  // over "IHDR" and its 13 bytes
    return png;
}

// The PNG with one IHDR byte replaced (24 bit depth, 25 colour type, 26
// compression method, 27 filter method, 28 interlace method) and the
// checksum made right.
inline Bytes pngWithHeaderByte(Bytes png, std::size_t at, std::uint8_t value) {
    png.at(at) = value;
    setBe32(png, 29, pngCrc(png.data() + 12, 17));
    return png;
}

// JPEG: files come from their writers (tests/data/pictures/); rows patch
// them. The segments of a well-formed file from the start marker to the end
// marker: each marker, where its 0xFF is and where the segment ends (for a
// scan, after its entropy-coded data, which ends at the first 0xFF followed
// by neither 0 nor a restart marker).
struct JpegSegment {
    std::uint8_t marker;
    std::size_t at, end;
};
inline std::vector<JpegSegment> jpegSegments(const Bytes& d) {
    std::vector<JpegSegment> found{{0xD8, 0, 2}};
    std::size_t i = 2;
    while (i + 1 < d.size() && d[i] == 0xFF && d[i + 1] != 0xD9) {
        std::size_t end = i + 2 + (i + 3 < d.size() ? std::size_t(d[i + 2] << 8 | d[i + 3]) : 0);
        if (d[i + 1] == 0xDA)
            while (end + 1 < d.size() && !(d[end] == 0xFF && d[end + 1] != 0 && (d[end + 1] & 0xF8) != 0xD0)) ++end;
        found.push_back({d[i + 1], i, end});
        i = end;
    }
    found.push_back({0xD9, i, i + 2});
    return found;
}
// A scan's first spectral index Ss (0 for a DC scan) and its components' ids.
inline std::uint8_t scanSs(const Bytes& d, const JpegSegment& sos) { return d[sos.at + 5 + 2 * d[sos.at + 4]]; }

}  // namespace support
