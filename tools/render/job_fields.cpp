/*
 * Turns option and column text into card job values. Each parser trims its text or matches it
 * against a pattern and returns nothing for text it refuses. Template and fit lookups are left to
 * the card library's tables. The *Text helpers build the lists that error messages quote.
 */
#include "job_fields.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include "card/card_layout.h"

namespace render {

std::optional<int> parseTemplateNumber(const QString& text) {
    bool ok = false;
    // The number is read from the trimmed text, so " 3 " gives 3, while "3.0" or "x" fail here
    // before any template lookup.
    const int number = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return card::templateIndexOfNumber(number);
}

bool isSexItem(const QString& text) { return card::sexItems().contains(text); }

QString sexItemsText() { return card::sexItems().join(QStringLiteral(", ")); }

std::optional<card::CardDate> parseDate(const QString& text) {
    // The pattern is anchored and wants exactly four, two and two digits, so "2024-1-5" is
    // refused.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    // The pattern admits year 0000, which is refused here; QDate::isValid refuses dates such as
    // 2023-02-30.
    if (year < 1 || !QDate::isValid(year, month, day)) return std::nullopt;
    return card::CardDate{year, month, day};
}

std::optional<card::PhotoFit> parseFit(const QString& text) {
    return card::photoFitFromName(text.trimmed().toStdString());
}

QString fitNamesText() {
    QStringList names;
    for (const card::PhotoFit fit : card::kPhotoFits) names << QString::fromLatin1(card::photoFitName(fit));
    // The last name is taken off so that it follows " or ", giving "a, b or c" for three names.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

std::optional<QRectF> parseCrop(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,9})\\s*,\\s*(\\d{1,9})\\s*,\\s*(\\d{1,9})\\s*,\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int width = match.captured(3).toInt();
    const int height = match.captured(4).toInt();
    // A width or height of 0, as in "0,0,0,5", is refused.
    if (width < 1 || height < 1) return std::nullopt;
    return QRectF(match.captured(1).toInt(), match.captured(2).toInt(), width, height);
}

}  // namespace render
