// Composes card jobs one after another in one card document, as the window
// does, so each file holds exactly what "制作" would save.
#pragma once

#include <QString>

#include <optional>

#include "card/card_document.h"
#include "card/card_sheet.h"
#include "card_job.h"

namespace render {

// A card's framing and the size of the photo it counts in.
struct PhotoPixelsFraming {
    card::PhotoFraming framing;
    QSize photo;
};

// Whether the job's card shows a hand framing (a crop, and a fit that uses it).
bool hasHandFraming(const CardJob& job);

class CardRenderer {
public:
    CardRenderer();

    // Composes the job's card and writes it atomically (files::writeFile in
    // batch mode: the caller syncs the output folder once at the end).
    // Returns an empty text on success, else the reason (one line). A photo
    // that is named but does not load is an error here, where the window
    // would silently show the default photo or the template. A card at a
    // scale above 1 is written only as PNG or JPEG (a BMP card is always 1x).
    // A job whose output is a PDF (isPdfPath) gets one card on a page of
    // `sheet`'s paper, at its card size.
    QString render(const CardJob& job, const card::SheetGeometry& sheet = defaultSheet());

    // render() in its two steps: compose() the job's card (its problem, if
    // any), then write() it to the job's image file.
    QString compose(const CardJob& job);
    QString write(const CardJob& job);

    // The job's card for paper (card_sheet.h), made in this renderer's
    // document; the problem, if any, as compose() says it.
    QString composePrinted(const CardJob& job, card::PrintedCard& printed);

    // The card document the jobs are made in, one after another: a photo
    // named again is not decoded again (for tests and the benchmark).
    // A job with a hand framing has its photo decoded at full size, so that
    // its crop is in the upright photo's own pixels; any other is decoded as
    // the window decodes it.
    card::CardDocument& document() { return document_; }

    // The framing of the last job's card (this job's) in the upright photo's
    // own pixels, decoding the whole photo again when the card's photo was
    // decoded for the card. Nothing for the carried placeholder photo.
    std::optional<PhotoPixelsFraming> framing(const CardJob& job);
    // The card the last render made.
    const QImage& card() { return document_.card(lastScale_); }

    static const card::SheetGeometry& defaultSheet();

private:
    // The job's inputs, date and photo (with its hand framing) in the document.
    void prepare(const CardJob& job);
    QString problem(const CardJob& job) const;

    card::CardDocument document_;
    bool fullSize_ = false;  // the document decodes photos at full size
    int lastScale_ = 1;
};

// Whether an output name asks for a PDF: it ends in ".pdf", any case.
bool isPdfPath(const QString& path);

}  // namespace render
