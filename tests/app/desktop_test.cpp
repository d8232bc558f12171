// The real program on a desktop with a window manager (openbox in a test X
// server), driven with xdotool as a user would: Esc with a popup open, a
// short drag from the card onto the card, a second running tool, and what
// the window asks of the manager.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

#include "card/card_layout.h"
#include "support/x_server.h"

namespace {

const QString kProgram = QStringLiteral(TESS_BINARY_DIR "/app/tessivanev");
const QString kRenderer = QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render");

// Places in the window's client area (the stored layout).
const QPoint kNameBox(98, 49);
const QPoint kSexList(210, 49);
const QPoint kTemplateList(145, 74);
const QPoint kOnTheCard(213, 257);
const QPoint kCardCorner(13, 107);

bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QThread::msleep(50);
    }
    return true;
}

QString text(int number) { return QString::number(number); }

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!support::XServer::available() || !support::XServer::windowManagerAvailable())
            GTEST_SKIP() << "needs Xvfb, xdotool, openbox and xprop";
        ASSERT_TRUE(temporary.isValid() && scratch.isValid());
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.startWindowManager()) << "openbox did not take the screen";
    }
    void TearDown() override {
        for (auto& tool : tools) {
            if (tool->state() != QProcess::NotRunning) {
                tool->kill();
                tool->waitForFinished(5000);
            }
        }
    }

    // Starts the tool with the test's own temporary folder; its process.
    QProcess& startTool() {
        tools.push_back(std::make_unique<QProcess>());
        QProcess& tool = *tools.back();
        QProcessEnvironment env = server.environment();
        env.insert(QStringLiteral("TMPDIR"), temporary.path());
        tool.setProcessEnvironment(env);
        tool.start(kProgram, {});
        EXPECT_TRUE(tool.waitForStarted(5000));
        return tool;
    }

    // The X ids of the tool's visible windows: its window, and any popup.
    QStringList visibleWindows(const QProcess& tool) const {
        return server
            .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(tool.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The tool's main window, once it is shown; empty when it never was.
    QString mainWindow(const QProcess& tool) const {
        QString found;
        waitFor([&] {
            found = server
                        .xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(tool.processId()), QStringLiteral("--name"),
                                  QStringLiteral("^Tessivanev1\\.0$")})
                        .section(QLatin1Char('\n'), 0, 0);
            return !found.isEmpty();
        });
        return found;
    }
    void click(const QString& window, QPoint at, int button) const {
        server.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, text(at.x()), text(at.y()),
                        QStringLiteral("click"), text(button)});
    }
    void key(const QString& keys) const { server.xdotool({QStringLiteral("key"), keys}); }

    // The card the window shows now.
    QImage shownCard(const QString& window) const {
        const QImage client = server.screenshot(window);
        return client.isNull() ? QImage() : client.copy(QRect(kCardCorner, card::kCardSize));
    }
    // The card tessivanev-render makes of the window's starting inputs, with
    // `name` for the name.
    QImage renderedCard(const QString& name) {
        const QString file = scratch.filePath(name + QStringLiteral(".bmp"));
        QProcess renderer;
        renderer.start(kRenderer, {QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--name"), name,
                                   QStringLiteral("--sex"), QStringLiteral("男"), QStringLiteral("--age"), QString(),
                                   QStringLiteral("-o"), file});
        EXPECT_TRUE(renderer.waitForFinished(60000) && renderer.exitCode() == 0);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    bool showsCard(const QString& window, const QImage& expected) const {
        return waitFor([&] { return shownCard(window) == expected; }, 5000);
    }

    support::XServer server;
    QTemporaryDir temporary;
    QTemporaryDir scratch;
    std::vector<std::unique_ptr<QProcess>> tools;
};

// Esc with the card's menu or a list open closes only that: the window stays
// with what was typed in it. Esc in the window then still closes it.
TEST_F(Desktop, EscWithTheMenuOrAListOpenKeepsTheWindowAndWhatWasTyped) {
    const QDate today = QDate::currentDate();
    const QImage typedCard = renderedCard(QStringLiteral("zhangsan"));
    QProcess& tool = startTool();
    const QString window = mainWindow(tool);
    ASSERT_FALSE(window.isEmpty()) << "the window never appeared";

    click(window, kNameBox, 1);
    key(QStringLiteral("ctrl+a"));
    server.xdotool({QStringLiteral("type"), QStringLiteral("zhangsan")});
    if (QDate::currentDate() != today) GTEST_SKIP() << "the date changed while the test ran";
    ASSERT_TRUE(showsCard(window, typedCard)) << "the typed name is not on the card";

    struct Popup {
        const char* what;
        QPoint at;
        int button;
    };
    for (const Popup& popup : {Popup{"the card's menu", kOnTheCard, 3}, Popup{"the template list", kTemplateList, 1},
                               Popup{"the sex list", kSexList, 1}}) {
        click(window, popup.at, popup.button);
        ASSERT_TRUE(waitFor([&] { return visibleWindows(tool).size() == 2; })) << popup.what << " did not open";
        QThread::msleep(200);  // as a person would look at it first
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return visibleWindows(tool).size() < 2; })) << popup.what << " stayed open";
        QThread::msleep(300);
        ASSERT_EQ(tool.state(), QProcess::Running) << "Esc in " << popup.what << " ended the tool";
        EXPECT_EQ(visibleWindows(tool), QStringList{window}) << popup.what;
        EXPECT_TRUE(showsCard(window, typedCard)) << "what was typed is lost after " << popup.what;
    }

    key(QStringLiteral("Escape"));
    ASSERT_TRUE(tool.waitForFinished(10000)) << "Esc in the window did not close it";
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
}

// A short drag from the card onto the card: the card's drag file is made, but
// it does not become the photo. SIGTERM then ends the tool and removes it.
TEST_F(Desktop, ADragFromTheCardOntoTheCardLeavesThePhotoAndSigtermRemovesItsFile) {
    const QDate today = QDate::currentDate();
    const QImage startingCard = renderedCard(QStringLiteral("tessi.cn"));
    QProcess& tool = startTool();
    const QString window = mainWindow(tool);
    ASSERT_FALSE(window.isEmpty()) << "the window never appeared";
    if (QDate::currentDate() != today) GTEST_SKIP() << "the date changed while the test ran";
    ASSERT_TRUE(showsCard(window, startingCard));

    const QPoint from = kOnTheCard;
    server.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, text(from.x()), text(from.y()),
                    QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 5; step <= 40; step += 5) {
        server.xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, text(from.x() + step), text(from.y())});
        QThread::msleep(30);
    }
    server.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    const QDir folder(temporary.path());
    const QString pattern = QStringLiteral("tessivanev-drag-%1-*").arg(tool.processId());
    // The folder comes first, the card's PNG a moment later, written whole.
    const auto draggedFiles = [&] {
        const QStringList folders = folder.entryList({pattern}, QDir::Dirs);
        return folders.size() == 1
                   ? QDir(folder.filePath(folders.first())).entryList({QStringLiteral("*.png")}, QDir::Files)
                   : QStringList();
    };
    ASSERT_TRUE(waitFor([&] { return !draggedFiles().isEmpty(); })) << "no drag began: its file was never made";
    const QString dragged = folder.filePath(folder.entryList({pattern}, QDir::Dirs).first());
    EXPECT_EQ(QDir(dragged).entryList({QStringLiteral("*.png")}, QDir::Files),
              QStringList{QStringLiteral("tessi.cn.png")});
    QThread::msleep(500);
    EXPECT_TRUE(showsCard(window, startingCard)) << "the drop changed the card";

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(tool.exitCode(), SIGTERM);
    EXPECT_TRUE(folder.isEmpty()) << folder.entryList().join(QLatin1Char(' ')).toStdString();
}

// The client area's place on the screen, from xdotool.
QPoint placeOf(const support::XServer& server, const QString& window) {
    const QString geometry = server.xdotool({QStringLiteral("getwindowgeometry"), window});
    const QRegularExpressionMatch at =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(geometry);
    return at.hasMatch() ? QPoint(at.captured(1).toInt(), at.captured(2).toInt()) : QPoint(-1, -1);
}

// A second running tool opens 30 px right and down from the first. The
// window, which cannot be resized, asks for no maximise button, and the
// manager offers neither maximising nor resizing.
TEST_F(Desktop, ASecondToolOpensAStepAwayAndNoWindowOffersMaximise) {
    QProcess& first = startTool();
    const QString one = mainWindow(first);
    ASSERT_FALSE(one.isEmpty());
    QProcess& second = startTool();
    const QString two = mainWindow(second);
    ASSERT_FALSE(two.isEmpty());
    EXPECT_EQ(placeOf(server, two) - placeOf(server, one), QPoint(30, 30));

    for (const QString& window : {one, two}) {
        const QString allowed = server.run(QStringLiteral("xprop"),
                                           {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
        EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
        EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << allowed.toStdString();
        EXPECT_FALSE(allowed.contains(QStringLiteral("MAXIMIZE"))) << allowed.toStdString();
        EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << allowed.toStdString();
        // What the window itself asks: flags, functions, decorations, ...
        const QString motif =
            server.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_MOTIF_WM_HINTS")});
        const QStringList values = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        ASSERT_GE(values.size(), 3) << motif.toStdString();
        bool ok = false;
        const uint functions = values[1].trimmed().toUInt(&ok, 16);
        const uint decorations = values[2].trimmed().toUInt(&ok, 16);
        EXPECT_EQ(functions & 0x10u, 0u) << "asks to be maximisable: " << motif.toStdString();
        EXPECT_EQ(decorations & 0x40u, 0u) << "asks for a maximise button: " << motif.toStdString();
    }
}

}  // namespace
