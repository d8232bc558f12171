// The card templates as data: one built-in table that the composer, the
// window's list, the renderer, the artwork tool and the tests all read. Each
// entry holds the template's list name, its background at every scale, the
// photo box, every text's point and blank, and the text's font and colour.
//
// The four designs share one layout (card_layout.h), drawn by the artwork
// tool to match it; the table is where a design would differ.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

#include "card/card_layout.h"

namespace card {

// The texts written on a card, in the order they are written.
enum class CardText { Name, NameInSentence, Sex, Age, Validity, Year, Month, Day };
inline constexpr std::size_t kCardTextCount = 8;

// Where a text goes: its point (the top-left corner of its first line) and
// its blank, the rectangle the artwork leaves empty for it, at 1x.
struct TextSlot {
    QPoint at;
    QRect blank;
    friend bool operator==(const TextSlot&, const TextSlot&) = default;
};

struct CardTemplate {
    int number = 0;              // 1 to kTemplateCount, as people count them
    const char16_t* listName{};  // the window's list item
    const char* artworkName{};   // the artwork's file name, without "@Nx.png"
    QRect photoBox;
    std::array<TextSlot, kCardTextCount> texts;
    const char16_t* face{};
    int points = 0;
    bool bold = false;
    Colour colour = 0;

    const TextSlot& text(CardText which) const { return texts[static_cast<std::size_t>(which)]; }
    QString name() const { return QString::fromUtf16(listName); }
};

// The templates in list order; the list index is the table's index.
const std::array<CardTemplate, kTemplateCount>& cardTemplates();

// The list names in table order: the window's template list.
QStringList templateListItems();

// The template for a list index, or nullptr when there is none.
const CardTemplate* cardTemplate(int index);

// Template `index`'s background at `scale` (1 to kLargestCardScale):
// cardSize(scale), opaque. Decoded once, on first use, and kept; safe to
// call from any thread. A null image for any other index or scale.
const QImage& templateBackground(int index, int scale);

}  // namespace card
