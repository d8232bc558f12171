// Format detection: the first bytes decide, never a file name. The tests
// run in a fixed order and the first match wins. The seven older formats are
// told by six bytes; WebP and HEIF need twelve, and shorter data never match
// them.
#include <algorithm>
#include <array>

#include "decoders.h"

namespace pictures {
namespace {

// The first twelve bytes, zero beyond the data; `length` says how many came.
struct Signature {
    std::array<std::uint8_t, 12> bytes{};
    std::size_t length = 0;
    std::uint8_t operator[](std::size_t at) const noexcept { return bytes[at]; }
    bool has(std::size_t at, const char* text, std::size_t count) const noexcept {
        if (length < at + count) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (bytes[at + i] != static_cast<std::uint8_t>(text[i])) return false;
        return true;
    }
};
constexpr std::size_t kShortestSignature = 6;

std::uint16_t word(const Signature& s, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8));
}

bool isBmp(const Signature& s) noexcept { return s[0] == 0x42 && s[1] == 0x4D; }   // "BM"
bool isJpeg(const Signature& s) noexcept { return s[0] == 0xFF && s[1] == 0xD8; }  // SOI marker
// Icon directory header: reserved 0, type 1 (icon) or 2 (cursor), image count > 0.
bool isIcon(const Signature& s) noexcept { return word(s, 0) == 0 && word(s, 2) == 1 && word(s, 4) > 0; }
bool isCursor(const Signature& s) noexcept { return word(s, 0) == 0 && word(s, 2) == 2 && word(s, 4) > 0; }
bool isGif(const Signature& s) noexcept {  // "GIF87a" or "GIF89a"
    return s[0] == 0x47 && s[1] == 0x49 && s[2] == 0x46 && s[3] == 0x38 && (s[4] == 0x37 || s[4] == 0x39) &&
           s[5] == 0x61;
}
// PCX: manufacturer 0x0A, version, encoding 1 (run-length), bits per pixel.
bool isPcx8(const Signature& s) noexcept { return s[0] == 0x0A && s[1] <= 5 && s[2] == 1 && s[3] == 8; }
bool isPcx1(const Signature& s) noexcept { return s[0] == 0x0A && s[1] == 3 && s[2] == 1 && s[3] == 1; }

// PNG: the 8-byte signature every PNG file opens with.
bool isPng(const Signature& s) noexcept { return s.has(0, "\x89PNG\r\n\x1a\n", 8); }
// WebP: a RIFF file of form type "WEBP"; bytes 4..7 are the file length.
bool isWebp(const Signature& s) noexcept { return s.has(0, "RIFF", 4) && s.has(8, "WEBP", 4); }
// HEIF family (ISO/IEC 23008-12, AVIF): an ftyp box first whose major brand
// is one of still images or image sequences coded in HEVC, AV1, AVC, VVC,
// JPEG 2000 or any codec ("mif1" and its successors, "msf1"). Whether the
// system's libheif decodes the codec is the decoder's question.
bool isHeif(const Signature& s) noexcept {
    if (!s.has(4, "ftyp", 4)) return false;
    static constexpr std::array<const char*, 20> kBrands{"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                                         "hevs", "mif1", "mif2", "mif3", "msf1", "avif", "avis",
                                                         "avci", "avcs", "vvic", "vvis", "j2ki", "j2is"};
    return std::any_of(kBrands.begin(), kBrands.end(), [&](const char* brand) { return s.has(8, brand, 4); });
}

struct FormatTest {
    bool (*matches)(const Signature&) noexcept;
    PictureKind kind;
};

constexpr std::array<FormatTest, 10> kFormatTests{{
    {isBmp, PictureKind::Bmp},
    {isJpeg, PictureKind::Jpeg},
    {isIcon, PictureKind::Icon},
    {isCursor, PictureKind::Cursor},
    {isGif, PictureKind::Gif},
    {isPcx8, PictureKind::Pcx8},
    {isPcx1, PictureKind::Pcx1},
    {isPng, PictureKind::Png},
    {isWebp, PictureKind::Webp},
    {isHeif, PictureKind::Heif},
}};

}  // namespace

std::optional<PictureKind> detectPictureFormat(Bytes data) noexcept {
    if (data.size() < kShortestSignature) return std::nullopt;
    Signature signature;
    signature.length = std::min(data.size(), signature.bytes.size());
    std::copy_n(data.begin(), signature.length, signature.bytes.begin());
    for (const FormatTest& test : kFormatTests) {
        if (test.matches(signature)) return test.kind;
    }
    return std::nullopt;
}

}  // namespace pictures
