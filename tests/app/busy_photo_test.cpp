// A big photo never freezes the real window: while a 24-megapixel PNG is
// decoded, a name typed into the name box shows on the screen's card before
// the photo does, and once the decode ends the screen shows exactly the card
// the renderer makes of the same inputs.
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <random>
#include <vector>

#include "card/card_layout.h"
#include "support/x_server.h"

namespace {

// A photo whose decode takes a while: 6000 × 4000, smooth bands with fine
// noise so that it compresses as a real photo does.
QString writeBigPng(const QTemporaryDir& dir) {
    QImage image(6000, 4000, QImage::Format_RGB888);
    std::mt19937 noise(7);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const auto grain = static_cast<int>(noise() % 24u);
            row[3 * x] = static_cast<uchar>((x / 24 + grain) & 0xFF);
            row[3 * x + 1] = static_cast<uchar>((y / 16 + grain) & 0xFF);
            row[3 * x + 2] = static_cast<uchar>(((x + y) / 40) & 0xFF);
        }
    }
    const QString path = dir.filePath(QStringLiteral("big.png"));
    return image.save(path, "PNG") ? path : QString();
}

// Where `card` lies, pixel for pixel, inside `screen`; (-1, -1) when nowhere.
QPoint findExactly(const QImage& screen, const QImage& card) {
    for (int y = 0; y + card.height() <= screen.height(); ++y)
        for (int x = 0; x + card.width() <= screen.width(); ++x)
            if (screen.pixel(x, y) == card.pixel(0, 0) && screen.copy(x, y, card.width(), card.height()) == card)
                return {x, y};
    return {-1, -1};
}

TEST(BusyPhoto, TypedTextShowsBeforeABigPhotoAndTheEndIsTheRenderersCard) {
    if (!support::XServer::available()) GTEST_SKIP() << "needs Xvfb and xdotool";
    QTemporaryDir folder;
    const QString photo = writeBigPng(folder);
    ASSERT_FALSE(photo.isEmpty());
    support::XServer server;
    ASSERT_TRUE(server.start());
    const QProcessEnvironment env = server.environment();

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESS_BINARY_DIR "/app/tessivanev"), {photo});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString window = server.waitForWindow(QStringLiteral("^Tessivanev1\\.0$"), 20000);
    ASSERT_FALSE(window.isEmpty()) << "the window never appeared";
    // A click in the name box, its text selected and replaced by what is typed.
    server.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, env);
    server.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("95"),
                    QStringLiteral("50"), QStringLiteral("click"), QStringLiteral("1")},
                   env);
    server.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}, env);
    server.xdotool({QStringLiteral("type"), QStringLiteral("ABC")}, env);
    std::vector<QImage> shots;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) shots.push_back(server.screenshot());

    // The card the renderer makes of the same inputs.
    const QString expectedFile = folder.filePath(QStringLiteral("card.png"));
    QProcess render;
    render.start(QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render"),
                 {QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--name"), QStringLiteral("ABC"),
                  QStringLiteral("--sex"), QStringLiteral("男"), QStringLiteral("--age"), QString(),
                  QStringLiteral("--photo"), photo, QStringLiteral("-o"), expectedFile});
    ASSERT_TRUE(render.waitForFinished(60000) && render.exitCode() == 0) << render.readAllStandardError().toStdString();
    const QImage expected = QImage(expectedFile).convertToFormat(QImage::Format_RGB32);
    const QDate renderedOn = QDate::currentDate();

    // The end: wait for the decode to show, then the whole card must match.
    QPoint at(-1, -1);
    QImage last;
    for (int attempt = 0; attempt < 100 && at.x() < 0; ++attempt) {
        last = server.screenshot();
        if (!last.isNull()) at = findExactly(last, expected);
        if (at.x() < 0) QThread::msleep(200);
    }
    program.kill();
    program.waitForFinished(5000);
    if (QDate::currentDate() != renderedOn) GTEST_SKIP() << "the date changed while the test ran";
    if (at.x() < 0 && qEnvironmentVariableIsSet("TESS_KEEP_SCREENS")) {
        last.save(QStringLiteral("/tmp/busy-last.png"));
        expected.save(QStringLiteral("/tmp/busy-expected.png"));
    }
    ASSERT_GE(at.x(), 0) << "the screen never showed the renderer's card";

    // Before that, a screen whose card already shows the typed name in its
    // blank while its photo area is not yet the photo.
    const QRect nameBlank = card::kNameBlank.translated(at);
    const QRect photoArea = card::kPhotoArea.translated(at);
    bool typedFirst = false;
    for (const QImage& shot : shots) {
        if (shot.isNull()) continue;
        const bool nameShown = shot.copy(nameBlank) == last.copy(nameBlank);
        const bool photoShown = shot.copy(photoArea) == last.copy(photoArea);
        typedFirst = typedFirst || (nameShown && !photoShown);
    }
    EXPECT_TRUE(typedFirst) << "no screen showed the typed name before the photo (" << shots.size() << " screens read)";
}

}  // namespace
