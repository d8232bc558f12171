// The card at 2x and 3x against the 1x card: the same card, only sharper.
// Averaged down to 1x it matches the 1x card, and its printed labels, blanks
// and photo area lie at s times their 1x places.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "card/card_composer.h"
#include "card/scaled_artwork.h"
#include "card_test_support.h"
#include "pictures/assets.h"

namespace {

using card::CardDate;
using card::CardInputs;
using card::ComposeResult;
using card::DrawingState;
using card::Surface;

// The tests' own copies of the layout's numbers.
constexpr QSize kCard(400, 280);
constexpr QRect kPhotoBox(324, 15, 60, 65);
// Label ink boxes (first and last inked pixel) and blanks on every template's panel.
constexpr QRect kLabels[] = {
    QRect(QPoint(213, 18), QPoint(242, 28)),    // 姓名：
    QRect(QPoint(213, 34), QPoint(242, 44)),    // 性别：
    QRect(QPoint(213, 51), QPoint(242, 61)),    // 年龄：
    QRect(QPoint(297, 222), QPoint(354, 232)),  // 有效期限：
    QRect(QPoint(224, 241), QPoint(277, 251)),  // 发证日期：
};
constexpr QRect kBlanks[] = {
    QRect(QPoint(245, 17), QPoint(320, 62)),    // name, sex and age, left of the photo
    QRect(QPoint(290, 107), QPoint(362, 117)),  // the name in the sentence
    QRect(QPoint(356, 222), QPoint(373, 232)),  // the validity years
};

// The bound on the texts' mean difference on the worst blank at 2x and 3x.
// Measured: 6.9 at 2x, 8.7 at 3x; with every text one scaled pixel lower 9.6
// or more, one scaled pixel to the right 23 or more, at the 1x em height 40.
constexpr double textMeanBound(int scale) { return scale == 2 ? 8.0 : 9.5; }

struct Difference {
    double mean = 0;  // over every channel of every pixel
    int largest = 0;
    double farOff = 0;  // the share of pixels with a channel more than 64 off
};

// Each s × s block of the scaled card as its channels' rounded mean.
QImage averagedDown(const QImage& scaled, int s) {
    QImage out(kCard, QImage::Format_RGB32);
    for (int y = 0; y < kCard.height(); ++y)
        for (int x = 0; x < kCard.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx) {
                    const QRgb p = scaled.pixel(x * s + dx, y * s + dy);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            const int n = s * s;
            out.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    return out;
}

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    long long sum = 0;
    int far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max(
                    {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 64)
                ++far;
            for (const int channel :
                 {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) {
                sum += channel;
                d.largest = std::max(d.largest, channel);
            }
        }
    d.mean = static_cast<double>(sum) / (3.0 * a.width() * a.height());
    d.farOff = static_cast<double>(far) / (a.width() * a.height());
    return d;
}

QRect scaled(const QRect& r, int s) { return QRect(r.left() * s, r.top() * s, r.width() * s, r.height() * s); }

// The box of print-ink pixels (dark grey to black) inside `area`.
QRect inkIn(const QImage& picture, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 96) ink |= QRect(x, y, 1, 1);
    return ink;
}

QImage template1x(int index) {
    const std::span<const std::uint8_t> bytes = pictures::templatePicture(index + 1);
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP").convertToFormat(QImage::Format_RGB32);
}

class CardScale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::application(); }

    static QImage compose(const CardInputs& inputs, int s) {
        Surface surface(kCard.width() * s, kCard.height() * s, DrawingState::cardCanvas());
        EXPECT_NE(card::composeCard(surface, inputs, CardDate{2025, 1, 9}, s), ComposeResult::TemplateOutOfRange);
        return surface.memoryPicture().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CardScale, CardsAtTwoAndThreeAveragedDownMatchTheOneXCard) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A photo with smooth shading and a hard edge, larger than the 3x area.
    const QString photo = dir.filePath(QStringLiteral("photo.bmp"));
    ASSERT_TRUE(cardtest::writeFile(photo, cardtest::bmp24(240, 260, [](int x, int y) {
                                        return x > 120 && y < 130 ? qRgb(200, 40, 40) : qRgb(x, y * 255 / 260, 128);
                                    })));
    CardInputs inputs;
    inputs.photoPath = photo;
    inputs.name = QStringLiteral("张三丰");
    inputs.sex = QStringLiteral("保密");
    inputs.age = QStringLiteral("108");
    for (const bool withPhoto : {true, false}) {
        inputs.photoPath = withPhoto ? photo : QString();
        for (int index = 0; index < 4; ++index) {
            inputs.templateIndex = index;
            const QImage one = compose(inputs, 1);
            for (const int s : {2, 3}) {
                const QImage card = compose(inputs, s);
                ASSERT_EQ(card.size(), kCard * s);
                const Difference d = difference(averagedDown(card, s), one);
                std::printf("template %d, %s, %dx: mean %.2f, largest %d, %.2f%% of pixels more than 64 off\n",
                            index + 1, withPhoto ? "photo" : "default photo", s, d.mean, d.largest, 100 * d.farOff);
                // Hinted 1x print and text snap to whole pixels where the
                // larger ones do not, so single strokes may differ by most of
                // the range (measured: mean 3.4 to 3.8 at 2x and 4.3 to 4.8 at
                // 3x, largest 227 to 241, 1.6 to 3.2 % of pixels more than 64
                // off); a text or picture moved by one 1x pixel or drawn at
                // the wrong size goes far beyond these bounds.
                EXPECT_LT(d.mean, 6.0) << "template " << index + 1 << " at " << s << "x";
                EXPECT_LT(d.farOff, 0.045) << "template " << index + 1 << " at " << s << "x";
                // Where the texts are written, on the panel's blanks: a text
                // a pixel out of place or at the wrong size shows here.
                double textMean = 0;
                for (const QRect& blank : kBlanks)
                    textMean = std::max(textMean, difference(averagedDown(card, s).copy(blank), one.copy(blank)).mean);
                std::printf("  texts: mean %.2f on the worst blank\n", textMean);
                EXPECT_LT(textMean, textMeanBound(s)) << "template " << index + 1 << " at " << s << "x";
                // The photo area alone: the frame and the photo it holds.
                const Difference photoArea = difference(averagedDown(card, s).copy(kPhotoBox), one.copy(kPhotoBox));
                EXPECT_LT(photoArea.mean, 3.0) << "template " << index + 1 << " at " << s << "x";
            }
        }
    }
}

TEST_F(CardScale, LabelsBlanksAndThePhotoAreaSitAtScaleTimesTheirPlaces) {
    for (int index = 0; index < 4; ++index) {
        const QImage one = template1x(index);
        for (const int s : {2, 3}) {
            const QImage big = card::scaledTemplate(index, s);
            ASSERT_EQ(big.size(), kCard * s) << "template " << index + 1;
            for (const QRect& label : kLabels) {
                const QRect near = label.adjusted(-2, -2, 2, 2);
                const QRect at1 = inkIn(one, near);
                const QRect atS = inkIn(big, scaled(near, s));
                // Within one 1x pixel of s times the 1x ink's edges.
                const QRect expected = scaled(at1, s);
                EXPECT_LE(std::abs(atS.left() - expected.left()), s) << index + 1 << " " << s;
                EXPECT_LE(std::abs(atS.top() - expected.top()), s) << index + 1 << " " << s;
                EXPECT_LE(std::abs(atS.right() - expected.right()), s) << index + 1 << " " << s;
                EXPECT_LE(std::abs(atS.bottom() - expected.bottom()), s) << index + 1 << " " << s;
            }
            for (const QRect& blank : kBlanks)
                EXPECT_TRUE(inkIn(big, scaled(blank, s)).isEmpty()) << "template " << index + 1 << " at " << s;
        }
    }

    // The photo fills s × the area under an s-pixel frame: a red photo shows
    // red from the ring inside the frame, and nothing red outside the area.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("red.bmp"));
    ASSERT_TRUE(cardtest::writeFile(photo, cardtest::bmp24(30, 41, [](int, int) { return qRgb(255, 0, 0); })));
    CardInputs inputs;
    inputs.photoPath = photo;
    for (const int s : {1, 2, 3}) {
        const QImage card = compose(inputs, s);
        const QRect area = scaled(kPhotoBox, s);
        for (int y = area.top() - 1; y <= area.bottom() + 1; ++y)
            for (int x = area.left() - 1; x <= area.right() + 1; ++x) {
                const int ring = std::min({x - area.left(), y - area.top(), area.right() - x, area.bottom() - y});
                const QRgb expected = ring < 0 ? 0 : ring < s ? 0x000000u : 0xFF0000u;
                const QRgb got = card.pixel(x, y) & 0xFFFFFFu;
                if (ring < 0) ASSERT_NE(got, 0xFF0000u) << s << "x at " << x << "," << y;
                else ASSERT_EQ(got, expected) << s << "x at " << x << "," << y;
            }
    }
}

}  // namespace
