// How long a text is as the tool stores it. Captions, names, paths and font
// face names are kept in the GBK code page, where an ASCII character takes
// one byte and every other character two; the limits on paths and face names
// are counted in those bytes.
#pragma once

#include <QString>

namespace card {

// Bytes `text` takes as the tool stores it: 1 for ASCII, 2 for any other
// character. A character outside the Basic Multilingual Plane (a surrogate
// pair here) is one character and counts 2: GBK has no code for it, so the
// stored text holds a stand-in for it, and 2 bytes is the most a stand-in
// takes, so a text measured within a limit always fits it.
int storedLength(const QString& text);

// The longest start of `text` whose stored length is at most maxBytes; never
// ends inside a character, a surrogate pair included.
QString cutToStoredLength(const QString& text, int maxBytes);

}  // namespace card
