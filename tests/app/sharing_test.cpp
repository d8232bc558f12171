// The card leaving the window by the clipboard and by dragging, and a photo
// coming in by a drop anywhere on the window.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/card_sharing.h"
#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/start.h"
#include "app/window_card.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "files/common_dlg.h"
#include "support/fixtures.h"

namespace {

// Each test launches a fresh window. The helpers look up its controls by their object names.
class SharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = apptest::launch();
        ASSERT_TRUE(window);
    }
    app::EditBox* edit(const char16_t* name) const { return window->control<app::EditBox>(QString::fromUtf16(name)); }
    app::DrawPanel* canvas() const { return window->control<app::DrawPanel>(QStringLiteral("画板1")); }
    QImage card() const { return canvas()->surface().memoryPicture(); }
    // The card as the clipboard and a drag carry it: the same inputs and
    // date at 3x.
    QImage largeCard() const {
        card::CardInputs inputs;
        inputs.templateIndex = window->control<app::ComboBox>(QStringLiteral("组合框2"))->currentIndex();
        inputs.photoPath = edit(u"编辑框1")->text();
        inputs.name = edit(u"编辑框2")->text();
        inputs.sex = window->control<app::ComboBox>(QStringLiteral("组合框1"))->currentText();
        inputs.age = edit(u"编辑框3")->text();
        card::Surface surface(1200, 840, card::DrawingState::cardCanvas());
        card::composeCard(surface, inputs, card::CardDate::today(), 3);
        return surface.memoryPicture();
    }

    // Drops `data` on `target` as a file manager would.
    static void drop(QWidget* target, const QMimeData& data) {
        // The drop lands at the middle of the target. The enter event is sent before the drop, in
        // the order a real drag delivers them.
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

    std::unique_ptr<app::Window> window;
};

TEST_F(SharingTest, ADroppedFileBecomesThePhotoWithOneRedraw) {
    const QString photo = QString::fromStdString(support::fixturePath("pictures/im-rgb24-127x64.bmp"));
    const QString other = QString::fromStdString(support::fixturePath("pictures/im-pal8-7x5.bmp"));
    const QString nameBefore = edit(u"编辑框2")->text();
    // Not a local file: nothing happens wherever it lands.
    {
        apptest::DrawCardCounter draws;
        // A web address and plain text that looks like a path are each dropped on the canvas and
        // on the name box. Neither is a local file URL, so the photo box, the name box and the
        // redraw count all stay unchanged.
        for (QWidget* target : {static_cast<QWidget*>(canvas()), static_cast<QWidget*>(edit(u"编辑框2"))}) {
            QMimeData address;
            address.setUrls({QUrl(QStringLiteral("https://example.org/photo.bmp"))});
            drop(target, address);
            QMimeData text;
            text.setText(QStringLiteral("/etc/hostname"));
            drop(target, text);
        }
        EXPECT_EQ(draws.count(), 0);
        EXPECT_EQ(edit(u"编辑框1")->text(), QString());
        EXPECT_EQ(edit(u"编辑框2")->text(), nameBefore);
    }
    // Onto the card, several files: the first, full path, one redraw.
    const QImage before = card();
    {
        apptest::DrawCardCounter draws;
        QMimeData data;
        // Two files are dropped at once. Only the first is taken, as an absolute path, with one
        // redraw. waitForPhoto then lets the decode finish before the card is compared.
        data.setUrls({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(other)});
        drop(canvas(), data);
        EXPECT_EQ(draws.count(), 1);
        EXPECT_EQ(edit(u"编辑框1")->text(), QFileInfo(photo).absoluteFilePath());
        app::waitForPhoto();
        EXPECT_NE(card(), before);
    }
    // Onto the name box: the photo box takes it, the name stays.
    {
        apptest::DrawCardCounter draws;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        // A file dropped on the name box goes to the photo box instead. The name text is left as
        // it was.
        drop(edit(u"编辑框2"), data);
        EXPECT_EQ(draws.count(), 1);
        EXPECT_EQ(edit(u"编辑框1")->text(), QFileInfo(other).absoluteFilePath());
        EXPECT_EQ(edit(u"编辑框2")->text(), nameBefore);
    }
}

// The card dragged from this window and let go on it (a short drag from the
// card onto the card) brings nothing, wherever it lands; the same card from
// another running tool is a file like any other.
TEST_F(SharingTest, TheCardDraggedOntoItsOwnWindowIsNotDropped) {
    const std::unique_ptr<QMimeData> own = app::cardDragData(card(), QStringLiteral("张三"));
    ASSERT_TRUE(own);
    ASSERT_EQ(own->urls().size(), 1);
    {
        apptest::DrawCardCounter draws;
        for (QWidget* target : {static_cast<QWidget*>(canvas()), static_cast<QWidget*>(edit(u"编辑框2"))}) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            // The enter event must be refused on both targets. The drop is then sent anyway, to
            // show that the drop itself brings nothing either.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, own.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            EXPECT_FALSE(enter.isAccepted()) << "a drop was offered";
            drop(target, *own);
        }
        EXPECT_EQ(draws.count(), 0);
        EXPECT_EQ(edit(u"编辑框1")->text(), QString());
    }
    // A copy of every format, with the drag-source entry set to "1" and the same URLs, is
    // accepted. Its file path ends up in the photo box.
    QMimeData fromAnotherTool;
    for (const QString& format : own->formats()) fromAnotherTool.setData(format, own->data(format));
    fromAnotherTool.setData(QStringLiteral("application/x-tessivanev-drag-source"), QByteArray("1"));
    fromAnotherTool.setUrls(own->urls());
    drop(canvas(), fromAnotherTool);
    EXPECT_EQ(edit(u"编辑框1")->text(), own->urls().first().toLocalFile());
}

// A drop and a browse each write the photo path as one step of the photo
// box's undo history: Ctrl+Z in the box brings back the path before it, and
// redraws once, back to what was typed there first.
TEST_F(SharingTest, ADropOrABrowseIsOneUndoStepOfThePhotoBox) {
    const QString browsed = QString::fromStdString(support::fixturePath("pictures/im-rgb24-127x64.bmp"));
    const QString dropped = QString::fromStdString(support::fixturePath("pictures/im-pal8-7x5.bmp"));
    // The chooser hook answers every browse with the same path, so both button clicks write
    // browsed.
    files::CommonDlg::setChooser([&](const files::ChooserRequest&) -> std::optional<QString> { return browsed; });
    app::EditBox* photo = edit(u"编辑框1");
    photo->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(photo, QStringLiteral("typed"));
    const QImage typedCard = card();

    QTest::mouseClick(window->control<app::Button>(QStringLiteral("按钮1")), Qt::LeftButton);
    ASSERT_EQ(photo->text(), browsed);
    const QImage browsedCard = card();
    // Browsing to the same path again adds no undo step. The undo loop below proves it: two Ctrl+Z
    // go from dropped to browsed and then to typed. Had the repeat made a step, the second Ctrl+Z
    // would still give browsed.
    QTest::mouseClick(window->control<app::Button>(QStringLiteral("按钮1")), Qt::LeftButton);  // the same again
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    drop(canvas(), data);
    ASSERT_EQ(photo->text(), QFileInfo(dropped).absoluteFilePath());
    files::CommonDlg::setChooser({});

    photo->setFocus(Qt::OtherFocusReason);
    for (const QString& back : {browsed, QStringLiteral("typed")}) {
        apptest::DrawCardCounter draws;
        QTest::keyClick(photo, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(photo->text(), back);
        // Each undo step redraws exactly once.
        EXPECT_EQ(draws.count(), 1);
    }
    EXPECT_EQ(card(), typedCard);
    // And forward again.
    QTest::keyClick(photo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(photo->text(), browsed);
    EXPECT_EQ(card(), browsedCard);
}

TEST_F(SharingTest, CtrlShiftCCopiesTheCardAndCtrlCStillCopiesText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    app::EditBox* name = edit(u"编辑框2");
    name->setFocus(Qt::OtherFocusReason);
    name->selectAll();
    // With all text selected, plain Ctrl+C copies only the text and leaves no image on the
    // clipboard.
    QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), name->text());
    EXPECT_TRUE(clipboard->image().isNull());

    apptest::DrawCardCounter draws;
    // Ctrl+Shift+C puts the 3x card on the clipboard without redrawing the canvas.
    QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_RGB32), largeCard());
    EXPECT_EQ(draws.count(), 0);
}

TEST_F(SharingTest, TheCardsMenuCopiesAndSaves) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    int saveOpenings = 0;
    // Every chooser request must be a Save, and it is answered as cancelled, so nothing is
    // written.
    files::CommonDlg::setChooser([&](const files::ChooserRequest& request) -> std::optional<QString> {
        EXPECT_EQ(request.kind, files::DialogKind::Save);
        ++saveOpenings;
        return std::nullopt;
    });
    QStringList shown;
    // Pass 0 triggers the copy item and pass 1 the save item, each through its own context menu.
    // The menu's texts are captured each time, with the shortcut after a tab where the menu shows
    // one and an empty string for the separator.
    for (int item = 0; item < 2; ++item) {
        clipboard->clear();
        QTimer::singleShot(0, [&, item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            shown.clear();
            // Each item with the key that does the same in the window beside it.
            for (QAction* action : menu->actions())
                shown.append(action->text() + (action->isShortcutVisibleInContextMenu()
                                                   ? QLatin1Char('\t') + action->shortcut().toString()
                                                   : QString()));
            menu->actions().at(item)->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), canvas()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(canvas(), &event);
        // Then, past a separator, the photo's three fits.
        EXPECT_EQ(shown, QStringList({QStringLiteral("复制名片\tCtrl+Shift+C"), QStringLiteral("保存名片…\tCtrl+S"),
                                      QStringLiteral("打印名片…\tCtrl+P"), QStringLiteral("导出 PDF…"), QString(),
                                      QStringLiteral("自动裁切（对准人脸）"), QStringLiteral("居中裁切"),
                                      QStringLiteral("拉伸（原样）")}));
        if (item == 0) {
            EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_RGB32), largeCard());
        }
    }
    // Only the save item opened the chooser, once across both passes.
    EXPECT_EQ(saveOpenings, 1);
    files::CommonDlg::setChooser({});
}

// The drag data carries the image itself and one local PNG file that decodes to the same pixels. A
// null image gives no data at all.
TEST(CardDragData, CarriesTheImageAndAPngFileNamedAfterTheCard) {
    apptest::application();
    QImage picture(400, 280, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const std::unique_ptr<QMimeData> data = app::cardDragData(picture, QStringLiteral("张三/李四"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->imageData().value<QImage>(), picture);
    ASSERT_EQ(data->urls().size(), 1);
    const QString file = data->urls().first().toLocalFile();
    // "张三/李四" becomes 张三_李四.png. The slash is replaced so that the name stays a single file name.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("张三_李四.png"));
    EXPECT_EQ(QImage(file, "png").convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_FALSE(app::cardDragData(QImage(), QString()));
}

}  // namespace

namespace {

TEST(ToolkitTexts, QtsOwnButtonsAndChooserSpeakChinese) {
    QApplication& application = apptest::application();
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's Chinese translations are not installed";
    ASSERT_TRUE(app::loadToolkitTranslations(application));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessivanev1.0"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("否")));
    // QFileDialog's "Save As" must come back changed, which shows that the catalogue covers the
    // file chooser as well as the message box buttons.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
}

}  // namespace
