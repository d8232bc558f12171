#include "card/card_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h expects FILE and size_t declared
#include <cstdlib>

#include <jpeglib.h>

#include "pictures/bmp_encoder.h"

namespace card {
namespace {

std::vector<std::uint8_t> encodePng(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) return {};
    return std::vector<std::uint8_t>(png.begin(), png.end());
}

// The JPEG goes straight through libjpeg: Qt's JPEG writer takes a quality
// but always halves the colour resolution both ways (4:2:0), which blurs the
// card's thin coloured strokes.
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back into compress() instead.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }

// Only plain C data lives across the jump: the scan lines are the picture's
// own, the output buffer is libjpeg's (malloc'd) and freed here either way.
bool compress(const QImage& rgb, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    if (setjmp(error.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::vector<std::uint8_t> encodeJpeg(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = compress(rgb, &out, &size);
    std::vector<std::uint8_t> bytes;
    if (ok && out != nullptr) bytes.assign(out, out + size);
    std::free(out);
    return bytes;
}

}  // namespace

ImageType imageTypeOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("png")) return ImageType::Png;
    if (extension == QStringLiteral("jpg") || extension == QStringLiteral("jpeg")) return ImageType::Jpeg;
    return ImageType::Bmp;
}

bool hasCardExtension(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension.isEmpty() || extension == QStringLiteral("bmp") || imageTypeOf(path) != ImageType::Bmp;
}

QString cardTypesText() { return QStringLiteral("BMP (.bmp), PNG (.png) or JPEG (.jpg, .jpeg)"); }

QString defaultExtension(ImageType type) {
    switch (type) {
    case ImageType::Png: return QStringLiteral("png");
    case ImageType::Jpeg: return QStringLiteral("jpg");
    case ImageType::Bmp: break;
    }
    return QStringLiteral("bmp");
}

std::vector<std::uint8_t> encodeImage(const QImage& picture, ImageType type) {
    if (picture.isNull()) return {};
    switch (type) {
    case ImageType::Png: return encodePng(picture);
    case ImageType::Jpeg: return encodeJpeg(picture);
    case ImageType::Bmp: break;
    }
    return encodeBmp24(picture);
}

std::vector<std::uint8_t> encodeBmp24(const QImage& picture, std::uint32_t pixelsPerMetre) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    // Alpha, if any, is dropped: the picture is taken as it stands.
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(rgb.width());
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
