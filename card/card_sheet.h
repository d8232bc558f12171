// Cards on paper: the page geometry of a printed card or a sheet of cards,
// and the drawing of a card at a true size on any QPainter (a PDF writer, a
// printer, an image). The card's pictures (template, photo, frame) are drawn
// from the card composed at 3x without its texts; the texts are written as
// text in the card's own font, so a PDF keeps them selectable and
// searchable and embeds the font.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "card/card_composer.h"
#include "card/card_document.h"
#include "card/card_layout.h"

class QPagedPaintDevice;

namespace card {

enum class Paper { A4, Letter };

// The paper's size in millimetres, portrait.
QSizeF paperSizeMm(Paper paper);
QPageSize pageSizeOf(Paper paper);

// 90 × 63 mm: a business card's width with the card's 400 : 280 proportions.
inline constexpr QSizeF kDefaultCardMm(90.0, 63.0);

// The card's height for a width in millimetres, in the card's proportions.
inline double cardHeightForWidthMm(double widthMm) { return widthMm * kCardHeight / kCardWidth; }

// Whether a card size keeps the card's proportions (within 1 %, so that
// sizes rounded to a tenth of a millimetre pass).
bool hasCardProportions(const QSizeF& cardMm);

// The least margin around the grid: room for the cut marks.
inline constexpr double kLeastMarginMm = 5.0;
// Cut marks start this far outside the grid and run at most kCutMarkMm.
inline constexpr double kCutMarkGapMm = 1.5;
inline constexpr double kCutMarkMm = 6.0;
inline constexpr double kCutMarkWidthMm = 0.15;

// Where cards go on one page: a grid of equal cards touching each other,
// centred on the paper, as many columns and rows as fit within margins of
// kLeastMarginMm (2 × 4 for the default card on A4 and on US Letter).
struct SheetGeometry {
    QPageSize pageSize;
    QSizeF paperMm;
    QSizeF cardMm;
    int columns = 0;
    int rows = 0;

    int cardsPerSheet() const { return columns * rows; }
    // The grid's top-left corner on the page.
    QPointF gridOriginMm() const;
    // Card `slot` (0 .. cardsPerSheet()-1, row by row) on the page.
    QRectF cardRectMm(int slot) const;
    // The cut marks for a page holding cards in slots 0 .. filled-1: at each
    // edge of those cards, short lines in the margins around the grid, so
    // that no mark is ever drawn on a card.
    std::vector<QLineF> cutMarksMm(int filled) const;
};

// The geometry for a card size on the paper; nothing when not even one card
// fits within the margins.
std::optional<SheetGeometry> sheetGeometry(Paper paper, const QSizeF& cardMm = kDefaultCardMm);
// The same for any paper (a printer's), portrait.
std::optional<SheetGeometry> sheetGeometry(const QPageSize& pageSize, const QSizeF& cardMm = kDefaultCardMm);

// The card's parts for paper: its pictures composed at 3x without texts,
// and the texts as the card writes them (fitted into their blanks: smaller,
// or cut with "…", when too long; text_fit.h) with their places, composed once (on any thread) and drawn
// as often as wanted.
struct PrintedText {
    QString text;     // one line per '\n', as the canvas writes it
    QPointF at;       // top-left of the text's cell, in 1x card pixels
    QFont font;       // the card's text font, at 3x pixel size
    double ascent;    // the baseline below `at`, in 1x card pixels
    double lineStep;  // from one line's `at` to the next, in 1x card pixels
    QColor colour;
};

// The pictures are kept as the template's own 3x background, shared by
// every card of that template (a PDF holds it once, however many cards use
// it), and the part of the composed card that differs from it (the photo
// and its frame) with its place. Drawn in that order they are the card
// composed at 3x without its texts, pixel for pixel.
struct PrintedCard {
    QImage background;  // templateBackground(index, 3); null when the template is out of range
    QImage overlay;     // the composed card inside `overlayAt`; null when it is the background
    QRect overlayAt;    // in 3x card pixels
    std::vector<PrintedText> texts;
    ComposeResult result = ComposeResult::TemplateOutOfRange;

    bool isNull() const { return background.isNull(); }
    // The pictures as one 3x image (the composed card without its texts).
    QImage pictures() const;
};

// The card of `document` (its inputs and date) for paper: its pictures
// composed at 3x without the texts, the photo loaded on this thread when it
// is wanted, and its texts. The document's inputs are as they were after.
// Each thread needs a document of its own.
PrintedCard printedCard(CardDocument& document);
// The same in a document of its own.
PrintedCard printedCard(const CardInputs& inputs, const CardDate& date);

// Draws the card filling `target` (in the painter's current units): the
// pictures stretched smoothly into it, the texts as text over them.
void paintCard(QPainter& painter, const QRectF& target, const PrintedCard& card);

// A page layout with no margins for the paper, for a PDF writer or printer.
QPageLayout fullPageLayout(const QPageSize& pageSize);

// Lays cards out on the pages of a paged device (a PDF writer, a printer)
// set to fullPageLayout, one at a time in order: cardsPerSheet() to a page,
// each page's cut marks drawn when it is full or the last. A card may be
// dropped once it is added.
class SheetPainter {
public:
    SheetPainter(QPagedPaintDevice& device, const SheetGeometry& geometry);
    ~SheetPainter();  // finishes
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    bool isActive() const;  // false when the device could not be painted on
    void add(const PrintedCard& card);
    void finish();
    int cards() const { return added_; }

private:
    void closePage();

    QPagedPaintDevice& device_;
    SheetGeometry geometry_;
    QPainter painter_;
    double dotsPerInch_ = 0;
    int onPage_ = 0;
    int added_ = 0;
    bool finished_ = false;
};

// A PDF of cards made one card at a time: the bytes are kept in memory
// until finish() hands them over, for the one atomic writer to write.
class PdfSheets {
public:
    PdfSheets(const SheetGeometry& geometry, const QString& title);
    ~PdfSheets();
    void add(const PrintedCard& card);  // a card with no pictures takes no place
    int cards() const;
    // The PDF's bytes; empty when no card was added.
    std::vector<std::uint8_t> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a printed page holds: one card, or a sheet of copies of it.
enum class PrintChoice { OneCard, FullSheet };

// The card `choice` times over: once, or cardsPerSheet() copies.
std::vector<const PrintedCard*> cardsFor(PrintChoice choice, const SheetGeometry& geometry, const PrintedCard& card);

// The cards laid out as a PDF file's bytes; empty when there are none
// (with pictures).
std::vector<std::uint8_t> cardsPdf(const SheetGeometry& geometry, std::span<const PrintedCard* const> cards,
                                   const QString& title);

}  // namespace card
