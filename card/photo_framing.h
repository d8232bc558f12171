// How a user's photo fills the card's photo frame: which part of the upright
// photo is shown (the crop) and how it is scaled into the frame.
//
// The frame is 60 × 65 at 1x (the template's photo box). A photo of any other
// shape is cropped to the frame's proportions rather than squeezed into it:
// by default around the largest face found in it, as an ID photo is framed,
// else the largest crop that fits; the user may then move and zoom the crop
// by hand. The third fit keeps the old squeeze of the whole photo.
//
// Crops are rectangles in the upright photo's pixels (x right, y down, the
// photo covering [0, width] × [0, height]); they may have fractional edges,
// so that their proportions are exactly the frame's. Every function here
// returns a crop that lies inside the photo and is not empty, whatever it is
// given (faces outside the photo or of no size, NaN, a 1 × 1 photo, a
// 1 × 10000 strip), as long as the photo and the frame are not empty.
// No widgets, no state: safe to call from any thread.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace card {

// The three ways to fill the frame, in the card menu's order.
enum class PhotoFit {
    Face,     // cropped around the chosen face (the largest crop when there is none)
    Centre,   // the largest crop, centred across and a third of the way down
    Stretch,  // the whole photo squeezed into the frame, as the card always drew it
};
inline constexpr PhotoFit kDefaultPhotoFit = PhotoFit::Face;
inline constexpr std::array<PhotoFit, 3> kPhotoFits{PhotoFit::Face, PhotoFit::Centre, PhotoFit::Stretch};

// The card menu's text for a fit: "自动裁切（对准人脸）", "居中裁切", "拉伸（原样）".
QString photoFitMenuText(PhotoFit fit);
// The fit's name for the renderer's option and CSV column: "face", "centre", "stretch".
const char* photoFitName(PhotoFit fit);
// The fit a name stands for (exactly one of the names above), or nothing.
std::optional<PhotoFit> photoFitFromName(std::string_view name);

// The ID-photo proportions of the Face fit: the face's centre lies across the
// middle of the frame and this far down it, and the face is this share of
// the frame's height (room for the hair above and the collar below).
inline constexpr double kFaceCentreDown = 0.45;
inline constexpr double kFaceHeightShare = 0.55;
// Faces whose sizes are within this share of the largest's count as the same
// size; the one nearest the photo's centre is then chosen.
inline constexpr double kSameFaceSize = 0.10;
// The crop without a face leaves this share of the spare height above it.
inline constexpr double kSpareHeightAbove = 1.0 / 3.0;
// The smallest crop, by hand or automatic, is the largest one's size divided
// by this in both directions (an eightfold zoom).
inline constexpr double kDeepestZoom = 8.0;

// The face the Face fit frames: the largest (by the square root of its area
// inside the photo), or among those within kSameFaceSize of the largest the
// one whose centre is nearest the photo's centre (the first given on a tie).
// Faces are clipped to the photo; one with no area inside it is ignored.
// Nothing when no face is left or the photo is empty.
std::optional<QRect> chooseFace(QSize photo, std::span<const QRect> faces);

// The largest crop of the frame's proportions: centred across, and
// kSpareHeightAbove of the spare height above it.
QRectF largestCrop(QSize photo, QSize frame);

struct PhotoFraming {
    QRectF crop;                // inside the photo, at the frame's proportions (Stretch: the whole photo)
    std::optional<QRect> face;  // chooseFace's face, whatever the fit (for reporting); nothing when none
};

// The automatic framing of a photo of this size in a frame of this size
// (only its proportions count) with the faces found in it, for a fit:
// - Face with a face: a crop of the frame's proportions with the face's
//   centre across the middle and kFaceCentreDown of the way down, the face
//   kFaceHeightShare of the crop's height; where that crop would leave the
//   photo it is moved back inside it, and where it is larger than the
//   largest crop (a face too big for the frame) it is reduced to that first.
//   A face so small that the crop would be below the deepest zoom gets the
//   deepest zoom's crop around the same point.
// - Face without a face, and Centre: largestCrop.
// - Stretch: the whole photo.
// An empty photo or frame gives an empty crop.
PhotoFraming automaticFraming(QSize photo, QSize frame, std::span<const QRect> faces, PhotoFit fit);

// A crop made sound: the largest rectangle of the frame's proportions inside
// the given one and centred on it, its size held between the deepest zoom's
// and the largest crop's, moved inside the photo. A crop that is not a
// finite, non-empty rectangle gives largestCrop. This is how a hand framing
// from outside (the renderer's --crop, a CSV cell) is taken.
QRectF fitCrop(QSize photo, QSize frame, const QRectF& crop);

// Hand placement. Each result is fitCrop's.
// The crop moved by `delta` photo pixels (a non-finite delta moves nothing).
QRectF panCrop(QSize photo, QSize frame, const QRectF& crop, QPointF delta);
// The crop zoomed by `factor` around the photo point `at`: its size divided
// by the factor (above 1 zooms in), held between the deepest zoom and the
// largest crop, with `at` keeping its place in the frame until the photo's
// edge stops it. A factor that is not finite and above 0 changes nothing.
QRectF zoomCrop(QSize photo, QSize frame, const QRectF& crop, QPointF at, double factor);

// The crop in whole pixels, for printing and for the renderer's --crop:
// edges rounded to the nearest pixel, at least 1 × 1, inside the photo.
QRect wholePixels(QSize photo, const QRectF& crop);

// The crop of `upright` scaled into a box of `box` pixels (the photo area at
// the card's scale), as an ARGB32 premultiplied image. Never distorted: a
// crop of other proportions than the box's gives way to the largest part of
// it that has them, centred. Shrinking averages the source pixels: blocks of
// whole pixels first (pictures::averageBlocks, colours weighed by alpha),
// then a smooth scale by less than 2; enlarging is smooth. Crops are taken
// in `upright`'s own pixels (a reduced decode's crop is the photo's crop
// times the reduction). A null image for a null picture, an empty box or a
// crop that does not meet the picture; a crop partly outside is cut to it.
QImage framePhoto(const QImage& upright, const QRectF& crop, QSize box);

// The smallest size to decode the whole photo at so that the crop keeps at
// least `box` pixels across and down (the photo area at the largest card
// scale, 180 × 195), or all of the crop's own pixels when it has fewer:
// `photo` scaled by the larger of box/crop in each direction, at most 1,
// rounded up. The decoders keep at least twice a pictures::DrawSizeHint,
// so a hint of half this size (rounded up) decodes at least this size.
// The whole photo for an empty or non-finite crop; 0 × 0 for an empty photo.
QSize decodeSizeForCrop(QSize photo, const QRectF& crop, QSize box);

}  // namespace card
