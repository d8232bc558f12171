// The photo placed by hand in the window: a drag on the photo moves it in
// its frame, the wheel zooms around the pointer, a double-click brings back
// the automatic framing, a different photo gets its own; a drag elsewhere
// still belongs to the card. The 1x card, the 3x card and the renderer's
// card of the same framing agree.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/window_card.h"
#include "app_testing.h"
#include "card/card_layout.h"

namespace {

QString writePhoto(const QTemporaryDir& dir, const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

void wheel(QWidget* target, QPoint at, int delta) {
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

TEST(HandFraming, DragWheelAndDoubleClickPlaceThePhotoAndANewPhotoStartsAfresh) {
    const std::unique_ptr<app::Window> window = apptest::launch();
    ASSERT_TRUE(window);
    QTemporaryDir dir;
    auto* box = window->control<app::EditBox>(QStringLiteral("编辑框1"));
    auto* canvas = window->control<app::DrawPanel>(QStringLiteral("画板1"));
    box->writeText(writePhoto(dir, QStringLiteral("wide.png"), 1600, 900));
    app::waitForPhoto();
    card::CardDocument& document = app::windowCard()->document();
    ASSERT_TRUE(document.framing().has_value());
    const QRectF automatic = document.framing()->crop;
    // Filled at the frame's proportions, never stretched.
    EXPECT_NEAR(automatic.width() / automatic.height(), 60.0 / 65.0, 0.01);

    const QPoint centre = card::kPhotoArea.center();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(canvas, centre + QPoint(10, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, centre + QPoint(10, 0));
    const QRectF moved = document.framing()->crop;
    EXPECT_LT(moved.x(), automatic.x()) << "the photo follows the pointer to the right";
    EXPECT_EQ(moved.size(), automatic.size());

    wheel(canvas, centre, 120);
    const QRectF zoomed = document.framing()->crop;
    EXPECT_LT(zoomed.width(), moved.width());
    EXPECT_NEAR(zoomed.width() / zoomed.height(), 60.0 / 65.0, 0.01);
    // The 1x and 3x cards show the same framing.
    const QImage one = document.card(1).copy(card::kPhotoArea);
    const QImage three = document.card(3)
                             .copy(card::scaledRect(card::kPhotoArea, 3))
                             .scaled(card::kPhotoArea.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRgb a = one.pixel(30, 32), b = three.pixel(30, 32);
    EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)), 12);
    // The screen shows the document's card.
    EXPECT_EQ(canvas->surface().memoryPicture(), document.card(1));

    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(document.framing()->crop, automatic);

    wheel(canvas, centre, 240);
    box->writeText(writePhoto(dir, QStringLiteral("tall.png"), 900, 1600));
    app::waitForPhoto();
    EXPECT_FALSE(document.inputs().crop.has_value()) << "a different photo keeps the last one's hand framing";

    // Elsewhere on the card a press is the card's own: the photo stays.
    const QRectF before = document.framing()->crop;
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(document.framing()->crop, before);
}

TEST(HandFraming, TheMenusFitsSqueezeOrCentreThePhoto) {
    const std::unique_ptr<app::Window> window = apptest::launch();
    ASSERT_TRUE(window);
    QTemporaryDir dir;
    window->control<app::EditBox>(QStringLiteral("编辑框1"))->writeText(writePhoto(dir, "p.png", 1600, 900));
    app::waitForPhoto();
    app::WindowCard* card = app::windowCard();
    card->setFit(card::PhotoFit::Stretch);
    EXPECT_EQ(card->document().framing()->crop, QRectF(QPointF(0, 0), QSizeF(card->document().photoSize())))
        << "squeezed: the whole photo";
    EXPECT_FALSE(card->holdsPhoto(card::kPhotoArea.center())) << "a squeezed photo cannot be moved";
    card->setFit(card::PhotoFit::Centre);
    const QRectF centred = card->document().framing()->crop;
    const QSize photo = card->document().photoSize();
    EXPECT_NEAR(centred.center().x(), photo.width() / 2.0, 1.0);
    EXPECT_NEAR(centred.height(), photo.height(), 1.0);
}

}  // namespace
