// Long texts on the card: every text stays inside its blank on every
// template, written smaller and then cut with "…"; a text that fits is
// written exactly as before; the 3x card makes the 1x card's choice.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>
#include <vector>

#include "card/card_composer.h"
#include "card/card_templates.h"
#include "card/text_fit.h"
#include "card_test_support.h"
#include "support/application.h"

namespace {

using card::CardInputs;
using card::CardText;
using card::DrawingState;
using card::Surface;

const card::CardDate kDate{2025, 1, 9};

// The tests' own copies of the blanks, as the artwork shows them: from the
// first white column after the print before the text to the last one before
// the print (or the photo frame) after it, from 3 rows above the text's
// point to 14 below it.
constexpr QRect blank(int left, int right, int pointY) {
    return QRect(QPoint(left, pointY - 3), QPoint(right, pointY + 14));
}
constexpr QRect kNameBlank = blank(243, 323, 17);
constexpr QRect kSentenceBlank = blank(290, 362, 107);
constexpr QRect kSexBlank = blank(243, 323, 34);
constexpr QRect kAgeBlank = blank(243, 323, 51);

// The first `count` characters of `unit` repeated.
QString chars(const QString& unit, int count) {
    QString text;
    while (text.size() < count) text += unit;
    return text.left(count);
}

QImage compose(const CardInputs& inputs, int scale = 1) {
    Surface surface(400 * scale, 280 * scale, DrawingState::cardCanvas());
    card::composeCard(surface, inputs, kDate, scale);
    return surface.memoryPicture();
}

constexpr QRect scaled(const QRect& r, int s) {
    return QRect(r.left() * s, r.top() * s, r.width() * s, r.height() * s);
}

// The box holding every pixel where two cards differ.
QRect inkBox(const QImage& a, const QImage& b) {
    QRect box;
    for (const QPoint& p : cardtest::differences(a, b)) box |= QRect(p, QSize(1, 1));
    return box;
}

struct Field {
    const char* name;
    QString CardInputs::*input;
    std::vector<QRect> blanks;  // where that input is written, at 1x
};

const Field kFields[] = {
    {"name", &CardInputs::name, {kNameBlank, kSentenceBlank}},
    {"sex", &CardInputs::sex, {kSexBlank}},
    {"age", &CardInputs::age, {kAgeBlank}},
};

struct LongText {
    const char* what;
    QString text;
};

std::vector<LongText> longTexts() {
    const QString chinese = QStringLiteral("灌水小能手论坛元老大王");
    const QString latin = QStringLiteral("ForeverYoungWildAndFree");
    const QString mixed = QStringLiteral("灌水King小能手Max");
    const QString emoji = QStringLiteral("灌水👍🏽大王🇨🇳Forever😀");
    std::vector<LongText> texts;
    for (const int n : {5, 9, 12, 28, 60}) {
        texts.push_back({"Chinese", chars(chinese, n)});
        texts.push_back({"Latin", chars(latin, n)});
        texts.push_back({"mixed", chars(mixed, n)});
    }
    texts.push_back({"emoji, 9 clusters", emoji});
    texts.push_back({"emoji, repeated", emoji + emoji + emoji});
    texts.push_back(
        {"emoji only",
         QStringLiteral("👍🏽🇨🇳👨‍👩‍👧😀❤️👍🏽🇨🇳👨‍👩‍👧😀❤️")});
    texts.push_back({"the longest age", QStringLiteral("一百二十岁零三个月")});
    texts.push_back({"accents and descenders", QStringLiteral("Ångström-Jörg Ågjpqy Ÿ")});
    texts.push_back({"a line break", QStringLiteral("王五\n赵六")});
    texts.push_back({"trailing spaces", QStringLiteral("王五") + QString(40, u' ')});
    // A character buried under combining marks: taller than any blank at any size.
    texts.push_back({"stacked marks", QStringLiteral("Z") + QString(12, QChar(0x0301)) + QString(12, QChar(0x0316)) +
                                          QStringLiteral("algo")});
    return texts;
}

class TextFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::application(); }
};

// Each text in each of the name, sex and age boxes: every pixel it changes
// on the card lies inside that text's blanks, on every template, at 1x and
// (s times the blank) at 3x.
TEST_F(TextFit, EveryTextStaysInsideItsBlankOnEveryTemplate) {
    for (int index = 0; index < 4; ++index) {
        for (const Field& field : kFields) {
            // At 3x on one template: the blanks are the same on all four.
            for (const int s : {1, 3}) {
                if (s == 3 && index > 0) continue;
                CardInputs empty;
                empty.templateIndex = index;
                const QImage without = compose(empty, s);
                for (const LongText& text : longTexts()) {
                    CardInputs inputs = empty;
                    inputs.*field.input = text.text;
                    const std::vector<QPoint> changed = cardtest::differences(compose(inputs, s), without);
                    EXPECT_FALSE(changed.empty()) << text.what << " in the " << field.name << ": nothing written";
                    for (const QPoint& p : changed) {
                        const bool inside = std::any_of(field.blanks.begin(), field.blanks.end(),
                                                        [&](const QRect& b) { return scaled(b, s).contains(p); });
                        ASSERT_TRUE(inside)
                            << text.what << " (" << text.text.size() << " characters) in the " << field.name
                            << " of template " << index + 1 << " at " << s << "x reaches " << p.x() << "," << p.y();
                    }
                }
            }
        }
    }
}

// What the card always did for a text that fits: written by writeAt at its
// point in the card's font, at the card's size.
TEST_F(TextFit, ATextThatFitsIsWrittenExactlyAsBefore) {
    const card::CardTemplate& design = card::cardTemplates()[1];
    for (const QString& name : {QStringLiteral("王五"), QStringLiteral("灌水小能手"), QStringLiteral("Alexander"),
                                QStringLiteral("Ågjpqy"), QStringLiteral("王👍🏽🇨🇳")}) {
        SCOPED_TRACE(name.toStdString());
        for (const CardText which : {CardText::Name, CardText::NameInSentence}) {
            const card::FittedText fitted = card::fitCardText(design, which, name);
            EXPECT_EQ(fitted.text, name);
            EXPECT_EQ(fitted.pixelSize, 13);
            EXPECT_EQ(fitted.at, design.text(which).at);
            EXPECT_EQ(fitted.baseline, design.text(which).at.y() + 11);
            EXPECT_FALSE(fitted.shrunk);
            EXPECT_FALSE(fitted.cut);
        }
        CardInputs inputs;
        inputs.templateIndex = 1;
        Surface before(400, 280, DrawingState::cardCanvas());
        card::composeCard(before, inputs, kDate);
        card::useCardFont(before, design);
        before.setTextColour(design.colour);
        before.writeAt(245, 17, {name});
        before.writeAt(292, 107, {name});
        inputs.name = name;
        const std::vector<QPoint> changed = cardtest::differences(compose(inputs), before.memoryPicture());
        EXPECT_TRUE(changed.empty()) << changed.size() << " pixels differ";
    }
}

TEST_F(TextFit, ALongerTextIsWrittenSmallerOnTheSameBaselineThenCut) {
    const card::CardTemplate& design = card::cardTemplates()[0];
    struct Case {
        const char* what;
        CardText which;
        QString text;
        bool shrunk, cut;
    };
    const Case cases[] = {
        {"seven ideographs in the sentence", CardText::NameInSentence, chars(QStringLiteral("灌水小能手论坛"), 7), true,
         false},
        // Nine ideographs need 81 pixels at the 9-pixel floor; the age row has 79.
        {"the longest age", CardText::Age, QStringLiteral("一百二十岁零三个月"), true, true},
        {"28 ideographs", CardText::Name, chars(QStringLiteral("灌水小能手论坛元老大王"), 28), true, true},
        {"60 Latin letters", CardText::Name, chars(QStringLiteral("ForeverYoungWildAndFree"), 60), true, true},
        {"emoji", CardText::NameInSentence,
         QStringLiteral("👍🏽🇨🇳👨‍👩‍👧😀👍🏽🇨🇳👨‍👩‍👧😀"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const card::FittedText fitted = card::fitCardText(design, c.which, c.text);
        EXPECT_EQ(fitted.shrunk, c.shrunk);
        EXPECT_EQ(fitted.cut, c.cut);
        EXPECT_GE(fitted.pixelSize, card::kSmallestTextPixels);
        EXPECT_LT(fitted.pixelSize, 13);
        // The full-size baseline: the smaller text's cell starts lower.
        EXPECT_EQ(fitted.baseline, design.text(c.which).at.y() + 11);
        EXPECT_GT(fitted.at.y(), design.text(c.which).at.y());
        EXPECT_EQ(fitted.at.x(), design.text(c.which).at.x());
        if (c.cut) {
            // Whole characters from the start, then "…"; an emoji sequence is never split.
            EXPECT_EQ(fitted.pixelSize, card::kSmallestTextPixels);
            ASSERT_TRUE(fitted.text.endsWith(card::kEllipsis)) << fitted.text.toStdString();
            const QString head = fitted.text.chopped(1);
            EXPECT_GE(head.size(), 4) << fitted.text.toStdString();
            EXPECT_TRUE(c.text.startsWith(head)) << fitted.text.toStdString();
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, c.text);
            clusters.setPosition(head.size());
            EXPECT_TRUE(clusters.isAtBoundary()) << "cut inside a character: " << fitted.text.toStdString();
        } else {
            EXPECT_EQ(fitted.text, c.text);
        }
    }

    // On the card the smaller text's ideographs stand on the full-size
    // ones' baseline: their lowest ink rows match.
    CardInputs empty;
    const QImage without = compose(empty);
    CardInputs full = empty, small = empty;
    full.age = QStringLiteral("一百");
    small.age = QStringLiteral("一百二十岁零三个月");
    const QRect fullInk = inkBox(compose(full), without);
    const QRect smallInk = inkBox(compose(small), without);
    EXPECT_LE(std::abs(fullInk.bottom() - smallInk.bottom()), 1)
        << "full size ends at y " << fullInk.bottom() << ", smaller at " << smallInk.bottom();
    EXPECT_LT(smallInk.height(), fullInk.height());
}

// The 3x card writes what the 1x card writes, at three times the size: the
// ink of each text covers three times the 1x ink's box, within two 1x
// pixels (glyphs are hinted and smoothed at each size) and, at its right
// end, two 3x pixels more per character written (each advance rounds to
// whole pixels at its own size; an emoji's by up to that much). A different
// size step or cut would move the right edge by a character or more.
TEST_F(TextFit, TheThreeTimesCardMakesTheOneTimesCardsChoice) {
    const card::CardTemplate& design = card::cardTemplates()[2];
    for (const LongText& text : longTexts()) {
        SCOPED_TRACE(text.what + std::string(", ") + std::to_string(text.text.size()) + " characters");
        CardInputs empty;
        empty.templateIndex = 2;
        CardInputs inputs = empty;
        inputs.age = text.text;
        const QRect one = inkBox(compose(inputs), compose(empty));
        const QRect three = inkBox(compose(inputs, 3), compose(empty, 3));
        ASSERT_FALSE(one.isEmpty());
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme,
                                     card::fitCardText(design, CardText::Age, text.text).text);
        int written = 0;
        while (clusters.toNextBoundary() > 0) ++written;
        EXPECT_LE(std::abs(three.left() - 3 * one.left()), 6);
        EXPECT_LE(std::abs(three.right() - (3 * one.right() + 2)), 6 + 2 * written);
        EXPECT_LE(std::abs(three.top() - 3 * one.top()), 6);
        EXPECT_LE(std::abs(three.bottom() - (3 * one.bottom() + 2)), 6);
    }
}

}  // namespace
