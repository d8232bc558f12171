// `tessivanev-render --csv FILE [--out-dir DIR] [--pdf FILE]`: one card per
// row of a CSV list, as image files in a folder, laid out on the pages of a
// PDF, or both. The cards are made on every available core, each worker on
// card canvases of its own; messages, progress and the PDF's pages follow
// the list's order whatever order the cards are finished in.
//
// The first record names the columns, in any order, among name, sex, age,
// template, photo, date, file, fit and crop (any case); a column may be left
// out:
//   name, age   the texts as written (default empty)
//   sex         one of the sex list's items (default "男", the window's first)
//   template    1 to 4 (default 1)
//   photo       a picture file, relative to the CSV file's folder (default:
//               the carried default photo); when named it must load
//   date        YYYY-MM-DD (default today)
//   file        the output name inside DIR, a plain name without "/"; ".png"
//               gives PNG, ".jpg" JPEG, anything else BMP (default card-NNNN.bmp, NNNN the
//               data row's number); checked the same way without DIR
//   fit         face, centre or stretch: how the photo fills its frame
//               (default face)
//   crop        X,Y,W,H in whole pixels of the upright photo: a hand framing,
//               held inside the photo at the frame's proportions (default:
//               the fit's own framing)
// A header naming an unknown or repeated column stops the batch before any
// card is made: a misspelt column would otherwise be silently ignored.
#pragma once

#include <QString>

#include <cstdio>
#include <functional>

#include "card/card_sheet.h"

namespace render {

struct BatchResult {
    int rows = 0;            // data rows seen
    int written = 0;         // cards written
    bool unusable = false;   // the list could not be read at all (no card was attempted)
    bool pdfFailed = false;  // the PDF asked for was not written
    bool allSucceeded() const { return !unusable && !pdfFailed && written == rows; }
};

struct BatchReport {
    // One line per problem: "FILE:LINE: reason" (no line break included).
    std::function<void(const QString&)> error;
    // Called after each row with (rows done, rows in total).
    std::function<void(int, int)> progress;
};

struct BatchOptions {
    QString outDir;             // the cards' image files go here; empty for none
    QString pdfPath;            // every card laid out in this PDF; empty for none
    card::SheetGeometry sheet;  // the PDF's paper, card size and grid
    int workers = 0;            // cards made at once; 0 for every available core
};

// At least one of outDir and pdfPath is given. The PDF is written (atomically,
// once every row is done) when at least one card was made; `written` counts
// the cards made.
BatchResult renderBatch(const QString& csvPath, const BatchOptions& options, const BatchReport& report);

// The cards as image files in `outDir`, on every available core.
BatchResult renderBatch(const QString& csvPath, const QString& outDir, const BatchReport& report);

// The number of workers `workers` = 0 stands for: the cores this process may run on.
int availableCores();

}  // namespace render
