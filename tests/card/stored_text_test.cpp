// The stored-text byte count is one rule for the chooser's path limit and the
// canvas's face-name limit; a character outside the Basic Multilingual Plane
// is where per-unit and per-character counting part ways.
#include <gtest/gtest.h>

#include <QString>

#include "card/canvas_font.h"
#include "card/stored_text.h"

namespace {

const QString kExtensionB = QString::fromUcs4(U"\U00020000");  // 𠀀, a rare hanzi: two UTF-16 units

TEST(StoredText, ACharacterOutsideTheBasicPlaneIsOneCharacterOfTwoBytes) {
    const struct {
        const char* why;
        QString text;
        int bytes;
    } rows[] = {
        {"ASCII", QStringLiteral("ab"), 2},
        {"hanzi", QStringLiteral("证"), 2},
        {"outside the basic plane", kExtensionB, 2},
        {"mixed", QStringLiteral("a") + kExtensionB + QStringLiteral("证"), 5},
        {"a lone surrogate is a character too", QString(QChar(0xD800)), 2},
    };
    for (const auto& row : rows) EXPECT_EQ(card::storedLength(row.text), row.bytes) << row.why;

    // The cut keeps the pair whole and agrees with the count.
    const QString text = QStringLiteral("ab") + kExtensionB;
    EXPECT_EQ(card::cutToStoredLength(text, 4), text);
    EXPECT_EQ(card::cutToStoredLength(text, 3), QStringLiteral("ab"));
}

TEST(StoredText, FaceNameLimitCountsTheSameBytes) {
    // 14 hanzi, the pair and "a": 31 bytes, just within the face-name limit.
    const QString justWithin = QString(14, u'宋') + kExtensionB + QStringLiteral("a");
    const QString justOver = QString(15, u'宋') + kExtensionB;  // 32 bytes
    ASSERT_EQ(card::storedLength(justWithin), 31);
    ASSERT_EQ(card::storedLength(justOver), 32);

    card::FontRecord record;
    card::applyFontField(record, card::FontField::FaceName, justWithin);
    EXPECT_EQ(record.faceName, justWithin);
    card::applyFontField(record, card::FontField::FaceName, justOver);
    EXPECT_EQ(record.faceName, card::kSongFace);
}

}  // namespace
