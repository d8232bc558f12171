// tessivanev-render's card renderer in process: it takes what became of the
// photo from the composition itself, so a photo is read once per card, and
// its cards are written whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

#include "card_renderer.h"
#include "card/card_image.h"
#include "pictures/bmp_encoder.h"
#include "pictures/picture.h"
#include "support/application.h"

namespace {

void writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

render::CardJob jobWithPhoto(const QString& photo, const QString& output) {
    render::CardJob job;
    job.inputs.templateIndex = 1;
    job.inputs.name = QStringLiteral("张三");
    job.inputs.sex = QStringLiteral("男");
    job.inputs.photoPath = photo;
    job.date = {2025, 1, 9};
    job.outputPath = output;
    return job;
}

// The renderer's document counts photo decodes and reuses, and these counters are read around two
// renders of the same photo so only the renders' own work is measured.
TEST(CardRenderer, ReadsAPhotoOncePerCardAndReusesItsDecodeForTheNext) {
    support::application();
    QTemporaryDir dir;
    const QString photo = dir.filePath("face.bmp");
    // The 12 bytes are 2 × 2 pixels at 3 bytes each, every one 0x80.
    writeBytes(photo, pictures::encodeBmp24(2, 2, std::vector<std::uint8_t>(12, 0x80), 0));
    render::CardRenderer renderer;

    // Counts are compared as differences from this snapshot, so anything counted before the first
    // render does not affect the checks.
    const pictures::FileDecodeCounts before = renderer.document().photoDecodeCounts();
    ASSERT_EQ(renderer.render(jobWithPhoto(photo, dir.filePath("a.bmp"))), QString());
    const pictures::FileDecodeCounts first = renderer.document().photoDecodeCounts();
    EXPECT_EQ(first.decoded - before.decoded, 1u);
    EXPECT_EQ(first.reused - before.reused, 0u) << "the photo was loaded a second time";

    // Same photo path, new output: the decode already held is reused, so decoded stays the same
    // and reused grows by exactly one.
    ASSERT_EQ(renderer.render(jobWithPhoto(photo, dir.filePath("b.bmp"))), QString());
    const pictures::FileDecodeCounts second = renderer.document().photoDecodeCounts();
    EXPECT_EQ(second.decoded - first.decoded, 0u);
    EXPECT_EQ(second.reused - first.reused, 1u);

    // renderer.card() holds the card of the last render, here the one written to b.bmp, and
    // encoding it as BMP must give that file's exact bytes.
    const std::vector<std::uint8_t> card = card::encodeImage(renderer.card(), card::ImageType::Bmp);
    EXPECT_EQ(readAll(dir.filePath("b.bmp")),
              QByteArray(reinterpret_cast<const char*>(card.data()), qsizetype(card.size())));
}

// Three photos that cannot be drawn (a missing file, a folder and a text file) must each end the
// card with a reason and write no output.
TEST(CardRenderer, ANamedPhotoThatIsNotDrawnFailsTheCardAndSaysWhy) {
    support::application();
    QTemporaryDir dir;
    writeBytes(dir.filePath("notes.txt"), {'h', 'i', '\n'});
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const struct {
        const char* photo;
        const char* reason;
    } cases[] = {
        {"missing.bmp", "cannot be opened: No such file or directory"},
        {"folder", "cannot be opened"},
        {"notes.txt", "is not a picture the tool reads (unsupported: "},
    };
    // One renderer serves all three cases, so a failed job must leave nothing behind that a later
    // job would write.
    render::CardRenderer renderer;
    for (const auto& c : cases) {
        const QString photo = dir.filePath(c.photo);
        const QString problem = renderer.render(jobWithPhoto(photo, dir.filePath("card.bmp")));
        // The message starts with the photo path and then the reason; for the missing file the
        // reason includes the system's text, while the other cases check only the reason's opening
        // words.
        EXPECT_TRUE(problem.startsWith(QStringLiteral("photo %1 %2").arg(photo, QString::fromUtf8(c.reason))))
            << problem.toStdString();
        // Every case names the same card.bmp, so its absence after each one shows that no failed
        // card was written.
        EXPECT_FALSE(QFile::exists(dir.filePath("card.bmp"))) << c.photo;
    }
}

}  // namespace
