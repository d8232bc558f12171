// Composes card jobs one after another on one card canvas, as the window's
// `offscreenCanvas` does, with the same `card::composeCard` the window's
// `drawCard` uses, so each file holds exactly what "制作" would save.
#pragma once

#include <QString>

#include <optional>

#include "card/card_sheet.h"
#include "card/surface.h"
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
    // A job whose output is a PDF (isPdfPath) gets one card on a page of
    // `sheet`'s paper, at its card size.
    QString render(const CardJob& job, const card::SheetGeometry& sheet = defaultSheet());

    // render() in its two steps, for a caller that composes under a lock
    // and writes without it: compose() the job's card on the canvas (its
    // problem, if any), then write() the canvas to the job's image file.
    QString compose(const CardJob& job);
    QString write(const CardJob& job) const;

    // The job's card for paper (card_sheet.h), composed on a 3x canvas of
    // this renderer's own; the problem, if any, as compose() says it.
    QString composePrinted(const CardJob& job, card::PrintedCard& printed);

    // The surface after the last render (for tests and the benchmark).
    const card::Surface& surface() const { return surface_; }

    static const card::SheetGeometry& defaultSheet();

private:
    card::Surface surface_;
    std::optional<card::Surface> printSurface_;
};

// Whether an output name asks for a PDF: it ends in ".pdf", any case.
bool isPdfPath(const QString& path);

}  // namespace render
