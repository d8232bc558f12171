// The window on a screen of device pixel ratio 2: the visible card is the
// card composed at 2x, painted one card pixel to one screen pixel, while the
// hidden twin stays the 1x card.
#include <gtest/gtest.h>

#include <QByteArray>

#include "app/controls.h"
#include "app/handlers.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "card/draw_panel.h"

namespace {

TEST(DenseScreen, TheCanvasShowsTheCardAtTwiceItsScale) {
    // Read when the application is made, which the first launch does.
    qputenv("QT_SCALE_FACTOR", QByteArray("2"));
    const std::unique_ptr<app::Window> window = apptest::launch();
    ASSERT_TRUE(window);
    auto* canvas = window->control<card::DrawPanel>(QStringLiteral("画板1"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->devicePixelRatioF(), 2.0);

    card::CardInputs inputs;
    inputs.templateIndex = window->control<app::ComboBox>(QStringLiteral("组合框2"))->currentIndex();
    inputs.photoPath = window->control<app::EditBox>(QStringLiteral("编辑框1"))->text();
    inputs.name = window->control<app::EditBox>(QStringLiteral("编辑框2"))->text();
    inputs.sex = window->control<app::ComboBox>(QStringLiteral("组合框1"))->currentText();
    inputs.age = window->control<app::EditBox>(QStringLiteral("编辑框3"))->text();
    const card::CardDate today = card::CardDate::today();
    card::Surface twice(800, 560, card::DrawingState::cardCanvas());
    card::composeCard(twice, inputs, today, 2);

    QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, twice.memoryPicture());

    const auto* twin = qobject_cast<card::DrawPanel*>(window->unit(app::offscreenCanvas.control)->widget);
    card::Surface once(400, 280, card::DrawingState::cardCanvas());
    card::composeCard(once, inputs, today, 1);
    EXPECT_EQ(twin->surface().memoryPicture(), once.memoryPicture());
}

}  // namespace
