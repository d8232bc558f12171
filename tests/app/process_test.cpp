// Exit statuses seen from real processes: the test-only probe, and the real
// program inside its own Xvfb closed with Esc through xdotool.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include "support/x_server.h"

namespace {

const QString kProbe = QStringLiteral(TESS_BINARY_DIR "/tests/app/app_probe");
const QString kProgram = QStringLiteral(TESS_BINARY_DIR "/app/tessivanev");

struct Finished {
    int status = -100;
    QString output;
};

Finished runProbe(const QString& mode) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

}  // namespace
