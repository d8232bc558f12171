// Esc closes the main window whichever of its controls has the focus. Esc
// with a popup open (a drop-down list, the card's menu) closes only that
// popup, and Esc in a chooser, a question or an error box only that box, so
// nothing typed is lost by dismissing one of them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// Installed on the whole application, so that it sees the key before any
// control does. A key pressed in another window (a chooser or message box
// opened over this one) does not count, and neither does one pressed while a
// popup is open: the popup's own Esc handling closes it. Esc with Shift, Ctrl
// or Alt does nothing.
class EscapeCloser : public QObject {
public:
    explicit EscapeCloser(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(const QWidget* widget) const;

    QPointer<QWidget> window_;
};

}  // namespace app
