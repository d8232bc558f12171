// Esc closes the main window whichever of its controls has the focus, an open
// drop-down list included.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// Installed on the whole application, because the lists' popups are windows
// of their own: a key pressed in a popup whose owner chain leads to the
// window counts, one pressed in any other window (a file chooser or message
// box opened over it) does not. Esc with Shift, Ctrl or Alt does nothing.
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
