// The window's error box: centred on the window it is over, for the size it
// settles at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/error_box.h"
#include "files/common_dlg.h"
#include "files/modal_script.h"

namespace {

// The error box for a too-long path is centred on the main window, wherever
// that window is. After a real chooser has been open, the box settles its
// size a moment after it is shown; it must be centred for its final size.
TEST(ErrorBoxPlace, CentredOnTheOwnersWindow) {
    files_test::testApp();
    app::installErrorBox();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessivanev1.0"));
    window.setGeometry(500, 300, 426, 401);
    window.show();
    files::CommonDlg dialog(&window);
    QTemporaryDir folder;
    dialog.setDialogKind(files::DialogKind::Save);
    dialog.setInitialFolder(folder.path());
    {
        files_test::ModalScript choose;
        choose.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("card")); });
        choose.start();
        EXPECT_TRUE(dialog.openDialog());
        EXPECT_TRUE(choose.finished());
    }
    files::CommonDlg::setChooser([](const files::ChooserRequest&) -> std::optional<QString> {
        return QStringLiteral("/tmp/") + QString(300, QLatin1Char('x'));
    });
    QRect boxFrame;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            boxFrame = box->frameGeometry();
            box->accept();
        }
    });
    poll.start(10);
    EXPECT_FALSE(dialog.openDialog());
    files::CommonDlg::setChooser({});
    ASSERT_FALSE(boxFrame.isNull()) << "no box was shown";
    EXPECT_LE((boxFrame.center() - window.frameGeometry().center()).manhattanLength(), 2);
}

}  // namespace
