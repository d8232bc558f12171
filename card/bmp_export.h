// The card file format: a picture as an uncompressed 24-bit BMP file image.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace card {

// pictures::encodeBmp24 for a QImage, with the resolution fields 0, as the
// card is saved (336054 bytes for the 400 × 280 card). Empty for a null
// picture.
std::vector<std::uint8_t> encodeBmp24(const QImage& picture, std::uint32_t pixelsPerMetre = 0);

}  // namespace card
