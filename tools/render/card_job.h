// One card of `tessivanev-render`: the inputs the window would read from its
// controls, the date, and where the card goes.
#pragma once

#include <QString>

#include "card/card_composer.h"

namespace render {

struct CardJob {
    // The template as a list index, the other texts as given; a photo path is
    // absolute, or empty for the carried default photo.
    card::CardInputs inputs;
    card::CardDate date;
    QString outputPath;  // ".png" gives PNG, ".jpg"/".jpeg" JPEG (any case), else BMP
    int scale = 1;       // 1 to card::kLargestCardScale; above 1 only as PNG or JPEG
};

}  // namespace render
