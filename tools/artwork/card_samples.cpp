// card-samples: composes each of the four cards with the same sample inputs
// and a fixed date, exactly as the window would show them, and writes
// docs/card-1.png … docs/card-4.png, the first card at 3x as
// docs/card-1@3x.png, and a card whose name and age are too long for their
// blanks, with emoji, at 1x and 3x as docs/card-long-name.png and
// docs/card-long-name@3x.png. Run by hand after changing the artwork or the
// composition; the pictures are committed for the documentation and for
// checking by eye that the written texts sit on the printed lines.
//
//   card-samples [output-folder]     (default: the source tree's docs/)

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "card/card_composer.h"
#include "card/card_layout.h"
#include "card/surface.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TESS_DOCS_DIR));

    card::CardInputs inputs;
    inputs.photoPath.clear();  // no photo file: the default photo
    inputs.name = QStringLiteral("张三");
    inputs.sex = card::sexItems().front();
    inputs.age = QStringLiteral("25");
    const card::CardDate date{2025, 1, 9};

    const auto make = [&](int index, int scale, const QString& name) {
        inputs.templateIndex = index;
        const QSize size = card::cardSize(scale);
        card::Surface surface(size.width(), size.height(), card::DrawingState::cardCanvas());
        const QString path = folder.filePath(name);
        if (card::composeCard(surface, inputs, date, scale) != card::ComposeResult::DefaultPhoto ||
            !surface.memoryPicture().save(path, "PNG")) {
            std::fprintf(stderr, "card-samples: cannot make %s\n", qPrintable(path));
            return false;
        }
        return true;
    };
    bool written = true;
    for (int index = 0; index < card::kTemplateCount; ++index)
        written &= make(index, 1, QStringLiteral("card-%1.png").arg(index + 1));
    written &= make(0, card::kLargestCardScale, QStringLiteral("card-1@%1x.png").arg(card::kLargestCardScale));
    // A forum nickname: written smaller in the panel, cut with "…" in the sentence.
    inputs.name = QStringLiteral("灌水小能手👍🏽Max");
    inputs.sex = card::sexItems().back();
    inputs.age = QStringLiteral("一百二十岁零三个月");
    written &= make(0, 1, QStringLiteral("card-long-name.png"));
    written &= make(0, card::kLargestCardScale, QStringLiteral("card-long-name@%1x.png").arg(card::kLargestCardScale));
    return written ? 0 : 1;
}
