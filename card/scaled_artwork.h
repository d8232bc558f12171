// The carried pictures at 2x and 3x: the templates and the default photo as
// the artwork generator draws them at those scales, from the same geometry
// as the 1x pictures (pictures/assets.h). They are carried as PNG resources
// and decoded once, on first use, into images kept for the program's life.
#pragma once

#include <QImage>

#include "card/card_layout.h"

namespace card {

// Template `index` (the template list's index, from 0) drawn at `scale`, 2 or
// 3: (400 × 280) × scale. A null image for any other index or scale.
const QImage& scaledTemplate(int index, int scale);

// The default photo drawn at `scale`, 2 or 3: (60 × 70) × scale. A null image
// for any other scale.
const QImage& scaledDefaultPhoto(int scale);

}  // namespace card
