// A real X server of a test's own, for tests that drive the built program
// with xdotool. Started with -noreset: without it the server resets whenever
// its last client disconnects, and each short-lived xdotool call is such a
// client, so a program connecting at that moment is dropped ("could not
// connect to display").
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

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
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return false;
        const int first = static_cast<int>(QCoreApplication::applicationPid() % kRange);
        for (int i = 0; i < kRange; ++i) {
            const int number = kFirstDisplay + (first + i) % kRange;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || QFile::exists(socket)) continue;
            display_ = QStringLiteral(":%1").arg(number);
            server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server_.start(xvfb, {display_, QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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

    // Asked politely, Xvfb removes its lock file and socket itself.
    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }

    QString display() const { return display_; }

    // The system environment with this display and Qt's X11 platform.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

private:
    static constexpr int kFirstDisplay = 150;
    static constexpr int kRange = 40;
    QProcess server_;
    QString display_;
};

}  // namespace support
