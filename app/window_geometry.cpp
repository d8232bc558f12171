// The window's sizes: the outer size is the frame geometry, the client size
// the area inside the frame.
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "app/window.h"

namespace app {

// Moves the window before sizing it, so the corner is computed from the requested outer size
// rather than the current one; e.g. a 1920 × 1080 screen and an 800 × 600 outer size give (560,
// 240).
void Window::placeCentred(QSize outer) {
    // Centred on the whole primary screen; the integer division drops the fraction.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect whole = screen->geometry();
        move(whole.x() + (whole.width() - outer.width()) / 2, whole.y() + (whole.height() - outer.height()) / 2);
    }
    // Runs even without a primary screen; the setters keep the frame's top-left corner, so the
    // centred place survives the resize.
    setOuterWidth(outer.width());
    setOuterHeight(outer.height());
}

void Window::offsetForInstance(int number) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (number <= 0 || screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QRect outer = frameGeometry();
    // The free room right and below the frame; the smaller one limits how many diagonal steps fit,
    // and a negative room leaves only step zero.
    const int room = std::min(whole.right() - outer.right(), whole.bottom() - outer.bottom());
    // Instance numbers wrap around: if three steps fit, instance 5 moves 5 % 4 = 1 step.
    const int steps = number % (std::max(0, room) / kInstanceStep + 1);
    move(pos() + QPoint(steps, steps) * kInstanceStep);
}

// The title bar and borders, as the frame size minus the client size.
QSize Window::frameExtra() const { return frameGeometry().size() - geometry().size(); }

int Window::outerWidth() const { return frameGeometry().width(); }
int Window::outerHeight() const { return frameGeometry().height(); }
int Window::clientWidth() const { return geometry().width(); }
int Window::clientHeight() const { return geometry().height(); }

void Window::setOuterWidth(int width) {
    const int outer = std::clamp(width, 0, kLargestOuterSize);
    const QPoint corner = frameGeometry().topLeft();
    // The outer width becomes a fixed client width by subtracting the decoration, never below
    // zero.
    setFixedSize(std::max(0, outer - frameExtra().width()), geometry().height());
    // Resizing can shift the frame's corner, so it is moved back.
    if (frameGeometry().topLeft() != corner) {
        move(corner);
    }
}

void Window::setOuterHeight(int height) {
    const int outer = std::clamp(height, 0, kLargestOuterSize);
    const QPoint corner = frameGeometry().topLeft();
    setFixedSize(geometry().width(), std::max(0, outer - frameExtra().height()));
    if (frameGeometry().topLeft() != corner) {
        move(corner);
    }
}

}  // namespace app
