/*
 * Finds the Orientation value in EXIF data by reading the first image file directory only.
 * readExifOrientation drops an optional identifier and takes the byte order from the first two
 * bytes. It then reads the magic number, the IFD0 offset and the entry count through TiffReader,
 * which bounds-checks every read and applies that byte order. It scans the 12-byte entries that
 * fit in the data for the Orientation tag, and every failed check returns Upright.
 */
#include "exif_orientation.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pictures {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::size_t kEntrySize = 12;  // tag, type, count, value or offset

// Reads through the byte order the TIFF header names; every read is bounded.
class TiffReader {
public:
    TiffReader(std::span<const std::uint8_t> data, bool bigEndian) noexcept : data_(data), bigEndian_(bigEndian) {}

    bool u16(std::size_t at, std::uint16_t& out) const noexcept {
        // Testing at > size first keeps size - at from wrapping when an offset taken from the data
        // points past the end.
        if (at > data_.size() || data_.size() - at < 2) return false;
        out = bigEndian_ ? static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1])
                         : static_cast<std::uint16_t>(data_[at + 1] << 8 | data_[at]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& out) const noexcept {
        std::uint16_t a = 0, b = 0;
        if (!u16(at, a) || !u16(at + 2, b)) return false;
        // Built from two 16-bit halves, so the bounds check and byte order live only in u16; in
        // little-endian data the second half is the high one.
        out = bigEndian_ ? (std::uint32_t{a} << 16 | b) : (std::uint32_t{b} << 16 | a);
        return true;
    }
    std::size_t size() const noexcept { return data_.size(); }

private:
    std::span<const std::uint8_t> data_;
    bool bigEndian_;
};

}  // namespace

Orientation readExifOrientation(std::span<const std::uint8_t> exif) noexcept {
    static constexpr std::array<std::uint8_t, 6> kExifIdentifier{'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() >= kExifIdentifier.size() &&
        std::equal(kExifIdentifier.begin(), kExifIdentifier.end(), exif.begin()))
        exif = exif.subspan(kExifIdentifier.size());
    // Eight bytes hold the byte order mark, the 42 and the IFD0 offset, so exif[0] and exif[1]
    // below are in range.
    if (exif.size() < 8) return Orientation::Upright;

    // TIFF 6.0 section 2: byte order, 42, offset of IFD0 from the header.
    bool bigEndian = false;
    if (exif[0] == 'M' && exif[1] == 'M') {
        bigEndian = true;
    } else if (exif[0] != 'I' || exif[1] != 'I') {
        return Orientation::Upright;
    }
    const TiffReader tiff(exif, bigEndian);
    std::uint16_t magic = 0;
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    // The entry count at the IFD0 offset must itself lie inside the data; a failed read or a wrong
    // magic number stops here.
    if (!tiff.u16(2, magic) || magic != 42 || !tiff.u32(4, ifd) || !tiff.u16(ifd, entries)) return Orientation::Upright;

    // At most 65535 entries are declared; only those inside the data are read.
    const std::size_t first = std::size_t{ifd} + 2;
    // std::min keeps the subtraction from wrapping when first lies past the end; e.g. 100 bytes
    // with ifd = 8 give first = 10 and (100 - 10) / 12 = 7 whole entries.
    const std::size_t fitting = (tiff.size() - std::min(tiff.size(), first)) / kEntrySize;
    const std::size_t count = std::min<std::size_t>(entries, fitting);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = first + i * kEntrySize;
        std::uint16_t tag = 0, type = 0;
        std::uint32_t valueCount = 0;
        if (!tiff.u16(at, tag) || !tiff.u16(at + 2, type) || !tiff.u32(at + 4, valueCount)) break;
        // The first Orientation entry decides the result; later ones are never looked at.
        if (tag != kOrientationTag) continue;
        // One SHORT, held in the entry itself (some writers use a LONG).
        if (valueCount != 1) return Orientation::Upright;
        std::uint32_t value = 0;
        if (type == kTypeShort) {
            std::uint16_t shortValue = 0;
            // A SHORT sits in the first two bytes of the entry's four-byte value field, which
            // starts 8 bytes into the entry.
            if (!tiff.u16(at + 8, shortValue)) return Orientation::Upright;
            value = shortValue;
        } else if (type != kTypeLong || !tiff.u32(at + 8, value)) {
            return Orientation::Upright;
        }
        // Values outside 1..8 read as Upright instead of being cast to an enumerator that does not
        // exist.
        if (value < 1 || value > 8) return Orientation::Upright;
        return static_cast<Orientation>(value);
    }
    return Orientation::Upright;
}

}  // namespace pictures
