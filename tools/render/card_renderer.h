// Composes card jobs one after another in one card document, as the window
// does, so each file holds exactly what "制作" would save.
#pragma once

#include <QString>

#include "card/card_document.h"
#include "card_job.h"

namespace render {

class CardRenderer {
public:
    CardRenderer();

    // Composes the job's card and writes it atomically (files::writeFile in
    // batch mode: the caller syncs the output folder once at the end).
    // Returns an empty text on success, else the reason (one line). A photo
    // that is named but does not load is an error here, where the window
    // would silently show the default photo or the template. A card at a
    // scale above 1 is written only as PNG or JPEG (a BMP card is always 1x).
    QString render(const CardJob& job);

    // The card document the jobs are made in, one after another: a photo
    // named again is not decoded again (for tests and the benchmark).
    card::CardDocument& document() { return document_; }
    // The card the last render made.
    const QImage& card() { return document_.card(lastScale_); }

private:
    card::CardDocument document_;
    int lastScale_ = 1;
};

}  // namespace render
