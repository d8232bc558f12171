// The main window as the user meets it: places, texts, items, flags, stacking,
// tab order, Enter and Esc.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "app/controls.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
#include "card/surface.h"
#include "files/common_dlg.h"
#include "files/error_box.h"

namespace {

// Builds the lookup name from a UTF-16 literal, so the tables below can keep the names exactly as
// stored; the first test checks each result against nullptr before using it.
QWidget* named(const app::Window& window, const char16_t* name) { return window.widget(QString::fromUtf16(name)); }

TEST(MainWindow, UnitsLieAtTheirPlacesInTheClientArea) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    struct Row {
        const char16_t* name;
        QRect inClientArea;
    };
    // Each rectangle is x, y, width and height in the window's client area. Units nested inside a
    // frame are also given in window coordinates, because the check maps each unit's origin up to
    // the window.
    const Row rows[] = {
        {u"外形框1", {8, 8, 410, 88}},       {u"外形框2", {8, 102, 410, 291}}, {u"标签1", {16, 20, 40, 60}},
        {u"编辑框1", {52, 16, 284, 20}},     {u"按钮1", {344, 14, 64, 22}},    {u"编辑框2", {52, 39, 92, 20}},
        {u"标签2", {147, 39, 40, 20}},       {u"组合框1", {182, 39, 56, 20}},  {u"标签3", {245, 39, 48, 20}},
        {u"编辑框3", {280, 39, 56, 20}},     {u"按钮2", {344, 39, 64, 22}},    {u"组合框2", {52, 64, 186, 20}},
        {u"通用对话框1", {248, 16, 24, 24}}, {u"画板1", {13, 107, 400, 280}},
    };
    for (const Row& row : rows) {
        const QWidget* unit = named(*window, row.name);
        ASSERT_NE(unit, nullptr) << QString::fromUtf16(row.name).toStdString();
        // mapTo adds the offsets of every parent on the way up. So 标签1, a child of 外形框1 at 8,8,
        // must sit at 8,12 inside that frame to meet the expected 16,20.
        const QRect have(unit->mapTo(window.get(), QPoint(0, 0)), unit->size());
        EXPECT_EQ(have, row.inClientArea) << QString::fromUtf16(row.name).toStdString();
    }
    // Every control is shown except the chooser, which has no presence.
    for (const auto& unit : window->units()) {
        // Only two kinds of unit must be hidden: the CommonDlg kind and the unit with an empty
        // name. Every other unit must be visible.
        const bool chooser = unit->desc.kind == app::UnitKind::CommonDlg;
        const bool twin = unit->desc.name.isEmpty();  // offscreenCanvas
        EXPECT_EQ(unit->widget->isVisible(), !chooser && !twin) << unit->desc.name.toStdString();
    }
}

TEST(MainWindow, WindowSettings) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessivanev1.0"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes keep the user from resizing the window by its border.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // fixed border
    EXPECT_FALSE(window->windowIcon().isNull());
    // value(0) yields an empty QSize when the icon reports no sizes, so such an icon fails this
    // check instead of reading out of range.
    EXPECT_EQ(window->windowIcon().availableSizes().value(0), QSize(32, 32));

    // Centred for the stored outer size 439 x 464, the fraction dropped, and
    // the fit keeps that corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 x 1080 screen this expects 740, 308: (1920 - 439) / 2 is 740.5 and (1080 - 464) /
    // 2 is 308, and integer division drops the half.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint((screen.width() - 439) / 2, (screen.height() - 464) / 2));
}

// The starting name stays inside the blank of the card's sentence (x 290 to
// 362, below the heading) on every template.
TEST(MainWindow, TheStartingNameFitsTheSentenceBlankOnEveryCard) {
    // Only the application is needed here; the cards are composed on their own surfaces without a
    // window.
    apptest::application();
    QString startingName;
    // The name is read from the stored window description rather than a live window, so the test
    // follows whatever text 编辑框2 starts with.
    for (const app::UnitDesc& unit : app::mainWindowDescription().units)
        if (unit.name == QStringLiteral("编辑框2")) startingName = unit.text;
    ASSERT_FALSE(startingName.isEmpty());
    for (int index = 0; index < card::kTemplateCount; ++index) {
        SCOPED_TRACE(index);
        card::Surface with(card::kCardWidth, card::kCardHeight, card::DrawingState::cardCanvas());
        card::Surface without(card::kCardWidth, card::kCardHeight, card::DrawingState::cardCanvas());
        // The two cards differ only in the name, so their pixel difference is exactly where the
        // name was drawn.
        card::CardInputs inputs{index, QString(), startingName, QStringLiteral("男"), QStringLiteral("20")};
        card::composeCard(with, inputs, {2025, 1, 9});
        inputs.name.clear();
        card::composeCard(without, inputs, {2025, 1, 9});
        int changed = 0;
        // Starting at row 60 leaves out the name field near the top of the card, which also
        // changes. Only the copy in the sentence is then bounded.
        for (int y = 60; y < card::kCardHeight; ++y)
            for (int x = 0; x < card::kCardWidth; ++x)
                if (with.memoryPicture().pixel(x, y) != without.memoryPicture().pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(x >= 290 && x < 362) << "the name reaches x " << x << ", y " << y;
                }
        // At least 21 changed pixels are needed, so a name that drew nothing cannot pass the
        // bounds check by default.
        EXPECT_GT(changed, 20) << "the name is not written in the sentence";
    }
}

TEST(MainWindow, InitialTextsItemsAndSelections) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->control<app::EditBox>(QStringLiteral("编辑框1"))->text(), QString());
    EXPECT_EQ(window->control<app::EditBox>(QStringLiteral("编辑框2"))->text(), QStringLiteral("tessi.cn"));
    EXPECT_EQ(window->control<app::EditBox>(QStringLiteral("编辑框3"))->text(), QString());
    EXPECT_EQ(window->control<app::Button>(QStringLiteral("按钮1"))->text(), QStringLiteral("浏览…"));
    EXPECT_EQ(window->control<app::Button>(QStringLiteral("按钮2"))->text(), QStringLiteral("制作"));
    // The carriage-return and line-feed pairs are compared literally, so a caption stored with
    // bare line feeds would fail.
    EXPECT_EQ(window->control<app::Label>(QStringLiteral("标签1"))->text(),
              QStringLiteral("照片：\r\n\r\n姓名：\r\n\r\n模板："));
    EXPECT_EQ(window->control<app::Label>(QStringLiteral("标签2"))->text(), QStringLiteral("性别："));
    EXPECT_EQ(window->control<app::Label>(QStringLiteral("标签3"))->text(), QStringLiteral("年龄："));

    struct Row {
        const char16_t* name;
        QStringList items;
    };
    const Row lists[] = {
        {u"组合框1", {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("保密")}},
        {u"组合框2",
         {QStringLiteral("灌水证(蓝色)"), QStringLiteral("灌水证(紫色)"), QStringLiteral("灌水证(绿色)"),
          QStringLiteral("忽悠证")}},
    };
    for (const Row& row : lists) {
        // qobject_cast gives null when the named widget is not an app::ComboBox, which the next
        // line turns into a failure rather than a crash.
        auto* combo = qobject_cast<app::ComboBox*>(named(*window, row.name));
        ASSERT_NE(combo, nullptr);
        QStringList have;
        for (int i = 0; i < combo->count(); ++i) {
            have << combo->itemText(i);
        }
        EXPECT_EQ(have, row.items);
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_FALSE(combo->isEditable());  // nothing can be typed into it
        // When maxVisibleItems is at least the item count, the popup can show every item at once.
        EXPECT_GE(combo->maxVisibleItems(), combo->count());
    }
}

TEST(MainWindow, LaterSiblingsLieAbove) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    // Top to bottom in 外形框1, as stored.
    const char16_t* topDown[] = {u"组合框2", u"按钮2",   u"编辑框3", u"标签3",   u"组合框1",
                                 u"标签2",   u"编辑框2", u"按钮1",   u"编辑框1", u"标签1"};
    // A widget's children list runs from the bottom of the stacking order to the top, so a higher
    // index means a unit lies above another.
    const QObjectList& stack = named(*window, u"外形框1")->children();  // bottom first
    // Neighbours are compared pairwise, ten names giving nine checks. Each entry must have a
    // higher index than the one after it.
    for (std::size_t i = 0; i + 1 < std::size(topDown); ++i) {
        EXPECT_GT(stack.indexOf(named(*window, topDown[i])), stack.indexOf(named(*window, topDown[i + 1]))) << i;
    }
    // Where a caption runs under a box, the box is what the user hits.
    EXPECT_EQ(window->childAt(QPoint(54, 22)), named(*window, u"编辑框1"));
    EXPECT_EQ(window->childAt(QPoint(183, 45)), named(*window, u"组合框1"));
    EXPECT_EQ(window->childAt(QPoint(281, 45)), named(*window, u"编辑框3"));
}

// Both frames look alike although one is white by its background colour and
// the other by its fill colour; the window around them is the face colour.
TEST(MainWindow, FramesShowWhiteInsideABlackOutline) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    // grab renders the client area, so the shot's coordinates are the same client coordinates as
    // in the placement table.
    const QImage shot = window->grab().toImage();
    struct Row {
        const char* where;
        QPoint at;
        QColor colour;
    };
    // The corners are the first and last pixels of each frame's rectangle. For 外形框1 the last is 8
    // + 410 - 1 = 417 and 8 + 88 - 1 = 95; for 外形框2 it is 417 and 102 + 291 - 1 = 392.
    const Row rows[] = {
        {"外形框1 top-left corner", {8, 8}, Qt::black},
        {"外形框1 bottom-right corner", {417, 95}, Qt::black},
        {"inside 外形框1", {12, 90}, Qt::white},
        {"外形框2 top-left corner", {8, 102}, Qt::black},
        {"外形框2 bottom-right corner", {417, 392}, Qt::black},
        {"inside 外形框2, between outline and canvas", {10, 390}, Qt::white},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shot.pixelColor(row.at), row.colour) << row.where;
    }
    // The point 4,4 lies outside both frames, on the window's own background.
    const QColor face = shot.pixelColor(4, 4);
    EXPECT_NE(face, QColor(Qt::white));
    EXPECT_EQ(face, QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(shot.pixelColor(421, 397), face);  // the margin below 外形框2 after the fit
}

// The system-colour marker has one meaning for the window's controls and for
// the canvas: the button face of the application's palette, whatever it is
// at the time of drawing.
TEST(MainWindow, SystemColourMarkerIsTheApplicationsButtonFace) {
    apptest::application();
    // The palette is replaced for this test and put back at the end, so later tests see the
    // original button face.
    const QPalette saved = QGuiApplication::palette();
    QPalette changed = saved;
    // Using a distinct colour means a match can only come from the palette set here, not from a
    // fixed face colour.
    const QColor face(0x12, 0x34, 0x56);
    changed.setColor(QPalette::Button, face);
    QGuiApplication::setPalette(changed);

    EXPECT_EQ(card::toQColor(card::kSystemColourMarker), face);
    // Read with red in the low byte, 0x00563412 is red 0x12, green 0x34 and blue 0x56. That is the
    // same colour as face, given as a plain value.
    EXPECT_EQ(card::toQColor(0x00563412u), face) << "red in the low byte";
    card::DrawingState state;
    state.backgroundColour = card::kSystemColourMarker;
    // The surface is built after the palette change, and it must resolve the marker to the face
    // set above.
    const card::Surface canvas(2, 2, state);
    EXPECT_EQ(canvas.resolvedBackgroundColour(), face);
    {
        auto window = apptest::launch();
        ASSERT_TRUE(window);
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 4), face) << "the window around the frames";
        EXPECT_EQ(shot.pixelColor(421, 397), face) << "the margin below 外形框2";
    }
    QGuiApplication::setPalette(saved);
}

// Tab and Shift+Tab in the stored order, both wrapping; Enter moves nothing.
TEST(MainWindow, TabOrderBothWaysAndEnter) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    // Seven units take part in the order; frames, labels, the chooser and the canvas are not in
    // it.
    const char16_t* order[] = {u"编辑框1", u"按钮1", u"编辑框2", u"组合框1", u"编辑框3", u"按钮2", u"组合框2"};
    const int n = static_cast<int>(std::size(order));

    auto* first = window->control<app::EditBox>(QStringLiteral("编辑框1"));
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(first->cursorPosition(), 0);

    // Tab is pressed n times from the first control. With n = 7, i = 7 gives order[0], so the last
    // press must wrap back to 编辑框1.
    for (int i = 1; i <= n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), named(*window, order[i % n])) << "Tab " << i;
    }
    // Shift+Tab starts from 编辑框1, so the first press (i = 6) already wraps back to 组合框2. The last
    // press, with i = -1 mapped to 6 by (i + n) % n, wraps a second time.
    for (int i = n - 1; i >= -1; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), named(*window, order[(i + n) % n])) << "Shift+Tab " << i;
    }

    // Tabbing into the name box leaves its caret at the start, nothing selected.
    auto* name = window->control<app::EditBox>(QStringLiteral("编辑框2"));
    EXPECT_EQ(name->cursorPosition(), 0);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs from 编辑框1 pass 按钮1 and land on 编辑框2. A QLineEdit normally selects all its text when
    // focus arrives by Tab, which the checks below rule out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_FALSE(name->hasSelectedText());
    EXPECT_EQ(name->cursorPosition(), 0);

    // Enter in every control: no button clicked, the focus stays.
    QSignalSpy browse(window->control<app::Button>(QStringLiteral("按钮1")), &QPushButton::clicked);
    // The spies count clicks on both buttons across every Enter press below, so any default button
    // firing would show up.
    QSignalSpy make(window->control<app::Button>(QStringLiteral("按钮2")), &QPushButton::clicked);
    for (const char16_t* unit : order) {
        QWidget* control = named(*window, unit);
        control->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(control, Qt::Key_Return);
        // Both the main Return key and the keypad Enter are pressed; the keypad key carries
        // KeypadModifier as a real keypad sends it.
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(QApplication::focusWidget(), control) << QString::fromUtf16(unit).toStdString();
    }
    EXPECT_EQ(browse.count(), 0);
    EXPECT_EQ(make.count(), 0);
    EXPECT_TRUE(window->isVisible());
}

// Every control the user works with tells what it does, and its key.
TEST(MainWindow, EveryControlHasATooltipWithItsShortcut) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    struct Row {
        const char16_t* name;
        const char* key;  // in the tip, when the control has one
    };
    // A null key means no shortcut is required in the tip; otherwise the key must appear somewhere
    // in the tip text.
    const Row rows[] = {{u"编辑框1", nullptr}, {u"按钮1", "Ctrl+O"}, {u"编辑框2", nullptr}, {u"组合框1", nullptr},
                        {u"编辑框3", nullptr}, {u"按钮2", "Ctrl+S"}, {u"组合框2", nullptr}, {u"画板1", "Ctrl+Shift+C"}};
    QStringList tips;
    for (const Row& row : rows) {
        const QString tip = named(*window, row.name)->toolTip();
        const std::string what = QString::fromUtf16(row.name).toStdString() + ": " + tip.toStdString();
        EXPECT_FALSE(tip.isEmpty()) << what;
        // The 40 is counted in QString UTF-16 units, not bytes.
        EXPECT_LE(tip.size(), 40) << what;
        EXPECT_TRUE(row.key == nullptr || tip.contains(QLatin1String(row.key))) << what;
        // Each tip is checked against the ones collected before it, so no two controls may share a
        // tip.
        EXPECT_FALSE(tips.contains(tip)) << what;
        tips.append(tip);
    }
}

TEST(MainWindow, EscClosesFromEveryFocusableControl) {
    const char16_t* focusable[] = {u"编辑框1", u"按钮1", u"编辑框2", u"组合框1", u"编辑框3", u"按钮2", u"组合框2"};
    // A fresh window is launched for each control, because a working Esc closes the window it was
    // pressed in.
    for (const char16_t* unit : focusable) {
        auto window = apptest::launch();
        ASSERT_TRUE(window);
        QWidget* control = named(*window, unit);
        control->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << QString::fromUtf16(unit).toStdString();
    }
}

// Esc with something open over the window closes only that: the window and
// what was typed stay, and Esc in the window then still closes it. Each case
// opens its popup or box and returns once it is closed again.
TEST(MainWindow, EscWithAPopupOrBoxOpenClosesOnlyThat) {
    // The chooser keeps its own history in the configuration folder.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The configuration folder is redirected to the temporary directory for the rest of the
    // process, so the chooser's history lands there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    struct Case {
        const char* what;
        std::function<void(app::Window&)> open;
    };
    const Case cases[] = {
        {"the template list",
         [](app::Window& window) {
             auto* combo = window.control<app::ComboBox>(QStringLiteral("组合框2"));
             combo->setFocus(Qt::OtherFocusReason);
             combo->showPopup();
             QTest::qWait(0);  // the popup's Esc is handled by a filter of its own
         }},
        {"the card's menu",
         [](app::Window& window) {
             QWidget* canvas = named(window, u"画板1");
             // A context menu event with the Keyboard reason is sent straight to the canvas at
             // 20,20, as the menu key would send it.
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20), canvas->mapToGlobal(QPoint(20, 20)));
             QApplication::sendEvent(canvas, &event);
         }},
        {"an error box", [](app::Window& window) { files::showErrorBox(&window, QStringLiteral("无法保存")); }},
        {"a question",
         [](app::Window& window) {
             QMessageBox::question(&window, QStringLiteral("Tessivanev1.0"), QStringLiteral("要替换吗？"));
         }},
        {"a chooser",
         [&config](app::Window& window) {
             files::ChooserRequest request;
             request.owner = &window;
             // The chooser opens in the temporary directory, so its start does not depend on the
             // machine's folders.
             request.initialFolder = config.path();
             files::showFileDialog(request);
         }},
    };
    for (const Case& c : cases) {
        auto window = apptest::launch();
        ASSERT_TRUE(window);
        auto* name = window->control<app::EditBox>(QStringLiteral("编辑框2"));
        name->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(name, QStringLiteral("zhang"));
        const QString typed = name->text();

        // Presses Esc in what is open, once it is open.
        bool pressed = false;
        QTimer poll;
        // The timer fires from inside whatever event loop open() enters, so it can press Esc while
        // the popup or box is still blocking.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* open = QApplication::activePopupWidget();
            // A popup takes precedence. A modal widget counts only when it is not the main window
            // itself.
            if (open == nullptr && QApplication::activeModalWidget() != window.get())
                open = QApplication::activeModalWidget();
            // The pressed flag makes the timer act once; later ticks do nothing even if something
            // is still open.
            if (open == nullptr || pressed) return;
            pressed = true;
            // Esc goes to the focused child of what is open when it has one, where a real key
            // press would land.
            QWidget* target = open->focusWidget() != nullptr ? open->focusWidget() : open;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        poll.start(10);
        c.open(*window);
        // When open() returns without blocking, the timer may not have fired yet, so the test
        // waits up to five seconds for it.
        if (!pressed) (void)QTest::qWaitFor([&] { return pressed; }, 5000);
        // A short extra wait lets the close finish before the checks read the popup and modal
        // state.
        QTest::qWait(20);
        poll.stop();

        EXPECT_TRUE(pressed) << c.what << ": nothing opened";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.what;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what << ": the window closed";
        EXPECT_EQ(name->text(), typed) << c.what;
        // The template list's selection must still be 0, so Esc in its popup did not pick an item.
        EXPECT_EQ(window->control<app::ComboBox>(QStringLiteral("组合框2"))->currentIndex(), 0) << c.what;

        QWidget* focus = QApplication::focusWidget();
        // If nothing holds focus once the box has closed, Esc is sent to the name box instead.
        QTest::keyClick(focus != nullptr ? focus : name, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << c.what << ": Esc in the window no longer closes it";
    }
}

TEST(MainWindow, EscWithAModifierDoesNothing) {
    auto window = apptest::launch();
    ASSERT_TRUE(window);
    // Shift+Esc goes to whatever holds focus at launch, which the tab-order test shows is 编辑框1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
