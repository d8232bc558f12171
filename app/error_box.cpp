#include "app/error_box.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace app {
namespace {

// Keeps a box centred on a window while the box is open. A user who drags the
// box does not resize it, so the box stays where it is dragged.
class KeepCentred : public QObject {
public:
    KeepCentred(QWidget& box, QPointer<QWidget> window) : box_(box), window_(std::move(window)) {
        if (window_ == nullptr) return;
        box_.installEventFilter(this);
        // The first placement waits for the event loop: by then the box has
        // its frame, and the frame's size is part of the placement.
        QTimer::singleShot(0, this, [this] { centre(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_ && event->type() == QEvent::Resize && box_.isVisible()) centre();
        return false;
    }

private:
    void centre() {
        if (window_ == nullptr || !window_->isVisible()) return;
        QRect frame = box_.frameGeometry();
        frame.moveCenter(window_->frameGeometry().center());
        box_.move(frame.topLeft());
    }

    QWidget& box_;
    QPointer<QWidget> window_;
};

}  // namespace

void showMessageBox(const files::ErrorMessage& message) {
    if (qApp == nullptr) {
        files::writeErrorToStandardError(message);
        return;
    }
    // The toolkit breaks lines at "\n"; the run-time report's lines end in "\r\n".
    QString shown = message.text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, message.title, shown, QMessageBox::Ok, message.owner);
    box.setWindowModality(Qt::ApplicationModal);
    // Centred on the owner's window, or on the active window for a box with
    // no owner: the platform's placement can leave a box at the screen's
    // corner with its title bar out of reach. The box is placed once it is
    // shown and again whenever it changes size: it can settle its layout a
    // moment after it is shown (after a file chooser has been open, it did),
    // and a box placed for its first size is then off centre.
    QPointer<QWidget> window = message.owner != nullptr ? message.owner->window() : QApplication::activeWindow();
    KeepCentred centred(box, window);
    box.exec();
}

void installErrorBox() { files::setDefaultErrorBox(&showMessageBox); }

}  // namespace app
