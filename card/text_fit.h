// Fitting a card text into its blank. A text whose ink would leave the
// blank the artwork leaves for it (card_templates.h) is written smaller,
// one pixel of em height at a time and on the same baseline, down to a
// floor that stays readable; what still does not fit at the floor is cut at
// the end and given "…". Text that fits is left exactly as it is.
//
// The choice is made once, on the 1x card, and every painter follows it:
// the raster composer at 1x, 2x and 3x (the same text at the same step, at
// two or three times the size and place), and a vector painter, so a shared
// or printed card shows the text the saved BMP shows.
#pragma once

#include <QChar>
#include <QPoint>
#include <QString>

#include "card/card_templates.h"
#include "card/surface.h"

namespace card {

// The smallest em height a text is shrunk to, in 1x pixels: below 9 pixels
// the strokes of Chinese characters run together.
inline constexpr int kSmallestTextPixels = 9;

// What a text cut at the floor ends in.
inline constexpr QChar kEllipsis = QChar(0x2026);  // …

// A card text as it is to be written.
struct FittedText {
    QString text;         // the text as given, or when cut its first characters then "…"
    int pixelSize = 0;    // em height in 1x card pixels; the design's own size when not shrunk
    QPoint at;            // 1x top-left corner of the text cell (the point writeAt takes)
    int baseline = 0;     // 1x y of the baseline: where the full-size text's baseline is
    bool shrunk = false;  // written smaller than the design's size
    bool cut = false;     // cut at the end, `text` ending in "…"
};

// How `text` is written in `which` place of `design`: in full at the design's
// size and point when all of its ink lies inside the blank; otherwise at the
// largest size from one pixel below the design's em height down to
// kSmallestTextPixels at which it does, with `at` moved down so the baseline
// stays the full-size baseline; otherwise, at the floor, cut after as many
// whole characters (grapheme clusters: an emoji sequence is never split) as
// leave room for "…", white space before the "…" dropped.
//
// The ink is measured by writing the text as Surface::writeAt writes it,
// on the 1x card and at 2x and 3x (whose glyphs are not exactly s times
// the 1x ones), so "fits" means that every pixel each of those cards gets
// lies in the blank (s times the blank). Every line the text makes counts
// (a name with a line break does not fit its one-line blank), and so does
// its pen: a text whose characters' advances run more than one em past the
// blank (trailing white space) does not fit. Deterministic for a given set
// of installed fonts and screen dpi; safe from any thread; the last 64
// results are kept. Needs a QGuiApplication, as all text drawing does;
// without one the text comes back as it is, with a pixelSize of 0.
FittedText fitCardText(const CardTemplate& design, CardText which, const QString& text);

// Sets a surface's font to the design's text font, one field at a time as
// the canvas takes it: face, size, bold.
void useCardFont(Surface& surface, const CardTemplate& design);

}  // namespace card
