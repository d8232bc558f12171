// Picture handles: the one way the rest of the tool gets at decoded pictures.
//
// A picture is decoded completely when it is loaded and lives in a registry
// until it is unloaded. Handles are opaque non-zero integers; 0 is never a
// valid handle and is the result of every failed load. The format is found
// from the first bytes of the data, never from a file name.
//
// Plain C++ with no toolkit: this library is fuzzed on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

using PictureHandle = std::int32_t;

enum class PictureKind : std::uint8_t { Jpeg, Bmp, Icon, Cursor, Gif, Pcx8, Pcx1, Png, Webp, Heif };

const char* kindName(PictureKind kind) noexcept;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A decoded picture. `kind` is the format the file was in, also once the
// picture is reduced for a DrawSizeHint. How `pixels` is laid out depends on
// the kind (and for Gif, Pcx8 and Pcx1 on `averaged`); rows are always stored
// top to bottom, pixels left to right, with no padding.
//   Jpeg, Bmp      width × height × 3 bytes: red, green, blue.
//   Icon, Cursor   width × height × 4 bytes: red, green, blue, alpha. Alpha is
//                  0 where the icon's mask is set (transparent) and 255 where
//                  it is clear; 32-bit icons carry their own alpha.
//   Gif            imageWidth × imageHeight colour indices of the first image;
//                  `palette` holds the colour table in use (entries beyond the
//                  table the file gives are black). width × height is the
//                  logical screen; the image sits at its top-left corner.
//                  Rows of a non-interlaced image below the screen are not
//                  kept (imageHeight is then the screen's height).
//                  When `averaged`: width × height × 3 bytes, red, green,
//                  blue, of the screen as drawn (imageWidth × imageHeight is
//                  then width × height; the palette is not used).
//   Pcx8           width × height colour indices into `palette`. When
//                  `averaged`: width × height × 3 bytes, red, green, blue.
//   Pcx1           width × height bytes, each 0 or 1. When `averaged`: each
//                  byte the share of 1 bits in its block, 0 (all 0 bits) to
//                  255 (all 1 bits): the picture is drawn in the two colours
//                  the drawing context supplies, blended by that share.
//   Png, Webp,     width × height × 4 bytes, red, green, blue, alpha (not
//   Heif           premultiplied), when `hasAlpha`; otherwise width × height
//                  × 3 bytes, red, green, blue. Heif also stands for AVIF.
// Pictures whose file records an orientation (EXIF, or HEIF's own) are held
// upright: width and height are those of the picture as it is shown.
struct Picture {
    PictureKind kind = PictureKind::Bmp;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t imageWidth = 0;   // Gif only
    std::int32_t imageHeight = 0;  // Gif only
    bool hasAlpha = false;         // Png, Webp, Heif
    bool averaged = false;         // Gif, Pcx8, Pcx1: reduced for a DrawSizeHint
    std::vector<std::uint8_t> pixels;
    std::array<Rgb, 256> palette{};
};

// How large the caller will draw a picture, when it knows (in the directions
// it is shown, upright). A JPEG is then decoded at a reduced DCT scale (1/8
// to 7/8) that still keeps at least twice this size in both directions, so a
// picture drawn at this size is still an average of source pixels; a still
// WebP is decoded by its library's averaging rescaler to the largest whole
// fraction that does the same, a picture of every other kind (PNG, HEIF,
// BMP, icon, cursor, GIF, PCX) is shrunk to that fraction by averaging
// blocks of pixels right after decoding (block_average.h; GIF, 8-bit and
// 1-bit PCX then change their layout, see Picture), and a HEIF file that
// carries a thumbnail at least twice this size (in the picture's proportions)
// yields the thumbnail instead.
// Such a Picture has the reduced size and is meant to be drawn only at the
// hinted size; a picture too small to reduce is the same as without a hint.
// 0 × 0, the default, asks for the natural size.
struct DrawSizeHint {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const DrawSizeHint&, const DrawSizeHint&) = default;
};

// Loads a picture from a complete file image held in memory. The bytes are
// read in place and not kept. A length of 0 or less gives 0 at once.
PictureHandle loadPicture(const std::uint8_t* bytes, std::int64_t length) noexcept;

// The same for a picture that will be drawn at a known size (see DrawSizeHint).
PictureHandle loadPicture(const std::uint8_t* bytes, std::int64_t length, const DrawSizeHint& hint) noexcept;

// Loads a picture from a file, to be drawn at `hint` (0 × 0, natural size,
// when none is given). The path is used as it is (UTF-8 on this platform); an
// empty path gives 0 without touching any file. Only a regular file is read:
// a folder, a device or a pipe gives 0 at once, without blocking, and so does
// a file larger than kMaxFileBytes (limits.h). Whatever its size or time
// stamps, a changed file shows its new content at the next call, decoded as
// its bytes would be.
//
// The decodes of the last file loaded are kept, one for each of up to three
// hints (the card is drawn at more than one scale), while all their pixels
// are within kMaxRememberedFileBytes; so is the file's content, while it is
// within that size too. The file is opened and examined (fstat) at every
// call. When its device, inode, size and modification and status-change
// times are those it had when it was last read, and those times were then
// more than two seconds old (on ext2/3/4, XFS, Btrfs, F2FS, tmpfs and
// overlayfs; elsewhere never), it has not changed since: a copy of the kept
// decode for the hint is registered, or the kept content is decoded, without
// reading the file. Otherwise the whole file is read; when its bytes are
// identical, byte for byte, to the kept ones, a copy of the kept decode for
// the hint is registered instead of decoding again. Any other file is
// decoded, and replaces what was kept. picture_file.cpp tells why the times
// can be trusted.
PictureHandle loadPicture(const std::string& path, const DrawSizeHint& hint) noexcept;
PictureHandle loadPicture(const std::string& path) noexcept;

inline constexpr std::uint64_t kMaxRememberedFileBytes = 64ull * 1024 * 1024;

// How many file loads decoded their file and how many reused the last
// decode, and how many read the file's bytes, since the program started.
// For tests and benchmarks.
struct FileDecodeCounts {
    std::uint64_t decoded = 0;
    std::uint64_t reused = 0;
    std::uint64_t read = 0;
};
FileDecodeCounts fileDecodeCounts() noexcept;

// Removes the handle from the registry and frees its picture; does nothing
// for 0, a stale handle or one never issued.
void unloadPicture(PictureHandle handle) noexcept;

bool isPictureLoaded(PictureHandle handle) noexcept;

// The picture behind a live handle, or nullptr. The pointer stays valid until
// the handle is unloaded.
const Picture* findPicture(PictureHandle handle) noexcept;

}  // namespace pictures
