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
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !belongsToWindow(widget)) {
        return false;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    window_->close();
    return true;
}

bool EscapeCloser::belongsToWindow(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == window_) {
            return true;
        }
        if (w->isWindow() && w->windowType() != Qt::Popup) {
            return false;
        }
    }
    return false;
}

}  // namespace app
