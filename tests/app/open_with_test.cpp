// Starting with a photo on the command line, as "Open With" in a file manager
// does: the argument is read against the start folder, and the first card is
// drawn once, already with that photo.
#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/window_card.h"
#include "app_testing.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
#include "support/fixtures.h"

namespace {

// Each row pairs an argument list with the photo path readCommandLine must give. The first entry,
// when present, is the program's own name and never the photo. An empty expected path means no
// photo.
TEST(CommandLine, TheFirstArgumentIsThePhotoMadeAbsoluteAgainstTheStartFolder) {
    const QString start = QStringLiteral("/home/someone/Pictures");
    struct Row {
        QStringList arguments;
        QString photo;
    };
    // The rows cover no arguments at all, only the program name, an empty second argument, and a
    // bare name joined to the start folder. In the fifth row "./trip/.." cancels out and leaves
    // start + "/照片 1.png". In the sixth, "../" climbs from /home/someone/Pictures to
    // /home/someone. The last row has a third argument, which is ignored in favour of the second.
    const Row rows[] = {
        {{}, {}},
        {{QStringLiteral("tessivanev")}, {}},
        {{QStringLiteral("tessivanev"), QString()}, {}},
        {{QStringLiteral("tessivanev"), QStringLiteral("face.jpg")}, start + QStringLiteral("/face.jpg")},
        {{QStringLiteral("tessivanev"), QStringLiteral("./trip/../照片 1.png")}, start + QStringLiteral("/照片 1.png")},
        {{QStringLiteral("tessivanev"), QStringLiteral("../face.jpg")}, QStringLiteral("/home/someone/face.jpg")},
        {{QStringLiteral("tessivanev"), QStringLiteral("/tmp/face.jpg"), QStringLiteral("second.jpg")},
         QStringLiteral("/tmp/face.jpg")},
    };
    for (const Row& row : rows) {
        // The joined arguments go into the failure message so that a failing row names itself.
        EXPECT_EQ(app::readCommandLine(row.arguments, start).photoPath, row.photo)
            << row.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

// Builds a reference card through the card library alone, with template 0, the fixed name and sex,
// an empty age and today's date. The window is expected to start with the same inputs, so its
// canvas can be compared with this card pixel for pixel.
QImage composed(const QString& photo) {
    card::Surface surface(card::kCardWidth, card::kCardHeight, card::DrawingState::cardCanvas());
    const card::CardInputs inputs{0, photo, QStringLiteral("tessi.cn"), QStringLiteral("男"), QString()};
    card::composeCard(surface, inputs, card::CardDate::today());
    return surface.memoryPicture();
}

QImage shownCard(app::Window& window) {
    return window.control<app::DrawPanel>(QString::fromUtf16(app::names::kCardCanvas))->surface().memoryPicture();
}

// Launches with `photo` and gives what the photo box held at each drawCard.
std::vector<QString> launchWith(const QString& photo, std::unique_ptr<app::Window>& window) {
    apptest::application();
    std::vector<QString> boxAtDraw;
    // Records the photo box at every drawCard during the launch. A launch that drew once before
    // the photo was written would give two entries, and the equality checks in the callers would
    // fail.
    app::setDrawCardListener([&] {
        boxAtDraw.push_back(
            app::mainWindow()->control<app::EditBox>(QString::fromUtf16(app::names::kPhotoPathBox))->text());
    });
    window = apptest::launch({photo});
    // The listener is cleared before returning because the lambda holds boxAtDraw by reference,
    // and that vector dies with this call.
    app::setDrawCardListener({});
    return boxAtDraw;
}

TEST(OpenWith, TheFirstCardIsDrawnOnceWithThePhoto) {
    const QString photo = QString::fromStdString(support::fixturePath("pictures/cjpeg-baseline-160x120.jpg"));
    std::unique_ptr<app::Window> window;
    // Exactly one draw, and the box already held the photo at that draw.
    EXPECT_EQ(launchWith(photo, window), std::vector<QString>{photo});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());

    app::waitForPhoto();  // decoded off the GUI thread
    const QImage shown = shownCard(*window);
    EXPECT_EQ(shown, composed(photo));
    // Without this check, a photo that failed to decode would still pass the check above if both
    // compositions fell back to the same default picture.
    EXPECT_NE(shown.copy(card::kPhotoArea), composed(QString()).copy(card::kPhotoArea)) << "the default photo";
}

TEST(OpenWith, AnArgumentNamingNothingShowsTheDefaultPhoto) {
    const QString missing = QStringLiteral("/nonexistent-folder/face.jpg");
    std::unique_ptr<app::Window> window;
    EXPECT_EQ(launchWith(missing, window), std::vector<QString>{missing});
    ASSERT_TRUE(window);
    // A path naming no file is still written to the box before the single draw, but the card
    // matches the one composed with no photo.
    EXPECT_EQ(shownCard(*window), composed(QString()));
}

}  // namespace
