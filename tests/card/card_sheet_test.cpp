// Cards on paper: the sheet's geometry, and PDFs read back with poppler's
// tools the way a user's viewer and printer read them: the page's size, the
// card's place and size in millimetres, the text as text in an embedded
// font, the cut marks, and the pixels against the composed card.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "card/card_composer.h"
#include "card/card_layout.h"
#include "card/card_sheet.h"
#include "card/card_templates.h"
#include "card/surface.h"
#include "card/text_fit.h"
#include "support/application.h"
#include "support/pdf_tools.h"

namespace {

constexpr int kDpi = 300;
// "小" and "女" share their glyphs with Kangxi radicals: the PDF must still
// give them back as the ideographs.
const QString kName = QStringLiteral("张小丰");

card::CardInputs someInputs(int templateIndex = 0) {
    card::CardInputs inputs;
    inputs.templateIndex = templateIndex;
    inputs.name = kName;
    inputs.sex = QStringLiteral("女");
    inputs.age = QStringLiteral("42");
    return inputs;
}

const card::CardDate kDate{2025, 1, 9};

QRect dotsOf(const QRectF& mm) {
    return QRectF(support::mmToDots(mm.left(), kDpi), support::mmToDots(mm.top(), kDpi),
                  support::mmToDots(mm.width(), kDpi), support::mmToDots(mm.height(), kDpi))
        .toAlignedRect();
}

TEST(SheetGeometry, TwoByFourDefaultCardsCentredOnA4AndLetterAndNoMarkOnACard) {
    struct Case {
        card::Paper paper;
        QSizeF paperMm;
    };
    for (const Case& c : {Case{card::Paper::A4, {210, 297}}, Case{card::Paper::Letter, {215.9, 279.4}}}) {
        SCOPED_TRACE(c.paperMm.width());
        const auto sheet = card::sheetGeometry(c.paper);
        ASSERT_TRUE(sheet);
        EXPECT_NEAR(sheet->paperMm.width(), c.paperMm.width(), 0.1);
        EXPECT_NEAR(sheet->paperMm.height(), c.paperMm.height(), 0.1);
        EXPECT_EQ(sheet->columns, 2);
        EXPECT_EQ(sheet->rows, 4);
        EXPECT_EQ(sheet->cardRectMm(0).size(), QSizeF(90, 63));
        EXPECT_NEAR(sheet->cardRectMm(0).left(), (c.paperMm.width() - 180) / 2, 0.1);
        EXPECT_NEAR(sheet->cardRectMm(0).top(), (c.paperMm.height() - 252) / 2, 0.1);
        // Row by row, touching: slot 1 right of slot 0, slot 2 below it.
        EXPECT_EQ(sheet->cardRectMm(1).topLeft(), sheet->cardRectMm(0).topRight());
        EXPECT_EQ(sheet->cardRectMm(2).topLeft(), sheet->cardRectMm(0).bottomLeft());

        for (int filled : {1, 3, 8}) {
            const std::vector<QLineF> marks = sheet->cutMarksMm(filled);
            // Each filled card's four edges are marked at both ends of the cut.
            EXPECT_GE(marks.size(), 4u);
            for (const QLineF& mark : marks) {
                const QRectF box = QRectF(mark.p1(), mark.p2()).normalized().adjusted(-0.1, -0.1, 0.1, 0.1);
                EXPECT_TRUE(QRectF(QPointF(0, 0), sheet->paperMm).contains(box));
                for (int slot = 0; slot < sheet->cardsPerSheet(); ++slot)
                    EXPECT_FALSE(box.intersects(sheet->cardRectMm(slot))) << "a cut mark on card " << slot;
            }
        }
    }
}

TEST(SheetGeometry, OtherCardSizesFitAsManyAsTheMarginsAllowAndAnOversizedCardNone) {
    EXPECT_TRUE(card::hasCardProportions({90, 63}));
    EXPECT_TRUE(card::hasCardProportions({85, 59.5}));
    EXPECT_FALSE(card::hasCardProportions({85, 55}));
    const auto small = card::sheetGeometry(card::Paper::A4, {50, 35});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->columns, 4);  // (210 - 10) / 50
    EXPECT_EQ(small->rows, 8);     // (297 - 10) / 35
    const auto one = card::sheetGeometry(card::Paper::A4, {200, 140});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->cardsPerSheet(), 2);
    EXPECT_FALSE(card::sheetGeometry(card::Paper::A4, {201, 140.7}));
    EXPECT_FALSE(card::sheetGeometry(card::Paper::Letter, {0, 0}));
}

class CardPdf : public ::testing::Test {
protected:
    void SetUp() override {
        support::application();
        TESS_SKIP_WITHOUT_PDF_TOOLS();
        ASSERT_TRUE(dir_.isValid());
    }
    QString pdfOf(const std::vector<const card::PrintedCard*>& cards, card::Paper paper = card::Paper::A4) {
        sheet_ = *card::sheetGeometry(paper);
        const std::vector<std::uint8_t> bytes = card::cardsPdf(sheet_, cards, kName);
        EXPECT_FALSE(bytes.empty());
        return support::writePdfFile(dir_, bytes);
    }
    QTemporaryDir dir_;
    card::SheetGeometry sheet_;
};

TEST_F(CardPdf, OneCardPageHasThePapersSizeAndTheCardItsPlaceAndSizeInMillimetres) {
    const card::PrintedCard printed = card::printedCard(someInputs(), kDate);
    for (const auto& [paper, points] :
         {std::pair{card::Paper::A4, QSizeF(595.28, 841.89)}, std::pair{card::Paper::Letter, QSizeF(612, 792)}}) {
        const QString pdf = pdfOf({&printed}, paper);
        EXPECT_EQ(support::pdfPages(pdf), 1);
        const QSizeF size = support::pdfPageSizePoints(pdf);
        EXPECT_NEAR(size.width(), points.width(), 0.5);
        EXPECT_NEAR(size.height(), points.height(), 0.5);

        // The card's inked box, looked for up to 1 mm around where it
        // belongs (the cut marks start 1.5 mm out), is the card to a pixel
        // at 300 dpi (0.085 mm).
        const QImage page = support::pdfPage(pdf, 1, kDpi);
        ASSERT_EQ(page.width(), qRound(support::mmToDots(sheet_.paperMm.width(), kDpi)));
        const QRect expected = dotsOf(sheet_.cardRectMm(0));
        const QRect found = support::inkedBox(page, expected.adjusted(-12, -12, 12, 12));
        EXPECT_NEAR(found.left(), expected.left(), 1);
        EXPECT_NEAR(found.top(), expected.top(), 1);
        EXPECT_NEAR(found.width(), support::mmToDots(90, kDpi), 2);
        EXPECT_NEAR(found.height(), support::mmToDots(63, kDpi), 2);
    }
}

TEST_F(CardPdf, TextIsSearchableInAnEmbeddedFont) {
    const card::PrintedCard printed = card::printedCard(someInputs(), kDate);
    const QString pdf = pdfOf({&printed});
    const QString text = support::pdfText(pdf);
    EXPECT_EQ(text.count(kName), 2) << text.toStdString();  // the name is written twice
    for (const char* word : {"女", "42", "2025", "10"}) EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;

    const QStringList fonts = support::pdfTool(QStringLiteral("pdffonts"), {pdf}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(fonts.size(), 3) << "no font in the PDF: the text was drawn as paths";
    for (int i = 2; i < fonts.size(); ++i) {
        // name type encoding emb sub uni object ID: "emb" is the fourth field from the right.
        const QStringList fields = fonts[i].simplified().split(' ');
        ASSERT_GE(fields.size(), 7);
        EXPECT_EQ(fields[fields.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
}

TEST_F(CardPdf, ALongNameIsPrintedAsTheCardFitsIt) {
    card::CardInputs inputs = someInputs();
    inputs.name = QStringLiteral("欧阳诸葛司马上官慕容长孙宇文轩辕");
    const card::FittedText fitted = card::fitCardText(*card::cardTemplate(0), card::CardText::Name, inputs.name);
    ASSERT_TRUE(fitted.cut);
    const card::PrintedCard printed = card::printedCard(inputs, kDate);
    const QString text = support::pdfText(pdfOf({&printed}));
    EXPECT_TRUE(text.contains(fitted.text)) << text.toStdString();
    EXPECT_FALSE(text.contains(inputs.name));
}

TEST_F(CardPdf, CutMarksAreInkedInTheMarginsAndTheMarginsHoldNothingElse) {
    const card::PrintedCard printed = card::printedCard(someInputs(1), kDate);
    const QString pdf =
        pdfOf(card::cardsFor(card::PrintChoice::FullSheet, *card::sheetGeometry(card::Paper::A4), printed));
    const QImage page = support::pdfPage(pdf, 1, kDpi);
    const QRect grid = dotsOf(sheet_.cardRectMm(0)) | dotsOf(sheet_.cardRectMm(7));

    // Every mark is drawn, as a thin line (0.15 mm: a pixel or two at 300 dpi).
    QImage marksOnly(page.size(), QImage::Format_RGB32);
    marksOnly.fill(Qt::white);
    {
        QPainter painter(&marksOnly);
        painter.setPen(QPen(Qt::black, 3));
        for (const QLineF& mark : sheet_.cutMarksMm(8)) {
            const QLineF dots(support::mmToDots(mark.x1(), kDpi), support::mmToDots(mark.y1(), kDpi),
                              support::mmToDots(mark.x2(), kDpi), support::mmToDots(mark.y2(), kDpi));
            painter.drawLine(dots);
            EXPECT_FALSE(support::inkedBox(
                             page, QRectF(dots.p1(), dots.p2()).normalized().toAlignedRect().adjusted(-1, -1, 1, 1))
                             .isEmpty())
                << "no mark at " << mark.x1() << "," << mark.y1() << " mm";
        }
    }
    // Outside the grid, ink only where a mark is: none strays onto a card,
    // and nothing else is printed in the margins.
    int stray = 0;
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (grid.adjusted(-2, -2, 2, 2).contains(x, y) || !support::isInked(page.pixel(x, y))) continue;
            ++inked;
            if (!support::isInked(marksOnly.pixel(x, y))) ++stray;
        }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(stray, 0);
    // The marks are thin: well under 1 % of the margins is inked.
    EXPECT_LT(inked, (page.width() * page.height() - grid.width() * grid.height()) / 100);
}

// The mean difference per channel (0 to 255) between `page` inside `area`
// and `card`, whose (0, 0) lies at `origin` on the page.
double meanDifference(const QImage& page, const QRect& area, const QImage& card, const QPoint& origin) {
    double sum = 0;
    long count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = page.pixel(x, y);
            const QRgb b = card.pixel(x - origin.x(), y - origin.y());
            sum +=
                (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))) / 3.0;
            ++count;
        }
    return count > 0 ? sum / double(count) : 255.0;
}

// Every card of a sheet at 300 dpi against the card composed at 3x (as the
// window composes it) brought to the same size with Qt's smooth scaling.
// The two resample the artwork's fine lines differently (poppler averages
// areas, Qt filters; the card sits a fraction of a dot off the 300 dpi
// grid), and the texts are outlines on paper but hinted pixels in the
// composed card, so the pixels are not equal: flat areas agree to a level,
// edges do not. Tolerance, measured 6.3 to 8.7 here: a mean difference
// under 10 of 255 per channel over the card, under 0.6 times what the same
// comparison measures with the card four dots (a third of a millimetre)
// off, and, in the name's blank, under half of what the card without its
// texts measures there, so a missing or misplaced text fails.
TEST_F(CardPdf, ASheetAt300DpiMatchesTheCardComposedAtThatSize) {
    for (int templateIndex = 0; templateIndex < 4; ++templateIndex) {
        SCOPED_TRACE(templateIndex);
        const card::PrintedCard printed = card::printedCard(someInputs(templateIndex), kDate);
        const QString pdf =
            pdfOf(card::cardsFor(card::PrintChoice::FullSheet, *card::sheetGeometry(card::Paper::A4), printed));
        const QImage page = support::pdfPage(pdf, 1, kDpi);

        card::Surface composed(1200, 840, card::DrawingState::cardCanvas());
        card::CardInputs inputs = someInputs(templateIndex);
        ASSERT_EQ(card::composeCard(composed, inputs, kDate, 3), card::ComposeResult::DefaultPhoto);
        const QImage withTexts = composed.memoryPicture().copy();
        inputs.drawTexts = false;
        card::composeCard(composed, inputs, kDate, 3);
        const QImage withoutTexts = composed.memoryPicture().copy();

        for (int slot : {0, 5}) {
            SCOPED_TRACE(slot);
            const QRectF mm = sheet_.cardRectMm(slot);
            const QPoint origin(qRound(support::mmToDots(mm.left(), kDpi)), qRound(support::mmToDots(mm.top(), kDpi)));
            const QSize size(qRound(support::mmToDots(mm.width(), kDpi)), qRound(support::mmToDots(mm.height(), kDpi)));
            const auto scaled = [&](const QImage& card) {
                return card.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            const QImage want = scaled(withTexts);
            const QRect inside = QRect(origin, size).adjusted(4, 4, -4, -4);
            const double aligned = meanDifference(page, inside, want, origin);
            const double offByAThirdMm = meanDifference(page, inside, want, origin + QPoint(4, 4));
            EXPECT_LT(aligned, 10.0);
            EXPECT_LT(aligned, offByAThirdMm * 0.6) << "the card is not where it belongs";

            const double toDots = size.width() / double(card::kCardWidth);
            const QRect blank = QRectF(card::kNameBlank.left() * toDots, card::kNameBlank.top() * toDots,
                                       card::kNameBlank.width() * toDots, card::kNameBlank.height() * toDots)
                                    .toRect()
                                    .translated(origin);
            const double withText = meanDifference(page, blank, want, origin);
            const double withoutText = meanDifference(page, blank, scaled(withoutTexts), origin);
            EXPECT_LT(withText, withoutText / 2) << "the name on paper is not where the card has it";
        }
    }
}

TEST_F(CardPdf, ASheetOfCardsRunsOnToFurtherPagesInOrder) {
    std::vector<card::PrintedCard> cards;
    for (int i = 0; i < 11; ++i) {
        card::CardInputs inputs = someInputs(i % 4);
        inputs.name = QStringLiteral("名%1号").arg(i);
        cards.push_back(card::printedCard(inputs, kDate));
    }
    std::vector<const card::PrintedCard*> pointers;
    for (const card::PrintedCard& one : cards) pointers.push_back(&one);
    const QString pdf = pdfOf(pointers);
    EXPECT_EQ(support::pdfPages(pdf), 2);
    const QString text = support::pdfText(pdf);
    qsizetype last = -1;
    for (int i = 0; i < 11; ++i) {
        const qsizetype at = text.indexOf(QStringLiteral("名%1号").arg(i));
        EXPECT_GT(at, last) << "card " << i << " out of order";
        last = at;
    }
    // The second page holds three cards: the fourth slot is paper.
    const QImage second = support::pdfPage(pdf, 2, 100);
    const QRectF empty = sheet_.cardRectMm(3);
    const QRect emptyDots(qRound(empty.left() * 100 / 25.4) + 2, qRound(empty.top() * 100 / 25.4) + 2,
                          qRound(empty.width() * 100 / 25.4) - 4, qRound(empty.height() * 100 / 25.4) - 4);
    EXPECT_TRUE(support::inkedBox(second, emptyDots).isEmpty());
}

TEST(PrintedCard, AnOutOfRangeTemplateHasNothingToPrint) {
    support::application();
    card::CardInputs inputs = someInputs(7);
    const card::PrintedCard printed = card::printedCard(inputs, kDate);
    EXPECT_EQ(printed.result, card::ComposeResult::TemplateOutOfRange);
    EXPECT_TRUE(printed.isNull());
    const card::PrintedCard* cards[] = {&printed};
    EXPECT_TRUE(card::cardsPdf(*card::sheetGeometry(card::Paper::A4), cards, {}).empty());
}

}  // namespace

namespace {

TEST(PrintedCard, ItsPicturesAreTheCardComposedWithoutTextsAndShareTheTemplate) {
    support::application();
    QTemporaryDir dir;
    // A photo of its own, so that the overlay holds more than the placeholder.
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 60));
    ASSERT_TRUE(photo.save(dir.filePath(QStringLiteral("face.png"))));
    for (const QString& photoPath : {QString(), dir.filePath(QStringLiteral("face.png"))}) {
        card::CardInputs inputs = someInputs(2);
        inputs.photoPath = photoPath;
        const card::PrintedCard printed = card::printedCard(inputs, kDate);
        inputs.drawTexts = false;
        card::Surface composed(1200, 840, card::DrawingState::cardCanvas());
        card::composeCard(composed, inputs, kDate, 3);
        EXPECT_EQ(printed.pictures(), composed.memoryPicture().convertToFormat(QImage::Format_RGB32));
        EXPECT_LT(printed.overlay.width() * printed.overlay.height(), 1200 * 840 / 10);
        EXPECT_EQ(printed.background.cacheKey(), card::templateBackground(2, 3).cacheKey());
    }
}

}  // namespace
