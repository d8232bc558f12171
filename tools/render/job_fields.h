// Reading a card job's fields from the text a command line or a CSV row
// gives. Each returns nothing for text it does not accept.
#pragma once

#include <QRectF>
#include <QString>

#include <optional>

#include "card/card_composer.h"

namespace render {

// A template number, "1" to "4" as the list shows them (surrounding spaces
// allowed), as the list index the card inputs take.
std::optional<int> parseTemplateNumber(const QString& text);

// Whether the text is one of the sex list's items, exactly.
bool isSexItem(const QString& text);
QString sexItemsText();  // "男, 女, 保密", for messages

// A real calendar date written YYYY-MM-DD (years 1 to 9999).
std::optional<card::CardDate> parseDate(const QString& text);

// A photo fit by its name, "face", "centre" or "stretch" (surrounding spaces
// allowed), and the names for messages.
std::optional<card::PhotoFit> parseFit(const QString& text);
QString fitNamesText();  // "face, centre or stretch"

// A hand framing written X,Y,W,H: whole numbers, X and Y at least 0, W and H
// at least 1 (spaces around each allowed), in the upright photo's pixels.
std::optional<QRectF> parseCrop(const QString& text);

}  // namespace render
