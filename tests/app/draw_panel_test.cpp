// The canvas control: it paints what its surface keeps, and repaints the part
// of itself that a drawing operation changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPalette>

#include "app/draw_panel.h"
#include "support/application.h"

namespace {

using card::DrawingState;
using app::DrawPanel;
using card::Surface;

class DrawPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::application(); }
};

// Collects the areas Qt asks the panel to paint.
class PaintSpy : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(DrawPanelTest, IsItsCanvasSizeAndKeepsTheStoredStateForCopies) {
    DrawingState state = DrawingState::cardCanvas();
    state.textColour = 0x123456;
    DrawPanel panel(state, 400, 280);
    EXPECT_EQ(panel.size(), QSize(400, 280));
    EXPECT_EQ(panel.surface().width(), 400);
    panel.surface().setTextColour(0x606060);
    // A copy starts from what was stored, not from later changes.
    EXPECT_EQ(panel.storedState().textColour, 0x123456u);
    EXPECT_EQ(panel.surface().state().textColour, 0x606060u);
}

TEST_F(DrawPanelTest, RepaintsShowWhatWasCopiedOntoIt) {
    DrawPanel panel(DrawingState::cardCanvas(), 40, 30);
    DrawingState blackState = DrawingState::cardCanvas();
    blackState.backgroundColour = 0x000000;
    const Surface black(10, 10, blackState);
    black.copyTo(panel.surface(), {}, {}, {}, {}, 5, 5);

    // grab() repaints the whole control, as uncovering it would.
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb want = QRect(5, 5, 10, 10).contains(x, y) ? 0x000000u : 0xFFFFFFu;
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, want) << x << "," << y;
        }
}

TEST_F(DrawPanelTest, WithoutAKeptPictureItShowsItsBackground) {
    DrawPanel panel(DrawingState{}, 8, 8);
    const QImage shown = panel.grab().toImage();
    EXPECT_EQ(shown.pixel(4, 4) & 0xFFFFFFu, QPalette().color(QPalette::Button).rgb() & 0xFFFFFFu);
}

TEST_F(DrawPanelTest, ADrawingOperationRepaintsOnlyTheChangedPart) {
    DrawPanel panel(DrawingState::cardCanvas(), 400, 280);
    panel.show();
    QApplication::processEvents();
    PaintSpy spy;
    panel.installEventFilter(&spy);
    panel.surface().drawRectangle(324, 15, 384, 80);
    QApplication::processEvents();
    EXPECT_EQ(spy.painted, QRegion(324, 15, 60, 65));

    // A hidden canvas keeps drawing into its picture but paints nothing.
    panel.hide();
    spy.painted = QRegion();
    panel.surface().clear();
    QApplication::processEvents();
    EXPECT_TRUE(spy.painted.isEmpty());
    EXPECT_EQ(panel.surface().memoryPicture().pixel(324, 15) & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace

namespace {

// On a device of ratio 2 a sharp picture of ratio 2 is painted pixel for
// pixel in place of the kept picture; a null one brings the kept one back.
TEST_F(DrawPanelTest, ASharpPictureIsPaintedPixelForPixel) {
    DrawPanel panel(DrawingState::cardCanvas(), 4, 3);
    QImage sharp(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) sharp.setPixel(x, y, qRgb(x * 30, y * 40, (x + y) % 2 != 0 ? 255 : 0));
    sharp.setDevicePixelRatio(2);
    panel.setSharpPicture(sharp);
    QImage device(8, 6, QImage::Format_RGB32);
    device.setDevicePixelRatio(2);
    device.fill(Qt::black);
    panel.render(&device);
    device.setDevicePixelRatio(1);
    sharp.setDevicePixelRatio(1);
    EXPECT_EQ(device, sharp);

    panel.setSharpPicture(QImage());
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
