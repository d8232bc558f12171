// Composes card jobs one after another on one card canvas, as the window's
// `offscreenCanvas` does, with the same `card::composeCard` the window's
// `drawCard` uses, so each file holds exactly what "制作" would save.
#pragma once

#include <QString>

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
    QString render(const CardJob& job);

    // The surface after the last render (for tests and the benchmark).
    const card::Surface& surface() const { return surface_; }

private:
    card::Surface surface_;
};

}  // namespace render
