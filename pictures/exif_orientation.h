// The one EXIF tag the tool reads: Orientation (TIFF tag 0x0112), which says
// how a camera held sideways or upside down stored its picture. Viewers turn
// the picture upright by it; so does every decoder here that finds EXIF data
// (a JPEG APP1 "Exif" segment, a PNG eXIf chunk, a WebP EXIF chunk).
//
// EXIF data are as hostile as any picture header. The reader looks at the
// first image file directory (IFD0) only, where the tag lives, so it follows
// no offset chain at all: a circular chain of IFDs costs nothing. Every offset
// and count is checked against the data before it is used, at most the
// entries that fit in the data are visited, and anything unexpected (a tag of
// the wrong type or count, a value outside 1..8, a header that is not TIFF)
// reads as Upright.
#pragma once

#include <cstdint>
#include <span>

namespace pictures {

// TIFF 6.0, tag 274: where the stored rows and columns belong on screen.
enum class Orientation : std::uint8_t {
    Upright = 1,
    MirrorLeftRight = 2,
    Rotate180 = 3,
    MirrorTopBottom = 4,
    Transpose = 5,   // mirror left-right, then turn 90° anticlockwise
    Rotate90 = 6,    // turn 90° clockwise to view
    Transverse = 7,  // mirror left-right, then turn 90° clockwise
    Rotate270 = 8,   // turn 90° anticlockwise to view
};

// Whether the picture shown upright has its width and height swapped.
constexpr bool swapsSides(Orientation o) noexcept { return static_cast<int>(o) >= 5; }

// The orientation held in EXIF data that start with the TIFF header ("II*\0"
// or "MM\0*"), optionally preceded by the "Exif\0\0" identifier that JPEG
// APP1 segments carry and some PNG and WebP writers copy along.
Orientation readExifOrientation(std::span<const std::uint8_t> exif) noexcept;

}  // namespace pictures
