// The window on a screen of device pixel ratio 2: the visible card is the
// card composed at 2x, painted one card pixel to one screen pixel, while the
// hidden twin stays the 1x card. Seen from inside the program, and on the
// screen of a real X server as a person sees it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>

#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/handlers.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
#include "support/x_server.h"

namespace {

TEST(DenseScreen, TheCanvasShowsTheCardAtTwiceItsScale) {
    // Read when the application is made, which the first launch does.
    qputenv("QT_SCALE_FACTOR", QByteArray("2"));
    const std::unique_ptr<app::Window> window = apptest::launch();
    ASSERT_TRUE(window);
    auto* canvas = window->control<app::DrawPanel>(QStringLiteral("画板1"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->devicePixelRatioF(), 2.0);

    card::CardInputs inputs;
    inputs.templateIndex = window->control<app::ComboBox>(QStringLiteral("组合框2"))->currentIndex();
    inputs.photoPath = window->control<app::EditBox>(QStringLiteral("编辑框1"))->text();
    inputs.name = window->control<app::EditBox>(QStringLiteral("编辑框2"))->text();
    inputs.sex = window->control<app::ComboBox>(QStringLiteral("组合框1"))->currentText();
    inputs.age = window->control<app::EditBox>(QStringLiteral("编辑框3"))->text();
    const card::CardDate today = card::CardDate::today();
    card::Surface twice(800, 560, card::DrawingState::cardCanvas());
    card::composeCard(twice, inputs, today, 2);

    QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, twice.memoryPicture());

    const auto* twin = qobject_cast<app::DrawPanel*>(window->unit(app::offscreenCanvas.control)->widget);
    card::Surface once(400, 280, card::DrawingState::cardCanvas());
    card::composeCard(once, inputs, today, 1);
    EXPECT_EQ(twin->surface().memoryPicture(), once.memoryPicture());
}

// Where `card` lies, pixel for pixel, inside `screen`; (-1, -1) when nowhere.
QPoint findExactly(const QImage& screen, const QImage& card) {
    const QRgb corner = card.pixel(0, 0);
    for (int y = 0; y + card.height() <= screen.height(); ++y) {
        for (int x = 0; x + card.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != corner || screen.pixel(x + 399, y + 279) != card.pixel(399, 279)) continue;
            if (screen.copy(x, y, card.width(), card.height()) == card) return {x, y};
        }
    }
    return {-1, -1};
}

// The renderer's card of the window's starting texts and choices at
// `scale`, written to `file`; empty on success, else the renderer's words.
QString renderStartingCard(int scale, const QString& file) {
    QProcess render;
    render.start(QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render"),
                 {QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--name"),
                  QStringLiteral("tessi.cn"), QStringLiteral("--sex"), QStringLiteral("男"), QStringLiteral("--age"),
                  QString(), QStringLiteral("--scale"), QString::number(scale), QStringLiteral("-o"), file});
    if (render.waitForFinished(60000) && render.exitCode() == 0) return {};
    return QString::fromLocal8Bit(render.readAllStandardError()) + QStringLiteral(" (the renderer failed)");
}

TEST(DenseScreen, TheRealWindowAtScaleTwoShowsTheRenderersTwoXCard) {
    if (!support::XServer::available()) GTEST_SKIP() << "needs Xvfb and xdotool";
    support::XServer server;
    // The window at twice its size needs more than 1024 x 768.
    ASSERT_TRUE(server.start(QStringLiteral("1600x1200")));
    QProcessEnvironment env = server.environment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));

    // The first card the window shows: its starting texts and choices.
    QTemporaryDir folder;
    const QString expectedFile = folder.filePath(QStringLiteral("card@2x.png"));
    ASSERT_EQ(renderStartingCard(2, expectedFile), QString());
    const QDate renderedOn = QDate::currentDate();
    const QImage expected = QImage(expectedFile).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(800, 560));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESS_BINARY_DIR "/app/tessivanev"), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString window = server.waitForWindow(QStringLiteral("^Tessivanev1\\.0$"), 20000);
    QImage screen;
    QPoint at(-1, -1);
    if (!window.isEmpty()) {
        // Painting may follow the mapping by a moment.
        for (int attempt = 0; attempt < 20 && at.x() < 0; ++attempt) {
            QThread::msleep(200);
            screen = server.screenshot();
            if (!screen.isNull()) at = findExactly(screen, expected);
        }
    }
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(window.isEmpty()) << "the window never appeared";
    ASSERT_FALSE(screen.isNull()) << "the screen could not be read";
    if (QDate::currentDate() != renderedOn) GTEST_SKIP() << "the date changed while the test ran";
    EXPECT_GE(at.x(), 0) << "the 2x card is nowhere on the screen, pixel for pixel";
}

// At a fractional scale (150 %) the screen's card is a clean rendering of the
// card at that size: compared with the renderer's 3x card reduced by an
// averaging filter, every stroke of its texts is there (no ink pixel of the
// reduced card is left light on the screen).
TEST(DenseScreen, AtOneAndAHalfTheScreensCardKeepsEveryStroke) {
    if (!support::XServer::available()) GTEST_SKIP() << "needs Xvfb and xdotool";
    support::XServer server;
    ASSERT_TRUE(server.start(QStringLiteral("1280x1024")));
    QProcessEnvironment env = server.environment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));

    QTemporaryDir folder;
    const QString largeFile = folder.filePath(QStringLiteral("card@3x.png"));
    ASSERT_EQ(renderStartingCard(3, largeFile), QString());
    const QImage expected = QImage(largeFile)
                                .convertToFormat(QImage::Format_RGB32)
                                .scaled(600, 420, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESS_BINARY_DIR "/app/tessivanev"), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString window = server.waitForWindow(QStringLiteral("^Tessivanev1\\.0$"), 20000);
    QThread::msleep(1000);  // painting may follow the mapping by a moment
    const QImage screen = window.isEmpty() ? QImage() : server.screenshot();
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(window.isEmpty()) << "the window never appeared";
    ASSERT_FALSE(screen.isNull()) << "the screen could not be read";

    // Where the card lies: the place whose pixels differ least from the
    // reduced card, sampled on a grid.
    const auto difference = [&](QPoint at, int step) {
        qint64 sum = 0;
        for (int y = 0; y < expected.height(); y += step)
            for (int x = 0; x < expected.width(); x += step) {
                const QRgb a = screen.pixel(at.x() + x, at.y() + y), b = expected.pixel(x, y);
                sum += std::abs(qGray(a) - qGray(b));
            }
        return sum;
    };
    QPoint at(-1, -1);
    qint64 best = -1;
    for (int y = 0; y + expected.height() <= screen.height(); ++y)
        for (int x = 0; x + expected.width() <= screen.width(); ++x)
            if (const qint64 d = difference({x, y}, 23); best < 0 || d < best) {
                best = d;
                at = {x, y};
            }
    ASSERT_GE(at.x(), 0);
    // The texts' blanks: every pixel the reduced card inks darkly is dark on
    // the screen too, where a dropped stroke would leave it light.
    const QRect blanks[] = {card::kNameBlank, card::kNameInSentenceBlank, card::kSexBlank, card::kAgeBlank,
                            card::kYearBlank, card::kMonthBlank,          card::kDayBlank};
    int ink = 0, lost = 0;
    for (const QRect& blank : blanks) {
        const QRect shown(blank.topLeft() * 1.5, blank.size() * 1.5);
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x) {
                if (qGray(expected.pixel(x, y)) >= 128) continue;
                ++ink;
                if (qGray(screen.pixel(at.x() + x, at.y() + y)) > 190) ++lost;
            }
    }
    EXPECT_GT(ink, 100) << "the texts were not found";
    EXPECT_EQ(lost, 0) << "of " << ink << " ink pixels, " << lost << " are light on the screen";
}

}  // namespace
