/*
 * Turns a photo's size, the frame's size and found faces into crops, and scales a crop of the
 * photo into the card's photo box. Every crop is built from three steps: largestSize gives the
 * frame-shaped maximum, boundedSize holds a size between that and the deepest zoom, and placedAt
 * positions it and pushes it inside the photo. automaticFraming uses these directly, and panCrop
 * and zoomCrop go through fitCrop. framePhoto averages whole pixel blocks before a smooth scale,
 * and decodeSizeForCrop says how small a decode may be for that scale to lose nothing.
 */
#include "card/photo_framing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "pictures/block_average.h"

namespace card {

namespace {

struct FitNames {
    PhotoFit fit;
    const char16_t* menuText;
    const char* name;
};

constexpr std::array<FitNames, 3> kFitNames{{
    {PhotoFit::Face, u"自动裁切（对准人脸）", "face"},
    {PhotoFit::Centre, u"居中裁切", "centre"},
    {PhotoFit::Stretch, u"拉伸（原样）", "stretch"},
}};

// An unknown enum value falls back to the first entry, Face.
const FitNames& namesOf(PhotoFit fit) {
    for (const FitNames& names : kFitNames)
        if (names.fit == fit) return names;
    return kFitNames.front();
}

bool isEmpty(QSize size) { return size.width() <= 0 || size.height() <= 0; }

// NaN or infinite edges fail the isfinite tests, and a zero or negative width or height fails too.
bool isSound(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// The frame's width over its height.
double aspectOf(QSize frame) { return double(frame.width()) / double(frame.height()); }

// The largest crop's size: the photo's full height or its full width.
QSizeF largestSize(QSize photo, double aspect) {
    const double width = photo.width(), height = photo.height();
    // For a 600 × 400 photo in a 60 × 65 frame (aspect about 0.923), 1.5 > 0.923, so the crop
    // takes the full height: about 369.2 × 400.
    if (width / height > aspect) return {height * aspect, height};
    return {width, width / aspect};
}

// `size` (of the frame's proportions) held between the deepest zoom's and
// the largest crop's.
QSizeF boundedSize(QSizeF size, QSizeF largest) {
    // Only the height is clamped; the width is derived from largest's proportions, so the result
    // has the frame's shape whatever width `size` had. With a largest height of 400 and
    // kDeepestZoom 8, heights run from 50 to 400.
    const double height = std::clamp(size.height(), largest.height() / kDeepestZoom, largest.height());
    return {height * largest.width() / largest.height(), height};
}

// A crop of this size placed so that `anchor` (a photo point) lies at
// `share` of the way across and down it, then moved inside the photo.
QRectF placedAt(QSize photo, QSizeF size, QPointF anchor, QPointF share) {
    // A size from boundedSize never exceeds the photo, so the upper clamp bound is never below 0.
    const double left = std::clamp(anchor.x() - share.x() * size.width(), 0.0, photo.width() - size.width());
    const double top = std::clamp(anchor.y() - share.y() * size.height(), 0.0, photo.height() - size.height());
    return {left, top, size.width(), size.height()};
}

// A face box inside the photo, in 64-bit arithmetic so that no caller's
// coordinates overflow; empty when it has no area inside.
QRectF clippedFace(QSize photo, const QRect& face) {
    const double left = std::max(0.0, double(face.left()));
    const double top = std::max(0.0, double(face.top()));
    // QRect::right() is inclusive, so 1 is added to get the exclusive edge.
    const double right = std::min(double(photo.width()), double(face.right()) + 1.0);
    const double bottom = std::min(double(photo.height()), double(face.bottom()) + 1.0);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace

QString photoFitMenuText(PhotoFit fit) { return QString::fromUtf16(namesOf(fit).menuText); }

const char* photoFitName(PhotoFit fit) { return namesOf(fit).name; }

std::optional<PhotoFit> photoFitFromName(std::string_view name) {
    for (const FitNames& names : kFitNames)
        if (name == names.name) return names.fit;
    return std::nullopt;
}

std::optional<QRect> chooseFace(QSize photo, std::span<const QRect> faces) {
    if (isEmpty(photo)) return std::nullopt;
    // The first pass finds the largest face's side-equivalent size, the square root of its clipped
    // area.
    double largest = 0;
    for (const QRect& face : faces) {
        const QRectF box = clippedFace(photo, face);
        if (!box.isEmpty()) largest = std::max(largest, std::sqrt(box.width() * box.height()));
    }
    if (largest <= 0) return std::nullopt;

    const QPointF centre(photo.width() / 2.0, photo.height() / 2.0);
    std::optional<QRectF> chosen;
    double chosenDistance = std::numeric_limits<double>::infinity();
    // The face that set `largest` always passes the size test, so `chosen` is set after this loop.
    // With a largest of 100, any face of at least 90 competes on distance.
    for (const QRect& face : faces) {
        const QRectF box = clippedFace(photo, face);
        if (box.isEmpty() || std::sqrt(box.width() * box.height()) < largest * (1.0 - kSameFaceSize)) continue;
        const QPointF offset = box.center() - centre;
        const double distance = offset.x() * offset.x() + offset.y() * offset.y();
        // The strict comparison keeps the first face given when distances tie.
        if (distance < chosenDistance) {
            chosen = box;
            chosenDistance = distance;
        }
    }
    // Clipped to the photo, the box's edges are whole pixels.
    return chosen->toRect();
}

QRectF largestCrop(QSize photo, QSize frame) {
    if (isEmpty(photo) || isEmpty(frame)) return {};
    const QSizeF size = largestSize(photo, aspectOf(frame));
    // For a 400 × 600 photo, the crop is 400 × 433.3: left is 0 and top is (600 − 433.3) / 3,
    // about 55.6.
    return {(photo.width() - size.width()) / 2, (photo.height() - size.height()) * kSpareHeightAbove, size.width(),
            size.height()};
}

PhotoFraming automaticFraming(QSize photo, QSize frame, std::span<const QRect> faces, PhotoFit fit) {
    PhotoFraming framing;
    if (isEmpty(photo) || isEmpty(frame)) return framing;
    // The face is chosen for every fit, so Stretch and Centre still report it.
    framing.face = chooseFace(photo, faces);
    if (fit == PhotoFit::Stretch) {
        framing.crop = QRectF(0, 0, photo.width(), photo.height());
    } else if (fit == PhotoFit::Face && framing.face) {
        const double aspect = aspectOf(frame);
        const QSizeF largest = largestSize(photo, aspect);
        // A face 110 pixels high asks for a crop 200 high. In a 60 × 65 frame that crop is about
        // 184.6 wide, and it is placed with the face's centre at half the width and 45% of the
        // height.
        const double height = framing.face->height() / kFaceHeightShare;
        const QSizeF size = boundedSize(QSizeF(height * aspect, height), largest);
        framing.crop = placedAt(photo, size, QRectF(*framing.face).center(), QPointF(0.5, kFaceCentreDown));
    } else {
        framing.crop = largestCrop(photo, frame);
    }
    return framing;
}

QRectF fitCrop(QSize photo, QSize frame, const QRectF& crop) {
    if (isEmpty(photo) || isEmpty(frame)) return {};
    if (!isSound(crop)) return largestCrop(photo, frame);
    const double aspect = aspectOf(frame);
    // This is the largest rectangle of the frame's aspect that fits inside the given crop, sharing
    // its centre.
    const QSizeF inside = crop.width() / crop.height() > aspect ? QSizeF(crop.height() * aspect, crop.height())
                                                                : QSizeF(crop.width(), crop.width() / aspect);
    const QSizeF size = boundedSize(inside, largestSize(photo, aspect));
    return placedAt(photo, size, crop.center(), QPointF(0.5, 0.5));
}

QRectF panCrop(QSize photo, QSize frame, const QRectF& crop, QPointF delta) {
    const bool finite = std::isfinite(delta.x()) && std::isfinite(delta.y());
    // A non-finite delta still goes through fitCrop, so the result is always a fitted crop.
    return fitCrop(photo, frame, finite ? crop.translated(delta) : crop);
}

QRectF zoomCrop(QSize photo, QSize frame, const QRectF& crop, QPointF at, double factor) {
    // The crop is fitted first, so the share below divides by a non-zero width and height.
    const QRectF start = fitCrop(photo, frame, crop);
    if (start.isEmpty() || !std::isfinite(factor) || factor <= 0 || !std::isfinite(at.x()) || !std::isfinite(at.y()))
        return start;
    const QSizeF size = boundedSize(start.size() / factor, largestSize(photo, aspectOf(frame)));
    // `at` keeps its share of the way across and down the crop.
    const QPointF share((at.x() - start.left()) / start.width(), (at.y() - start.top()) / start.height());
    return placedAt(photo, size, at, share);
}

QRect wholePixels(QSize photo, const QRectF& crop) {
    if (isEmpty(photo)) return {};
    const auto round = [](double value, int low, int high) {
        // A non-finite edge falls to the low bound. The right and bottom bounds start one past
        // left and top, so the result is at least 1 × 1.
        return std::isfinite(value) ? int(std::clamp(std::round(value), double(low), double(high))) : low;
    };
    const int left = round(crop.left(), 0, photo.width() - 1);
    const int top = round(crop.top(), 0, photo.height() - 1);
    const int right = round(crop.left() + crop.width(), left + 1, photo.width());
    const int bottom = round(crop.top() + crop.height(), top + 1, photo.height());
    return {left, top, right - left, bottom - top};
}

QImage framePhoto(const QImage& upright, const QRectF& crop, QSize box) {
    if (upright.isNull() || isEmpty(box) || !isSound(crop)) return {};
    QRectF part = crop.intersected(QRectF(0, 0, upright.width(), upright.height()));
    if (part.isEmpty()) return {};
    // The largest part of the crop with the box's proportions, centred.
    const double aspect = aspectOf(box);
    // The part is trimmed to the box's proportions, so its width ratio equals its height ratio and
    // the factor below can be taken from the heights alone.
    const QSizeF size = part.width() / part.height() > aspect ? QSizeF(part.height() * aspect, part.height())
                                                              : QSizeF(part.width(), part.width() / aspect);
    part = QRectF(part.center().x() - size.width() / 2, part.center().y() - size.height() / 2, size.width(),
                  size.height());

    // Whole blocks of `factor` × `factor` pixels are averaged first, so that
    // the smooth scale that follows shrinks by less than 2 and every source
    // pixel counts. The region averaged holds the crop, widened to whole
    // blocks where the picture allows, so that blocks and crop line up.
    const int factor = std::max(1, int(std::floor(part.height() / box.height() + 1e-9)));
    // The span covers the part in whole pixels and then widens to a multiple of the factor. For
    // 115.4 to 484.6 in a 600-pixel picture with factor 6, it starts at 115 with 372 pixels. The
    // start moves left only when the widened span would pass the edge. When even the whole picture
    // is too short for that, the length is left as it is.
    const auto span = [factor](double low, double high, int limit) {
        int start = std::max(0, int(std::floor(low)));
        int length = std::min(limit, int(std::ceil(high))) - start;
        const int whole = (length + factor - 1) / factor * factor;
        if (whole <= limit) {
            start = std::min(start, limit - whole);
            length = whole;
        }
        return std::pair{start, length};
    };
    const auto [left, width] = span(part.left(), part.right(), upright.width());
    const auto [top, height] = span(part.top(), part.bottom(), upright.height());

    QImage reduced;
    if (factor == 1) {
        // Without blocks to average, the region is only converted into the format the painter
        // draws.
        reduced = upright.copy(left, top, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        const QImage region = upright.copy(left, top, width, height).convertToFormat(QImage::Format_RGBA8888);
        if (region.isNull()) return {};
        const auto f = static_cast<std::size_t>(factor);
        const std::size_t outWidth = pictures::reducedLength(static_cast<std::size_t>(width), f);
        const std::size_t outHeight = pictures::reducedLength(static_cast<std::size_t>(height), f);
        // averageBlocks writes rows without padding: four bytes a pixel
        // leave a QImage's rows unpadded too.
        reduced = QImage(int(outWidth), int(outHeight), QImage::Format_RGBA8888);
        // averageBlocks' unpadded output is written straight into reduced's bits, so any row
        // padding gives up with a null image.
        if (reduced.isNull() || std::size_t(reduced.bytesPerLine()) != outWidth * 4) return {};
        try {
            pictures::averageBlocks(region.constBits(), static_cast<std::size_t>(region.bytesPerLine()),
                                    static_cast<std::size_t>(width), static_cast<std::size_t>(height), 4, f,
                                    reduced.bits());
        } catch (const std::bad_alloc&) {
            return {};
        }
        reduced = reduced.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (reduced.isNull()) return {};

    QImage framed(box, QImage::Format_ARGB32_Premultiplied);
    if (framed.isNull()) return {};
    framed.fill(Qt::transparent);
    // The part in reduced's pixels: its offset from the averaged region's corner, divided by the
    // block size.
    const QRectF source((part.left() - left) / factor, (part.top() - top) / factor, part.width() / factor,
                        part.height() / factor);
    QPainter painter(&framed);
    // Source mode copies the reduced pixels, alpha included, instead of blending them over the
    // transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, box.width(), box.height()), reduced, source);
    painter.end();
    return framed;
}

QSize decodeSizeForCrop(QSize photo, const QRectF& crop, QSize box) {
    if (isEmpty(photo)) return {0, 0};
    const QRectF part = isSound(crop) ? crop.intersected(QRectF(0, 0, photo.width(), photo.height())) : QRectF();
    if (part.isEmpty() || isEmpty(box)) return photo;
    // For a 180 × 195 box and a 369.2 × 400 part, both ratios are 0.4875, so a 600 × 400 photo
    // decodes at 293 × 195. The larger ratio keeps at least the box in both directions, and min
    // with 1 never asks for more than the photo.
    const double scale =
        std::max(std::min(1.0, box.width() / part.width()), std::min(1.0, box.height() / part.height()));
    // The 1e-9 stops an exact product such as 195.0 from rounding up to 196.
    const auto scaled = [scale](int length) { return std::clamp(int(std::ceil(length * scale - 1e-9)), 1, length); };
    return {scaled(photo.width()), scaled(photo.height())};
}

}  // namespace card
