// Finding the frontal faces in a photo, for the Face fit (photo_framing.h).
//
// OpenCV's cascade object detection with the trained frontal-face detector
// Debian's opencv-data installs (the file is named at build time, CMake
// variable TESSIVANEV_FACE_CASCADE; nothing is fetched). It was chosen by
// measurement on real photos: the LBP frontal-face cascade framed every
// single-person photo on its face, as the Haar cascades did, with fewer false
// faces and in under half their time.
//
// Detection runs on a grey copy of the photo reduced to faceSearchSize, never
// on the photo's own pixels. A face a tenth of the photo's shorter side is
// about 48 pixels in it, twice the detector's window: of 21 portraits shrunk
// until the face was a tenth of the shorter side, it found 19 faces so, and
// 11 when the tenth was 24 pixels. Faces smaller than the window in that
// copy, or than 9/10 of a tenth of the shorter side, are not looked for. Time and memory are bounded by the copy's size
// (at most 800 × 480), and at most kMostFacesKept faces are kept.
//
// Thread-safe: the detector is loaded once, on first use, and detections are
// taken one at a time (the detector keeps working buffers). OpenCV's own
// worker threads are not used, so a search on a worker thread leaves the
// other core to the window. Nothing is thrown out of it: an OpenCV error or
// a failed allocation gives no faces.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace card {

inline constexpr int kMostFacesKept = 32;
// The reduced copy: a tenth of its shorter side is this many pixels ...
inline constexpr int kSearchTenthOfShorterSide = 48;
// ... unless its longest side would then exceed this, or the photo would be
// enlarged more than twice.
inline constexpr int kSearchLongestSide = 800;

// The size of the copy faces are searched in, for a picture of this size;
// 0 × 0 when the picture is too small to hold a face the detector can find.
// A decode at least this size loses nothing to the search.
QSize faceSearchSize(QSize picture);

// The faces in `upright` (any size and format; transparent parts count as
// white, as on the card), largest first, at most kMostFacesKept, as boxes in
// `photo`'s pixels: `upright` may be a reduced decode of a photo of that size
// (an empty `photo` means upright's own size). Nothing for a null image, a
// picture too small, or when the detector is missing or fails.
std::vector<QRect> findFaces(const QImage& upright, QSize photo = {}) noexcept;

// Whether the trained detector loaded (it is loaded on the first call).
bool faceFinderReady() noexcept;

}  // namespace card
