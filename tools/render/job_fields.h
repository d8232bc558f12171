// Reading a card job's fields from the text a command line or a CSV row
// gives. Each returns nothing for text it does not accept.
#pragma once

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

}  // namespace render
