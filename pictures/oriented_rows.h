// Puts stored pixel rows where an EXIF orientation says they belong, so a
// picture is kept upright: a decoder that produces rows one at a time places
// each row straight into the upright buffer, and one that produces the whole
// picture at once has it turned afterwards with orientPixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "exif_orientation.h"

namespace pictures {

class OrientedRows {
public:
    // `out` holds storedWidth × storedHeight pixels of `channels` bytes, to be
    // filled upright (storedHeight × storedWidth when the sides swap).
    OrientedRows(Orientation orientation, std::size_t storedWidth, std::size_t storedHeight, std::size_t channels,
                 std::uint8_t* out) noexcept;

    std::size_t width() const noexcept { return width_; }    // upright
    std::size_t height() const noexcept { return height_; }  // upright

    // Stored row `row` (0 at the top of the stored picture), storedWidth pixels.
    void place(std::size_t row, const std::uint8_t* pixels) const noexcept;

private:
    Orientation orientation_;
    std::size_t storedWidth_, storedHeight_, channels_;
    std::size_t width_, height_;
    std::uint8_t* out_;
};

// Turns `pixels`, storedWidth × storedHeight pixels of `channels` bytes,
// upright; Upright leaves them as they are. Any other orientation needs a
// second buffer of the same size for the time of the turn (std::bad_alloc
// when there is none).
void orientPixels(std::vector<std::uint8_t>& pixels, Orientation orientation, std::size_t storedWidth,
                  std::size_t storedHeight, std::size_t channels);

}  // namespace pictures
