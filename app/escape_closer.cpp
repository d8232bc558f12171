#include "app/escape_closer.h"

#include <QApplication>
#include <QKeyEvent>

namespace app {

bool EscapeCloser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || window_ == nullptr) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape ||
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
    }
    // An open popup takes the keyboard while it is open; Esc is its own.
    if (QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    // So is a modal box or chooser over the window, whoever gets the key.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window_) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !belongsToWindow(widget)) {
        return false;
    }
    window_->close();
    return true;
}

bool EscapeCloser::belongsToWindow(const QWidget* widget) const { return widget->window() == window_; }

}  // namespace app
