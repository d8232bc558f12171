// What a run of the tool holds and what it leaves: its drag folder, removed
// however the tool is ended (closed, SIGTERM, SIGINT) and swept by the next
// run after a crash, and its instance slot, which opens a second window a
// step away from the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <optional>

#include "app/drag_folder.h"
#include "app/instance_slot.h"
#include "app_testing.h"

namespace {

const QString kProbe = QStringLiteral(TESS_BINARY_DIR "/tests/app/app_probe");

// A process id that names no running process: a child that has ended.
qint64 goneProcessId() {
    QProcess child;
    child.start(QStringLiteral("true"), {});
    EXPECT_TRUE(child.waitForStarted(5000));
    const qint64 pid = child.processId();
    EXPECT_TRUE(child.waitForFinished(5000));
    return pid;
}

bool makeFolderWithFile(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("card.png")));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write("png") == 3;
}

TEST(DragFolder, OnlyLeftoversOfRunsThatAreGoneAreSwept) {
    apptest::application();
    QTemporaryDir temporary;
    QTemporaryDir outside;
    ASSERT_TRUE(temporary.isValid() && outside.isValid());
    const QString gone = QString::number(goneProcessId());
    const QString alive = QString::number(QCoreApplication::applicationPid());

    // This run's own folder, named as QTemporaryDir names it, is taken as
    // the pattern for a crashed run's: the same name with a gone process id.
    const QString own = app::dragFolder();
    ASSERT_FALSE(own.isEmpty());
    const QString ownName = QFileInfo(own).fileName();
    ASSERT_TRUE(ownName.startsWith(QStringLiteral("tessivanev-drag-") + alive + QLatin1Char('-')))
        << ownName.toStdString();
    QString crashed = ownName;
    crashed.replace(alive, gone);

    const QDir in(temporary.path());
    ASSERT_TRUE(makeFolderWithFile(in.filePath(crashed)));
    const QString kept[] = {
        QStringLiteral("tessivanev-drag-%1-Ab12Cd").arg(alive),  // a running process's
        QStringLiteral("tessivanev-drag-%1-short").arg(gone),    // not a name the tool makes
        QStringLiteral("tessivanev-drag-x%1-Ab12Cd").arg(gone),
        QStringLiteral("othertool-drag-%1-Ab12Cd").arg(gone),
    };
    for (const QString& name : kept) ASSERT_TRUE(makeFolderWithFile(in.filePath(name)));
    // A file and a link by the tool's name are no folders of its own.
    QFile file(in.filePath(QStringLiteral("tessivanev-drag-%1-Zz99Yy").arg(gone)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(makeFolderWithFile(outside.filePath(QStringLiteral("photos"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("photos")),
                            in.filePath(QStringLiteral("tessivanev-drag-%1-Ln00Ln").arg(gone))));

    EXPECT_EQ(app::sweepLeftoverDragFolders(temporary.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(in.filePath(crashed)));
    for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(in.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file.fileName()));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("photos/card.png"))));

    // This run's own is removed by its end, and made again when needed.
    app::removeDragFolder();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(app::dragFolder().isEmpty());
    app::removeDragFolder();
}

TEST(InstanceSlots, EachRunningInstanceHoldsTheLowestFreeNumber) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString folder = runtime.filePath(QStringLiteral("tessivanev-windows-x"));
    auto first = std::make_unique<app::InstanceSlot>(folder);
    auto second = std::make_unique<app::InstanceSlot>(folder);
    auto third = std::make_unique<app::InstanceSlot>(folder);
    EXPECT_TRUE(first->held() && second->held() && third->held());
    EXPECT_EQ(first->number(), 0);
    EXPECT_EQ(second->number(), 1);
    EXPECT_EQ(third->number(), 2);
    second.reset();  // the second window closed: its number is free again
    EXPECT_EQ(app::InstanceSlot(folder).number(), 1);
    first.reset();
    EXPECT_EQ(app::InstanceSlot(folder).number(), 0);
    third.reset();  // the last one out leaves nothing behind
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());

    // A folder that cannot be made: the first number, nothing held.
    const app::InstanceSlot nowhere(QStringLiteral("/proc/tessivanev"));
    EXPECT_FALSE(nowhere.held());
    EXPECT_EQ(nowhere.number(), 0);
}

TEST(InstanceSlots, EachNumberMovesTheWindowAStepWhileItStaysOnTheScreen) {
    const QRect screen = (apptest::application(), QGuiApplication::primaryScreen()->geometry());
    const QPoint centred = apptest::buildOnly()->frameGeometry().topLeft();
    bool wrapped = false;
    for (int number = 0; number < 40; ++number) {
        const std::unique_ptr<app::Window> window = apptest::buildOnly();
        window->offsetForInstance(number);
        const QRect placed = window->frameGeometry();
        const QPoint moved = placed.topLeft() - centred;
        EXPECT_TRUE(screen.contains(placed)) << number;
        EXPECT_EQ(moved.x(), moved.y()) << number;
        EXPECT_EQ(moved.x() % app::Window::kInstanceStep, 0) << number;
        if (number == 1) {
            EXPECT_EQ(moved, QPoint(30, 30));
        }
        if (number > 1 && moved.isNull()) wrapped = true;
    }
    EXPECT_TRUE(wrapped) << "forty windows a step apart would not fit on the screen";
}

// The probe runs the real start routine with a runtime and a temporary folder
// of the test's own; it says where its window is and makes its drag folder.
class RunningProbe {
public:
    RunningProbe(const QString& runtime, const QString& temporary) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), temporary);
        process_.setProcessEnvironment(env);
        process_.start(kProbe, {QStringLiteral("run")});
    }
    ~RunningProbe() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // The value of the line starting `key`, waiting for it up to 20 s.
    QString said(const QString& key) {
        for (int i = 0; i < 200; ++i) {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            for (const QString& line : output_.split(QLatin1Char('\n')))
                if (line.startsWith(key)) return line.mid(key.size());
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) break;
        }
        return {};
    }
    QPoint windowAt() {
        const QStringList at = said(QStringLiteral("window at ")).split(QLatin1Char(','));
        return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint(-1, -1);
    }
    // Sends `signal` and waits; how the process ended: the signal that
    // ended it, or nothing when it exited or did not end.
    std::optional<int> stopWith(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        if (!process_.waitForFinished(10000) || process_.exitStatus() != QProcess::CrashExit) return std::nullopt;
        return process_.exitCode();
    }
    QString output() {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};

TEST(StopSignals, SigtermAndSigintEndTheToolByThatSignalAndRemoveItsFiles) {
    for (const int signal : {SIGTERM, SIGINT}) {
        QTemporaryDir runtime;
        QTemporaryDir temporary;
        ASSERT_TRUE(runtime.isValid() && temporary.isValid());
        // A crashed run's leftover, swept at the start.
        const QString leftover = temporary.filePath(QStringLiteral("tessivanev-drag-%1-Ab12Cd").arg(goneProcessId()));
        ASSERT_TRUE(makeFolderWithFile(leftover));

        RunningProbe probe(runtime.path(), temporary.path());
        const QString folder = probe.said(QStringLiteral("drag folder="));
        ASSERT_FALSE(folder.isEmpty()) << probe.output().toStdString();
        EXPECT_TRUE(folder.startsWith(temporary.path() + QLatin1Char('/'))) << folder.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/card.png")));
        EXPECT_FALSE(QFileInfo::exists(leftover));
        const QStringList locks = QDir(runtime.filePath(QStringLiteral("tessivanev-windows-offscreen")))
                                      .entryList({QStringLiteral("slot-*.lock")}, QDir::Files);
        EXPECT_EQ(locks, QStringList{QStringLiteral("slot-0.lock")});

        EXPECT_EQ(probe.stopWith(signal), signal) << probe.output().toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "signal " << signal;
        EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "signal " << signal;
        EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << "signal " << signal;
    }
}

TEST(InstanceSlots, ASecondRunningToolOpensAStepAwayAndACrashedOnesNumberIsTakenOver) {
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    ASSERT_TRUE(runtime.isValid() && temporary.isValid());
    QPoint first;
    {
        RunningProbe crashed(runtime.path(), temporary.path());
        first = crashed.windowAt();
        ASSERT_NE(first, QPoint(-1, -1)) << crashed.output().toStdString();
        EXPECT_EQ(crashed.stopWith(SIGKILL), SIGKILL);  // leaves its slot's lock behind
    }
    RunningProbe one(runtime.path(), temporary.path());
    EXPECT_EQ(one.windowAt(), first) << one.output().toStdString();
    RunningProbe two(runtime.path(), temporary.path());
    EXPECT_EQ(two.windowAt(), first + QPoint(30, 30)) << two.output().toStdString();
    EXPECT_EQ(two.stopWith(SIGTERM), SIGTERM);
    EXPECT_EQ(one.stopWith(SIGTERM), SIGTERM);
}

}  // namespace
