// The window's handlers: the start-up fit and first card, one drawCard per
// change of any input, the two buttons' wiring, and run-time error 9.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <vector>

#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/runtime.h"
#include "app/window_description.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
#include "files/common_dlg.h"
#include "files/error_box.h"

namespace {

using apptest::DrawCardCounter;

// Every stored binding is checked against the description: there are exactly five, each handler
// name must be found, and each binding's event must be the one its unit's kind raises; a binding
// with no unit name belongs to the window itself.
TEST(StoredBindings, EachNamesAHandlerThatExistsOnAUnitThatRaisesIt) {
    const app::WindowDesc& description = app::mainWindowDescription();
    ASSERT_EQ(description.bindings.size(), 5u);
    for (const app::BindingDesc& binding : description.bindings) {
        const std::string what = binding.handler.toStdString();
        EXPECT_TRUE(app::findHandler(binding.handler)) << what;
        // Starts as Window, so a unit name that matches no described unit is checked as the window
        // would be; if names repeat, the last matching unit decides the kind.
        app::UnitKind kind = app::UnitKind::Window;
        for (const app::UnitDesc& unit : description.units) {
            if (unit.name == binding.unit) {
                kind = unit.kind;
            }
        }
        // An empty unit name is the window's own binding, and the window is only allowed a Created
        // binding.
        if (binding.unit.isEmpty()) {
            EXPECT_EQ(binding.event, app::Event::Created) << what;
            continue;
        }
        // Each control kind raises one event here: Button gives Clicked, EditBox TextChanged,
        // ComboBox ListItemSelected; any other kind falls through to Created.
        const app::Event raised = kind == app::UnitKind::Button     ? app::Event::Clicked
                                  : kind == app::UnitKind::EditBox  ? app::Event::TextChanged
                                  : kind == app::UnitKind::ComboBox ? app::Event::ListItemSelected
                                                                    : app::Event::Created;
        EXPECT_EQ(binding.event, raised) << what << " on " << binding.unit.toStdString();
    }
    // A made-up name must not resolve, so a findHandler that returned true for every name cannot
    // pass the loop above.
    EXPECT_FALSE(app::findHandler(QStringLiteral("onNothing")));
}

TEST(StartUp, DrawsTheFirstCardOnceWhileHiddenAndFitsTheClientArea) {
    std::vector<bool> shownAtDraw;
    // The listener records the window's visibility at each drawCard call, so the vector both
    // counts the draws and tells whether the window was already shown at each one.
    app::setDrawCardListener([&] { shownAtDraw.push_back(app::mainWindow()->isVisible()); });
    auto built = apptest::buildOnly();
    EXPECT_TRUE(shownAtDraw.empty()) << "building ran a handler";
    // The corner of a window that was only built is the reference: launching must fit the client
    // area without moving the window.
    const QPoint corner = built->frameGeometry().topLeft();
    built.reset();

    auto window = apptest::launch();
    // Cleared right after launch, so no later draw is recorded into shownAtDraw.
    app::setDrawCardListener({});
    ASSERT_TRUE(window);
    // One entry, and it is false: the start-up draw ran exactly once, before the window became
    // visible.
    EXPECT_EQ(shownAtDraw, std::vector<bool>{false});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->clientWidth(), 426);
    EXPECT_EQ(window->clientHeight(), 401);
    EXPECT_EQ(window->frameGeometry().topLeft(), corner);

    // The first card is on 画板1 when the window appears, drawn on the twin.
    ASSERT_FALSE(app::offscreenCanvas.empty());
    // offscreenCanvas refers to a unit of the launched window, and its widget must be a DrawPanel.
    const auto* twin = qobject_cast<app::DrawPanel*>(window->unit(app::offscreenCanvas.control)->widget);
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->isHidden());
    const auto* canvas = window->control<app::DrawPanel>(QStringLiteral("画板1"));
    // Equal pictures show that the visible canvas received what was drawn on the twin.
    EXPECT_EQ(canvas->surface().memoryPicture(), twin->surface().memoryPicture());
    // A fresh copy of a draw panel starts white, so a non-white pixel at (2, 2) shows that a
    // template was drawn.
    EXPECT_NE(canvas->surface().memoryPicture().pixelColor(2, 2), QColor(Qt::white));  // the template

    // The redirections of the three inputs that have no handlers.
    const auto redirectOf = [&](const char16_t* name) {
        // Reads the stored redirect of the named unit; 0 means that unit has no redirection.
        return window->unit(window->ref(QString::fromUtf16(name)).control)->redirect;
    };
    EXPECT_EQ(redirectOf(u"编辑框2"), window->ref(QStringLiteral("编辑框1")).control);
    EXPECT_EQ(redirectOf(u"编辑框3"), window->ref(QStringLiteral("编辑框1")).control);
    EXPECT_EQ(redirectOf(u"组合框2"), window->ref(QStringLiteral("组合框1")).control);
}

class HandlersTest : public ::testing::Test {
protected:
    // Each test gets a fully launched window, so the start-up handlers have already run and the
    // start-up draw is done before any counter exists.
    void SetUp() override {
        window = apptest::launch();
        ASSERT_TRUE(window);
    }
    app::EditBox* edit(const char16_t* name) const { return window->control<app::EditBox>(QString::fromUtf16(name)); }
    app::ComboBox* combo(const char16_t* name) const {
        return window->control<app::ComboBox>(QString::fromUtf16(name));
    }
    // The visible canvas's memory picture is what the user sees.
    QImage card() const { return window->control<app::DrawPanel>(QStringLiteral("画板1"))->surface().memoryPicture(); }

    // Opens the list and accepts the item `steps` rows below the current one.
    void choose(app::ComboBox* list, int steps) {
        // Focus comes first so the key clicks reach the open list; with steps 0, Return accepts
        // the row that is already selected.
        list->setFocus(Qt::OtherFocusReason);
        list->showPopup();
        QWidget* view = list->view();
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        QTest::keyClick(view, Qt::Key_Return);
    }

    std::unique_ptr<app::Window> window;
};

TEST_F(HandlersTest, EachUserChangeOfAnEditBoxDrawsOnce) {
    struct Row {
        const char16_t* box;
        const char* action;
    };
    for (const Row row : {Row{u"编辑框1", "type"}, Row{u"编辑框2", "type"}, Row{u"编辑框3", "type"},
                          Row{u"编辑框3", "backspace"}, Row{u"编辑框3", "paste five"}, Row{u"编辑框3", "undo"}}) {
        app::EditBox* box = edit(row.box);
        box->setFocus(Qt::OtherFocusReason);
        // Moves the cursor to the end without selecting, so Backspace removes the last character,
        // a typed A is appended, and undo reverts the previous row's paste of "12345".
        box->end(false);
        const QString before = box->text();
        // The counter is made after the focus and cursor moves, so only the action itself is
        // counted.
        DrawCardCounter draws;
        const std::string action = row.action;
        if (action == "type") {
            QTest::keyClick(box, Qt::Key_A);
        } else if (action == "backspace") {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (action == "paste five") {
            QApplication::clipboard()->setText(QStringLiteral("12345"));
            box->paste();
        } else {
            box->undo();
        }
        // The text must really change, so every row is a real change and must give exactly one
        // draw.
        EXPECT_NE(box->text(), before) << action;
        EXPECT_EQ(draws.count(), 1) << action << " in " << QString::fromUtf16(row.box).toStdString();
    }
    // A key that changes no text draws nothing.
    DrawCardCounter draws;
    // Left only moves the cursor, so no text change and no draw.
    QTest::keyClick(edit(u"编辑框3"), Qt::Key_Left);
    EXPECT_EQ(draws.count(), 0);
}

TEST_F(HandlersTest, TheAgeBoxTakesAnyText) {
    // Typed one character at a time, as a keyboard or input method gives them.
    for (const QChar c : QStringLiteral("abc 三十")) {
        // Key code 0 with text, as an input method delivers characters; Latin letters, a space and
        // CJK characters must all reach the box unchanged.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit(u"编辑框3"), &press);
    }
    EXPECT_EQ(edit(u"编辑框3")->text(), QStringLiteral("abc 三十"));
}

TEST_F(HandlersTest, AProgramWriteDrawsOnceBeforeItReturnsEvenWhenUnchanged) {
    app::EditBox* path = edit(u"编辑框1");
    for (const QString& text : {QStringLiteral("nothing-here.bmp"), QStringLiteral("nothing-here.bmp")}) {
        DrawCardCounter draws;
        // The second write stores the same text again; it still draws exactly once, and does so
        // before writeText returns.
        path->writeText(text);
        EXPECT_EQ(draws.count(), 1);
    }
}

TEST_F(HandlersTest, EachAcceptedChoiceDrawsOnceAfterTheSelectionIsUpdated) {
    for (const char16_t* name : {u"组合框1", u"组合框2"}) {
        app::ComboBox* list = combo(name);
        int selectedAtDraw = -1;
        DrawCardCounter draws;
        // The listener stores the list's index at draw time; -1 after choose means no draw has
        // happened yet.
        app::setDrawCardListener([&] { selectedAtDraw = list->currentIndex(); });
        choose(list, 2);
        EXPECT_EQ(selectedAtDraw, -1) << "delivered before the posted event was handled";
        QCoreApplication::processEvents();
        // Starting from row 0, two Down keys make 2, so the draw runs with the selection already
        // updated.
        EXPECT_EQ(selectedAtDraw, 2) << QString::fromUtf16(name).toStdString();
        // Reset on every pass, so the listener never refers to the list from the previous pass.
        app::setDrawCardListener({});
    }
}

TEST_F(HandlersTest, ChoosingTheSelectedTemplateAgainDrawsOnceAndTheCardStays) {
    const QImage before = card();
    DrawCardCounter draws;
    // Zero steps re-accepts the current template; the delivery is posted, hence the processEvents
    // before counting.
    choose(combo(u"组合框2"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(draws.count(), 1);
    EXPECT_EQ(card(), before);
}

TEST_F(HandlersTest, TheTemplateChoiceChangesTheCard) {
    const QImage before = card();
    // Three rows down picks a different template from the current one.
    choose(combo(u"组合框2"), 3);
    QCoreApplication::processEvents();
    EXPECT_NE(card(), before);
}

// The card fits a long name into its blanks; the box keeps every character.
TEST_F(HandlersTest, TheNameBoxKeepsALongNameTheCardFits) {
    const QString name = QStringLiteral(
        "灌水小能手👍🏽Forever_Young_"
        "灌水大王🇨🇳论坛元老灌水小能手灌水小能手灌水小能手");
    edit(u"编辑框2")->writeText(name);
    EXPECT_EQ(edit(u"编辑框2")->text(), name);
    // The expected card is composed outside the window from the same name and today's date; pixel
    // equality means the window's draw of this name matches composeCard's.
    card::Surface expected(card::kCardWidth, card::kCardHeight, card::DrawingState::cardCanvas());
    card::composeCard(expected, {0, QString(), name, QStringLiteral("男"), QString()}, card::CardDate::today());
    EXPECT_EQ(card(), expected.memoryPicture());
}

TEST_F(HandlersTest, BrowseWritesThePathAndRedrawsWithinTheClick) {
    QString chosen;
    int draws = 0;
    app::setDrawCardListener([&] { ++draws; });
    // An empty chosen stands for a cancelled dialog and gives no path; the request must be an Open
    // dialog.
    files::CommonDlg::setChooser([&](const files::ChooserRequest& request) -> std::optional<QString> {
        EXPECT_EQ(request.kind, files::DialogKind::Open);
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return chosen;
    });
    auto* browse = window->control<app::Button>(QStringLiteral("按钮1"));

    // A cancel leaves the box empty and draws nothing.
    QTest::mouseClick(browse, Qt::LeftButton);  // cancelled
    EXPECT_EQ(edit(u"编辑框1")->text(), QString());
    EXPECT_EQ(draws, 0);

    chosen = QStringLiteral("/nonexistent/photo.bmp");
    // A chosen path is written even if no file exists there, and the redraw has happened by the
    // time mouseClick returns.
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(edit(u"编辑框1")->text(), chosen);
    EXPECT_EQ(draws, 1);

    // Resets the chooser and the listener so the next tests use the default ones.
    files::CommonDlg::setChooser({});
    app::setDrawCardListener({});
}

// Ctrl+O clicks "浏览…" and Ctrl+S "制作" from anywhere in the window; the
// focus stays in the box that had it.
TEST_F(HandlersTest, CtrlOBrowsesAndCtrlSMakesFromAnyControl) {
    std::vector<files::DialogKind> opened;
    // Every request only records its kind and is cancelled, so neither shortcut writes a path or
    // saves a file.
    files::CommonDlg::setChooser([&](const files::ChooserRequest& request) -> std::optional<QString> {
        opened.push_back(request.kind);
        return std::nullopt;
    });
    for (const char16_t* name : {u"编辑框2", u"组合框2"}) {
        QWidget* control = window->widget(QString::fromUtf16(name));
        control->setFocus(Qt::OtherFocusReason);
        opened.clear();
        QTest::keyClick(control, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
        // Open then Save shows that Ctrl+O and Ctrl+S reached the two buttons from both an edit
        // box and a combo box.
        EXPECT_EQ(opened, (std::vector{files::DialogKind::Open, files::DialogKind::Save}))
            << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), control);
    }
    files::CommonDlg::setChooser({});
}

TEST_F(HandlersTest, MakeSavesTheCardAsTheLastDrawLeftIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("card.bmp"));
    files::CommonDlg::setChooser([&](const files::ChooserRequest& request) -> std::optional<QString> {
        EXPECT_EQ(request.kind, files::DialogKind::Save);
        return target;
    });
    DrawCardCounter draws;
    QTest::mouseClick(window->control<app::Button>(QStringLiteral("按钮2")), Qt::LeftButton);
    files::CommonDlg::setChooser({});
    // Saving uses the picture from the last draw instead of drawing again.
    EXPECT_EQ(draws.count(), 0);  // saving does not redraw

    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const auto* twin = qobject_cast<app::DrawPanel*>(window->unit(app::offscreenCanvas.control)->widget);
    const std::vector<std::uint8_t> expected = twin->surface().getPicture();
    // 336054 is 54 + 400 × 280 × 3: a 400 by 280 card at three bytes per pixel, whose 1200-byte
    // rows need no padding.
    ASSERT_EQ(bytes.size(), 336054);
    // The file must match the twin's getPicture bytes one for one from the start.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
}

// PNG and JPEG carry the card at 3x, composed by the same redraw.
TEST_F(HandlersTest, MakeSavesPngAndJpegAtThreeTimesTheCard) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"card.png", "card.jpg"}) {
        const QString target = folder.filePath(QString::fromLatin1(name));
        // The chooser captures target by reference, so it is reset within the same pass, before
        // target goes out of scope.
        files::CommonDlg::setChooser([&](const files::ChooserRequest&) -> std::optional<QString> { return target; });
        DrawCardCounter draws;
        QTest::mouseClick(window->control<app::Button>(QStringLiteral("按钮2")), Qt::LeftButton);
        files::CommonDlg::setChooser({});
        EXPECT_EQ(draws.count(), 0);
        // 1200 by 840 is three times the 400 by 280 card.
        EXPECT_EQ(QImage(target).size(), QSize(1200, 840)) << name;
    }
}

TEST(RuntimeErrorMessage, CodeAndTextLines) {
    struct Row {
        int code;
        QString text;
        QString message;
    };
    const Row rows[] = {
        {9, QStringLiteral("索引越界"), QStringLiteral("运行时出错!\r\n\r\n错误代码：9\r\n\r\n错误信息：索引越界\r\n")},
        {0, QStringLiteral("载入启动窗口失败"), QStringLiteral("运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n")},
        {-7, QString(), QStringLiteral("运行时出错!\r\n\r\n错误代码：-7\r\n\r\n")},
        {0, QString(), QStringLiteral("运行时出错!\r\n\r\n")},
    };
    for (const Row& row : rows) {
        // The code line appears only for a non-zero code and the info line only for non-empty
        // text; the four rows cover each pairing, down to the bare heading.
        EXPECT_EQ(app::runtimeErrorMessage(row.code, row.text), row.message) << row.code;
    }
}

void printErrorBox(const files::ErrorMessage& box) {
    // Adds whether the main window was visible when the box appeared, so the death tests' patterns
    // can check when the error struck.
    const bool shown = app::mainWindow() != nullptr && app::mainWindow()->isVisible();
    std::fprintf(stderr, "[%s|%s] %s", qPrintable(box.title), shown ? "window shown" : "window hidden",
                 qPrintable(box.text));
}

TEST(DrawCardDeathTest, ATemplateChoiceOutsideTheListIsError9) {
    // With the threadsafe style the child process re-runs the test binary up to this test instead
    // of forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    const QString expected =
        QStringLiteral("\\[错误\\|window shown\\] 运行时出错!\r\n\r\n错误代码：9\r\n\r\n错误信息：") +
        QString::fromUtf16(app::kError9Text) + QStringLiteral("\r\n$");
    files::setErrorBox(printErrorBox);
    // With no template selected, drawCard reports error 9 and the process exits with status 255.
    window->control<app::ComboBox>(QStringLiteral("组合框2"))->setCurrentIndex(-1);
    EXPECT_EXIT(app::drawCard(), ::testing::ExitedWithCode(255), expected.toStdString());
    files::setErrorBox({});
}

TEST(DrawCardDeathTest, AnErrorDuringCreatedShowsOnlyTheBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto window = apptest::buildOnly();
    ASSERT_TRUE(window);
    // buildOnly shows nothing; raising Created on the window runs the start handler, which fails
    // on the empty choice, so the error box appears while the window is still hidden.
    window->control<app::ComboBox>(QStringLiteral("组合框2"))->setCurrentIndex(-1);
    files::setErrorBox(printErrorBox);
    EXPECT_EXIT(app::raiseEvent(window->ref(), app::Event::Created), ::testing::ExitedWithCode(255),
                "\\[错误\\|window hidden\\] 运行时出错!\r\n\r\n错误代码：9\r\n");
    files::setErrorBox({});
}

}  // namespace
