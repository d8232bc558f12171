// The renderer's card against the real window's: the main window is started
// as the tool starts it, its controls are filled in, and what `drawCard` left
// on `offscreenCanvas` (what "制作" saves) must equal tessivanev-render's
// file byte for byte, for the same inputs and today's date.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "app/controls.h"
#include "app/handlers.h"
#include "app/start.h"
#include "app/window.h"
#include "app/window_card.h"
#include "app/draw_panel.h"
#include "support/application.h"

namespace {

const QString kProgram = QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render");

void render(const QStringList& args) {
    QProcess process;
    process.start(kProgram, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << "tessivanev-render failed: " << process.readAllStandardError().toStdString();
}

TEST(RendererAndWindow, MakeTheSameCard) {
    support::application();
    QTemporaryDir dir;
    const QString photo = QStringLiteral(TESS_TEST_DATA "/pictures/im-pal8-127x64.bmp");
    struct Case {
        const char* what;
        QString photo, name, age;
        int sex, templateIndex;  // list items, zero-based
    };
    const Case cases[] = {
        {"default photo, first template", QString(), QStringLiteral("张三"), QStringLiteral("30"), 0, 0},
        {"photo file, 保密, last template", photo, QStringLiteral("李四"), QStringLiteral("8"), 2, 3},
    };
    const char* const sexes[] = {"男", "女", "保密"};

    app::offscreenCanvas = {};
    std::unique_ptr<app::Window> window(app::launchMainWindow());
    ASSERT_TRUE(window);
    // Each case writes into the one window launched above, so every control is set again each time
    // and no value from the first case carries into the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->control<app::EditBox>(QStringLiteral("编辑框1"))->writeText(c.photo);
        window->control<app::EditBox>(QStringLiteral("编辑框2"))->writeText(c.name);
        window->control<app::EditBox>(QStringLiteral("编辑框3"))->writeText(c.age);
        window->control<app::ComboBox>(QStringLiteral("组合框1"))->setCurrentIndex(c.sex);
        window->control<app::ComboBox>(QStringLiteral("组合框2"))->setCurrentIndex(c.templateIndex);
        // The date is read just before drawing and passed to the renderer as --date, so both cards
        // carry the same day.
        const QDate today = QDate::currentDate();
        app::drawCard();
        // The card's surface is read only after this wait returns, so the photo is on it when the
        // bytes are taken.
        app::waitForPhoto();
        // The panel behind offscreenCanvas's control holds the drawn card; the cast yields null
        // unless that widget is a DrawPanel, which the assertion below rejects.
        const auto* twin = qobject_cast<app::DrawPanel*>(window->unit(app::offscreenCanvas.control)->widget);
        ASSERT_NE(twin, nullptr);
        const std::vector<std::uint8_t> made = twin->surface().getPicture();

        const QString out = dir.filePath(QStringLiteral("card.bmp"));
        // The renderer numbers templates from 1, so list item 3 becomes --template 4; the sex goes
        // by word, so index 2 becomes 保密.
        QStringList args = {"--template", QString::number(c.templateIndex + 1),
                            "--name",     c.name,
                            "--sex",      QString::fromUtf8(sexes[c.sex]),
                            "--age",      c.age,
                            "--date",     today.toString(QStringLiteral("yyyy-MM-dd")),
                            "-o",         out};
        // The first case has no photo, so --photo is left out, just as its empty first edit box is
        // left empty.
        if (!c.photo.isEmpty()) args << "--photo" << c.photo;
        // A failed run is only recorded here; the test then stops at the open below, since no card
        // file was written.
        render(args);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray rendered = file.readAll();
        // Sizes are compared first, so std::equal below never reads past the end of the rendered
        // bytes.
        ASSERT_EQ(std::size_t(rendered.size()), made.size());
        EXPECT_TRUE(std::equal(made.begin(), made.end(), reinterpret_cast<const std::uint8_t*>(rendered.constData())))
            << "the renderer's card differs from the window's";
    }
}

}  // namespace
