// Real processes: exit statuses seen from the test-only probe, and the real
// program inside its own Xvfb, closed with Esc through xdotool or started
// with a photo on its command line.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include "card/card_layout.h"
#include "support/x_server.h"

namespace {

const QString kProbe = QStringLiteral(TESS_BINARY_DIR "/tests/app/app_probe");
const QString kProgram = QStringLiteral(TESS_BINARY_DIR "/app/tessivanev");
const QString kRenderer = QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render");

struct Finished {
    int status = -100;
    QString output;
};

Finished runProbe(const QString& mode) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The start routine takes an instance slot in the runtime folder.
    const QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    probe.setProcessEnvironment(env);
    probe.start(kProbe, {mode});
    EXPECT_TRUE(probe.waitForFinished(30000)) << mode.toStdString();
    Finished finished;
    finished.status = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -100;
    finished.output = QString::fromUtf8(probe.readAllStandardOutput());
    return finished;
}

TEST(ProcessExit, RuntimeErrorShowsTheBoxThenEndsWithMinusOne) {
    const Finished run = runProbe(QStringLiteral("error"));
    const std::string out = run.output.toStdString();
    EXPECT_EQ(run.status, 255) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("box title=错误\n"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("box icon=critical\n"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("box buttons=1\n"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("box owner=none\n"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("box text=运行时出错!||错误代码：9||错误信息："))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("window visible=yes\n"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("pressing OK\n"))) << out;
    // No handler ran once the report began, and the end routine was skipped.
    EXPECT_FALSE(run.output.section(QStringLiteral("reporting"), 1).contains(QStringLiteral("drawCard ran"))) << out;
    EXPECT_FALSE(run.output.contains(QStringLiteral("end routine ran"))) << out;
}

TEST(ProcessExit, EscEndsTheStartRoutineWithZero) {
    const Finished run = runProbe(QStringLiteral("esc"));
    const std::string out = run.output.toStdString();
    EXPECT_EQ(run.status, 0) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("pressing Esc in app::EditBox"))) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("end routine ran"))) << out;
}

TEST(RealWindow, EscClosesTheProgramWithStatusZero) {
    if (!support::XServer::available()) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    support::XServer server;
    ASSERT_TRUE(server.start());

    QProcess program;
    program.setProcessEnvironment(server.environment());
    program.start(kProgram, {});
    ASSERT_TRUE(program.waitForStarted(5000));

    const QString windowId = server.waitForWindow(QStringLiteral("^Tessivanev1\\.0$"), 10000);
    ASSERT_FALSE(windowId.isEmpty()) << "the window never appeared";

    const QString geometry = server.xdotool({QStringLiteral("getwindowgeometry"), windowId});
    // No window manager here: no frame, so the fitted client area is the window.
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 426x401"))) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("Position: 292,152"))) << geometry.toStdString();

    server.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId});
    server.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    const bool ended = program.waitForFinished(10000);
    if (!ended) {
        program.kill();
        program.waitForFinished(2000);
    }
    ASSERT_TRUE(ended) << "Esc did not close the window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// "Open With": started from the photo's folder with the photo's relative name
// (and a second name, ignored), the tool shows on its first card exactly the
// card tessivanev-render composes with that photo and the window's starting
// inputs. The program's own folder does not hold the photo.
TEST(RealWindow, TheFirstCardShowsThePhotoNamedOnTheCommandLine) {
    if (!support::XServer::available()) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    const QString folder = QStringLiteral(TESS_TEST_DATA "/pictures");
    const QString photo = QStringLiteral("cjpeg-baseline-160x120.jpg");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const auto render = [&](const QStringList& photoOption, const QString& file) {
        QProcess renderer;
        renderer.start(kRenderer,
                       QStringList{QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--name"),
                                   QStringLiteral("tessi.cn"), QStringLiteral("--sex"), QStringLiteral("男"),
                                   QStringLiteral("--age"), QString(), QStringLiteral("-o"), scratch.filePath(file)} +
                           photoOption);
        EXPECT_TRUE(renderer.waitForFinished(60000) && renderer.exitCode() == 0) << file.toStdString();
        return QImage(scratch.filePath(file)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage expected =
        render({QStringLiteral("--photo"), folder + QLatin1Char('/') + photo}, QStringLiteral("with.bmp"));
    const QImage placeholder = render({}, QStringLiteral("without.bmp"));
    ASSERT_NE(expected.copy(card::kPhotoArea), placeholder.copy(card::kPhotoArea));

    support::XServer server;
    ASSERT_TRUE(server.start());
    QProcess program;
    program.setProcessEnvironment(server.environment());
    program.setWorkingDirectory(folder);
    program.start(kProgram, {photo, QStringLiteral("im-rgb24-7x5.bmp")});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString windowId = server.waitForWindow(QStringLiteral("^Tessivanev1\\.0$"), 10000);

    // With no window manager the X window is the client area; the canvas
    // sits inside the lower frame at client (13, 107).
    QImage shown;
    for (int i = 0; i < 50 && !windowId.isEmpty() && shown != expected; ++i) {
        const QImage window = server.screenshot(windowId);
        if (!window.isNull()) shown = window.copy(13, 107, card::kCardWidth, card::kCardHeight);
        if (shown != expected) QThread::msleep(100);
    }
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(windowId.isEmpty()) << "the window never appeared";
    EXPECT_EQ(shown.copy(card::kPhotoArea), expected.copy(card::kPhotoArea)) << "not the photo";
    EXPECT_EQ(shown, expected) << "not the card composed with the photo";
}

}  // namespace
