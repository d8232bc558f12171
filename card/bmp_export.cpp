/*
 * Converts a QImage into a 24-bit BMP file image by forcing it to RGB32, packing its pixels as
 * red, green, blue bytes row by row from the top, and passing that buffer to
 * pictures::encodeBmp24.
 */
#include "card/bmp_export.h"

#include <cstddef>

#include "pictures/bmp_encoder.h"

namespace card {

std::vector<std::uint8_t> encodeBmp24(const QImage& picture, std::uint32_t pixelsPerMetre) {
    // A null or empty picture gives an empty vector, never a file.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    // Alpha, if any, is dropped: the picture is taken as it stands.
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(rgb.width());
    // Three bytes per pixel with no row padding: the 400 × 280 card packs 336000 bytes.
    std::vector<std::uint8_t> packed(width * static_cast<std::size_t>(rgb.height()) * 3);
    std::uint8_t* out = packed.data();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(qRed(pixels[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(pixels[x]));
            out[2] = static_cast<std::uint8_t>(qBlue(pixels[x]));
        }
    }
    return pictures::encodeBmp24(rgb.width(), rgb.height(), packed, pixelsPerMetre);
}

}  // namespace card
