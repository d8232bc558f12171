// Shared helpers of the card tests: the headless application, pixel probes
// and small BMP files built in memory.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "card/surface.h"
#include "files/write_file.h"
#include "pictures/bmp_encoder.h"
#include "support/application.h"

namespace cardtest {

inline QRgb pixel(const card::Surface& surface, int x, int y) {
    return surface.memoryPicture().pixel(x, y) & 0xFFFFFFu;
}

// Points where two pictures of the same size differ.
inline std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu)) points.emplace_back(x, y);
    return points;
}

inline bool anyDifferenceIn(const QImage& a, const QImage& b, const QRect& area) {
    for (const QPoint& p : differences(a, b))
        if (area.contains(p)) return true;
    return false;
}

// A 24-bit BMP file image whose pixel (x, y) is colour(x, y), through the
// one BMP encoder.
inline std::vector<std::uint8_t> bmp24(int width, int height, const std::function<QRgb(int, int)>& colour) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                                   static_cast<std::uint8_t>(qBlue(c))});
        }
    return pictures::encodeBmp24(width, height, rgb, 0);
}

inline bool writeFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    return files::writeFile(path, {std::span<const std::uint8_t>(bytes)}, files::WriteMode::Batch).ok;
}

}  // namespace cardtest
