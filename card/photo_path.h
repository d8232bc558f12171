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

// The trimmed path as a file to read: a relative path is taken from
// `baseFolder` (the current folder when that is empty). Empty stays empty.
QString resolvePhotoPath(const QString& trimmed, const QString& baseFolder);

}  // namespace card
