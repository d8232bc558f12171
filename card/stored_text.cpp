/*
 * Walks the text one character at a time through characterAt, which both functions share, so a cut
 * text's storedLength never exceeds the limit it was cut to.
 */
#include "card/stored_text.h"

namespace card {
namespace {

// The character starting at `at`: its length in UTF-16 units and in stored bytes.
struct CharacterSize {
    qsizetype units = 1;
    int bytes = 1;
};

CharacterSize characterAt(const QString& text, qsizetype at) {
    const QChar first = text.at(at);
    // An unpaired surrogate counts as one unit; being above 0x7F, any surrogate counts 2 bytes.
    const bool pair = first.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    return {pair ? 2 : 1, first.unicode() < 0x80 ? 1 : 2};
}

}  // namespace

int storedLength(const QString& text) {
    int bytes = 0;
    for (qsizetype at = 0; at < text.size();) {
        const CharacterSize size = characterAt(text, at);
        bytes += size.bytes;
        at += size.units;
    }
    return bytes;
}

QString cutToStoredLength(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const CharacterSize size = characterAt(text, end);
        // Stops at the first character that would overflow: "aé" with maxBytes 2 gives "a" (1 + 2
        // > 2); maxBytes 0 or less gives an empty text.
        if (bytes + size.bytes > maxBytes) break;
        bytes += size.bytes;
        end += size.units;
    }
    return text.left(end);
}

}  // namespace card
