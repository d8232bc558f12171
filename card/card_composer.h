// The card composition: everything `drawCard` puts on the card, as a function
// of a drawing surface, the inputs and the date, so that the window, tests
// and a command-line renderer all compose exactly the same card.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

#include "card/photo_framing.h"
#include "card/surface.h"

namespace card {

struct CardInputs {
    int templateIndex = 0;  // the template list's index, from 0 (see card_layout.h)
    QString photoPath;      // as typed, untrimmed
    QString name;
    QString sex;
    QString age;
    // Off for a card whose texts are drawn by someone else: a printed card
    // draws the pictures from this raster and writes the texts as text.
    bool drawTexts = true;
    // How a photo file fills its frame (photo_framing.h), and a hand
    // framing: the crop in the upright photo's pixels, held at the frame's
    // proportions inside the photo. The carried placeholder ignores both.
    PhotoFit fit = kDefaultPhotoFit;
    std::optional<QRectF> crop = std::nullopt;
};

struct CardDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    static CardDate today();  // the local date, read once
    friend bool operator==(const CardDate&, const CardDate&) = default;
};

// What composeCard drew. Apart from TemplateOutOfRange the whole card was
// drawn, and the value says what became of the photo.
enum class ComposeResult {
    PhotoLoaded,         // the named file loaded and fills the photo area
    DefaultPhoto,        // no name, or one that names nothing: the carried placeholder
    PhotoNotAPicture,    // the name matches something that does not load: the template shows
    PhotoPending,        // the named file is still being decoded: the photo shown before stays
    TemplateOutOfRange,  // no template for the index: only the white fill was drawn
};

// Clears the surface, then (when the template index is one of the list's)
// draws the whole card on it at `scale` (1 to kLargestCardScale, a value
// outside taken as the nearest): for the card to fill it, the surface is
// cardSize(scale). At scale s every place and size of the layout is s times
// its 1x value: the carried pictures drawn at s, the photo area with an
// s-pixel frame, each text at s times its point in a font of s times the 1x
// em height. Scale 1 is the card as the window has always drawn it. Each
// text is first fitted into its blank on the 1x card (text_fit.h): a text
// too long for it is written smaller, or cut with "…", the same at every
// scale. With `inputs.drawTexts` off everything but the texts is drawn.
//
// The photo is read through a card document of its own (card_document.h),
// decoded on this thread; the window and the renderer keep a document.
ComposeResult composeCard(Surface& surface, const CardInputs& inputs, const CardDate& date, int scale = 1);

// The composition itself, with the photo area's content already made by the
// card document: `photoInFrame`, the photo as drawn at the area's size at
// this scale (null draws nothing and the template shows), and what became
// of the photo, returned as it is unless the template is out of range.
ComposeResult composeCardWithPhoto(Surface& surface, const CardInputs& inputs, const CardDate& date, int scale,
                                   const QImage& photoInFrame, ComposeResult photo);

}  // namespace card
