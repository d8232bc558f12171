// The photo box says what is wrong with the photo it names: red text and
// the reason in Chinese in its tooltip, taken from the decode that ran (no
// second decode); a path that names nothing is marked too, while the card
// shows the silhouette. A photo that loads clears the mark.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/controls.h"
#include "app/window_card.h"
#include "app_testing.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(PhotoBox, SaysWhyItsPhotoCannotBeShown) {
    const std::unique_ptr<app::Window> window = apptest::launch();
    ASSERT_TRUE(window);
    auto* box = window->control<app::EditBox>(QStringLiteral("编辑框1"));
    ASSERT_NE(box, nullptr);
    const QString ownTip = box->toolTip();
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("broken.jpg")), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    writeFile(dir.filePath(QStringLiteral("notes.jpg")), QByteArray("just some words\n"));
    writeFile(dir.filePath(QStringLiteral("scan.tif")), QByteArray("II*\x00\x08\x00\x00\x00", 8));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("face.png"))));
    const struct {
        const char* name;
        const char* says;  // empty: not marked
    } rows[] = {
        {"missing.jpg", "找不到文件"}, {"broken.jpg", "文件已损坏"}, {"notes.jpg", "不是图片文件"},
        {"scan.tif", "不是图片文件"},  {".", "不是图片文件"},        {"face.png", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box->writeText(QDir(dir.path()).filePath(QString::fromUtf8(row.name)));
        app::waitForPhoto();
        const QString says = QString::fromUtf8(row.says);
        if (says.isEmpty()) {
            EXPECT_EQ(box->toolTip(), ownTip);
            EXPECT_TRUE(box->styleSheet().isEmpty());
        } else {
            EXPECT_TRUE(box->toolTip().contains(says)) << box->toolTip().toStdString();
            EXPECT_FALSE(box->styleSheet().isEmpty());
        }
    }
    // Each of the four files that reach a decoder was decoded once (the
    // folder is refused before): every reason came from that decode.
    EXPECT_EQ(app::windowCard()->document().photoDecodeCounts().decoded, 4u);
    box->writeText(QString());
    EXPECT_EQ(box->toolTip(), ownTip);
}

}  // namespace
