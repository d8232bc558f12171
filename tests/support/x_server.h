// A real X server of a test's own, for tests that drive the built program
// with xdotool. Started with -noreset: without it the server resets whenever
// its last client disconnects, and each short-lived xdotool call is such a
// client, so a program connecting at that moment is dropped ("could not
// connect to display"). The programs started in it get a runtime folder of
// the server's own, and a window manager (openbox) can be started in it for
// the tests whose behaviour depends on one.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace support {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { stop(); }

    // Whether Xvfb and xdotool are installed; the tests skip without them.
    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    // A display of our own among numbers other programs are unlikely to pick,
    // skipping any that hold a lock; Xvfb itself refuses a taken one, and the
    // next number is tried. True once the server's socket is there.
    bool start(const QString& screenSize = QStringLiteral("1024x768")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return false;
        const int first = static_cast<int>(QCoreApplication::applicationPid() % kRange);
        for (int i = 0; i < kRange; ++i) {
            const int number = kFirstDisplay + (first + i) % kRange;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || QFile::exists(socket)) continue;
            display_ = QStringLiteral(":%1").arg(number);
            server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server_.start(xvfb,
                          {display_, QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                           screenSize + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server_.waitForStarted(5000)) continue;
            // Without an event loop QProcess learns of an exit only in a wait.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 10000 && !server_.waitForFinished(50))
                if (QFile::exists(socket)) return true;
            stop();
        }
        display_.clear();
        return false;
    }

    // Whether openbox (and xprop, to see it take the screen) is installed.
    static bool windowManagerAvailable() {
        return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty();
    }

    // Starts openbox on the running server, as a desktop has a window
    // manager: windows get frames, placement and focus from it, and its
    // allowed actions tell what it offers for a window. Its own files go to
    // a home of the server's. True once it has taken the screen.
    bool startWindowManager() {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || display_.isEmpty() || !managerHome_.isValid()) return false;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), managerHome_.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), managerHome_.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), managerHome_.filePath(QStringLiteral("config")));
        manager_.setProcessEnvironment(env);
        manager_.setStandardOutputFile(QProcess::nullDevice());
        manager_.setStandardErrorFile(QProcess::nullDevice());
        manager_.start(openbox, {QStringLiteral("--sm-disable")});
        if (!manager_.waitForStarted(5000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && manager_.state() == QProcess::Running) {
            if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The window manager first; asked politely, Xvfb removes its lock file
    // and socket itself.
    void stop() {
        for (QProcess* process : {&manager_, &server_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    QString display() const { return display_; }

    // The system environment with this display, Qt's X11 platform, and the
    // server's own runtime folder, where the programs keep their session
    // files (the tool its instance slots), so that none outlive the test.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (runtime_.isValid()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        return env;
    }

    // Runs `program` (found on the path) on this display, in `env` when
    // given; its standard output, trimmed, or nothing when it did not finish
    // within 20 s.
    QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {}) const {
        QProcess process;
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.start(QStandardPaths::findExecutable(program), arguments);
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    QString xdotool(const QStringList& arguments, const QProcessEnvironment& env = {}) const {
        return run(QStringLiteral("xdotool"), arguments, env);
    }

    // The id of the first visible window whose title matches `title` (a
    // regular expression), waiting up to `milliseconds` for one to appear;
    // empty when none did.
    QString waitForWindow(const QString& title, int milliseconds, const QProcessEnvironment& env = {}) const {
        QElapsedTimer clock;
        clock.start();
        do {
            const QString found =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title},
                        env)
                    .section(QLatin1Char('\n'), 0, 0);
            if (!found.isEmpty()) return found;
            QThread::msleep(100);
        } while (clock.elapsed() < milliseconds);
        return {};
    }

    // What the whole screen, or the window with X id `window`, shows now,
    // pixel for pixel (tests/support/screen_grab); a null picture when it
    // cannot be read.
    QImage screenshot(const QString& window = {}) const {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("screen.png"));
        QProcess grab;
        grab.setProcessEnvironment(environment());
        QStringList arguments{file};
        if (!window.isEmpty()) arguments << window;
        grab.start(QStringLiteral(TESS_BINARY_DIR "/tests/screen_grab"), arguments);
        if (!grab.waitForFinished(20000) || grab.exitStatus() != QProcess::NormalExit || grab.exitCode() != 0)
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

private:
    static constexpr int kFirstDisplay = 150;
    static constexpr int kRange = 40;
    QProcess server_;
    QProcess manager_;
    QString display_;
    QTemporaryDir runtime_;
    QTemporaryDir managerHome_;
};

}  // namespace support
