// `DrawPanel`: the canvas control. It owns a Surface, forwards the drawing
// operations to it and repaints its screen area from the `memoryPicture`.
#pragma once

#include <QWidget>

#include "card/surface.h"

namespace app {

class DrawPanel : public QWidget {
    Q_OBJECT
public:
    DrawPanel(const card::DrawingState& state, int width, int height, QWidget* parent = nullptr);

    card::Surface& surface();
    const card::Surface& surface() const;
    const card::DrawingState& storedState() const;  // what a copy of this control starts with

    // A sharper picture of the same content, with its device pixel ratio
    // set (the card composed at the screen's scale): painted in place of the
    // kept picture, one of its pixels to one screen pixel. A null image
    // (the default) paints the kept picture.
    void setSharpPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    card::DrawingState storedState_;
    card::Surface surface_;
    QImage sharpPicture_;
};

}  // namespace app
