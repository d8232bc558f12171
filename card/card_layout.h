// The card's layout: its size, where the photo and each text go, the text's
// font and colour, and the two lists the inputs are chosen from. Everything
// that draws a card or reads its inputs takes these from here; the carried
// templates (pictures/assets/) are drawn to match them. The tests keep their
// own copies of the numbers, so that a change here shows as a failure.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

#include "card/surface.h"
#include "pictures/assets.h"

namespace card {

inline constexpr int kCardWidth = 400;
inline constexpr int kCardHeight = 280;
inline constexpr QSize kCardSize(kCardWidth, kCardHeight);

// The card is also composed at 2x and 3x (see card_composer.h): every place
// and size below times the scale.
inline constexpr int kLargestCardScale = 3;
constexpr QSize cardSize(int scale) { return QSize(kCardWidth * scale, kCardHeight * scale); }
constexpr QRect scaledRect(const QRect& rect, int scale) {
    return QRect(rect.left() * scale, rect.top() * scale, rect.width() * scale, rect.height() * scale);
}

// The photo is squeezed into this area, which matches the white box every
// template leaves for it; a one-pixel frame in the pen colour is then drawn
// on the area's outermost pixels.
inline constexpr QRect kPhotoArea(324, 15, 60, 65);

// Where each text's top-left corner goes.
inline constexpr QPoint kNameAt(245, 17);
inline constexpr QPoint kNameInSentenceAt(292, 107);
inline constexpr QPoint kSexAt(245, 34);
inline constexpr QPoint kAgeAt(245, 51);
inline constexpr QPoint kValidityAt(358, 222);
inline constexpr QPoint kYearAt(282, 240);
inline constexpr QPoint kMonthAt(325, 240);
inline constexpr QPoint kDayAt(355, 240);

// Each text's blank: the rectangle the artwork leaves empty for it, from the
// print (or the photo frame) before it to the print after it. Measured on
// the artwork (tools/artwork, every template alike): the name, sex and age
// rows run from x 243, just after the printed "：" (its last ink at x 242),
// to the photo frame at x 324; the name in the sentence from x 290 to just
// before "同志" at x 363; the validity from x 355 to "年" at x 374; the year
// from x 278 to "年" at x 314, the month from x 325 to "月" at x 345, the day
// from x 353 to "日" at x 376. Each is one line high: the rows a full-size
// line inks, from accents over capitals 3 pixels above the text's point to
// descenders 14 below it (18 rows), all white on the artwork. The name, sex
// and age rows are only 17 apart, so each shares its last row with the
// first of the next, as their texts always have. A text whose ink would
// leave its blank is written smaller or cut (text_fit.h).
inline constexpr int kBlankAbovePoint = 3;
inline constexpr int kTextRowHeight = 18;
constexpr QRect blankRow(int left, int right, const QPoint& at) {
    return QRect(QPoint(left, at.y() - kBlankAbovePoint),
                 QPoint(right, at.y() - kBlankAbovePoint + kTextRowHeight - 1));
}
inline constexpr QRect kNameBlank = blankRow(243, 323, kNameAt);
inline constexpr QRect kNameInSentenceBlank = blankRow(290, 362, kNameInSentenceAt);
inline constexpr QRect kSexBlank = blankRow(243, 323, kSexAt);
inline constexpr QRect kAgeBlank = blankRow(243, 323, kAgeAt);
inline constexpr QRect kValidityBlank = blankRow(355, 373, kValidityAt);
inline constexpr QRect kYearBlank = blankRow(278, 313, kYearAt);
inline constexpr QRect kMonthBlank = blankRow(325, 344, kMonthAt);
inline constexpr QRect kDayBlank = blankRow(353, 375, kDayAt);

// Every text is written in one font and colour.
inline constexpr char16_t kTextFace[] = u"宋体";
inline constexpr int kTextPoints = 10;
inline constexpr bool kTextBold = true;
inline constexpr Colour kTextColour = 0x606060;
inline constexpr char16_t kValidityYears[] = u"10";

// The sex list's items, in the window's order; the first is the one chosen
// when nothing else is.
inline const QStringList& sexItems() {
    static const QStringList items{QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("保密")};
    return items;
}

using pictures::kTemplateCount;

// Templates are numbered from 1 in list order, as people count them (and as
// the carried templates are numbered); the list index is the number less
// one. The index for `number`, or nothing when there is no such template.
constexpr std::optional<int> templateIndexOfNumber(int number) {
    if (number < 1 || number > kTemplateCount) return std::nullopt;
    return number - 1;
}

}  // namespace card
