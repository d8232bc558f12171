// The card as a file of one of the three types it is saved as. The file's
// final extension picks the type; the encoders are Qt's PNG writer and
// libjpeg's compressor, the BMP the card's own export.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace card {

enum class ImageType { Bmp, Png, Jpeg };

// ".png" gives PNG, ".jpg" and ".jpeg" JPEG (any case), every other name BMP.
ImageType imageTypeOf(const QString& path);

// Whether a card can be written under this name: its extension is one of
// the three types' (.bmp, .png, .jpg, .jpeg, any case), or it has none and
// is written as BMP. Any other extension would get bytes of another type.
bool hasCardExtension(const QString& path);

// The types a card is written as, for messages:
// "BMP (.bmp), PNG (.png) or JPEG (.jpg, .jpeg)".
QString cardTypesText();

// The extension a bare name gets under each type, without the dot.
QString defaultExtension(ImageType type);

// JPEG at this quality with full-resolution colour (4:4:4), so the card's
// small grey text keeps its edges.
inline constexpr int kJpegQuality = 95;

// The picture as an uncompressed 24-bit BMP file image (pictures::encodeBmp24
// for a QImage), with the resolution fields as given, 0 as the card is saved
// (336054 bytes for the 400 × 280 card). Empty for a null picture.
std::vector<std::uint8_t> encodeBmp24(const QImage& picture, std::uint32_t pixelsPerMetre = 0);

// The whole file image of `picture` in that type; empty for a null picture
// or when the encoder fails. The BMP is byte for byte encodeBmp24.
std::vector<std::uint8_t> encodeImage(const QImage& picture, ImageType type);

}  // namespace card
