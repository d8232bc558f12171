// The photo path as the card reads it from its box: trimmed at both ends,
// then tested for existence the way a directory search would test it.
#pragma once

#include <QString>

namespace card {

// Removes ASCII spaces and full-width spaces (U+3000) at both ends, nothing else.
QString trimPhotoPath(const QString& text);

// A directory search for the name: true for an existing file or folder, or a
// pattern whose "*" and "?" match at least one entry. Relative names resolve
// against the working folder.
bool photoPathExists(const QString& trimmed);

}  // namespace card
