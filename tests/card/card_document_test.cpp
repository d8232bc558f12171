// The card document: one decode per photo change whatever scales are
// composed, a card kept until an input changes, a pending photo that keeps
// the card's previous photo, a superseded decode refused, the failure's
// reason kept, relative paths read from the base folder, and the injected
// clock.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "card/card_document.h"
#include "support/application.h"

namespace {

// A photo big enough to be reduced, with structure the card shows.
QString writePhoto(const QTemporaryDir& dir, const QString& name, QColor colour) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < image.height(); y += 40) image.scanLine(y)[0] = 0;
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

card::CardDate fixedDate() { return {2025, 1, 9}; }

void setTexts(card::CardDocument& document) {
    document.setName(QStringLiteral("张三"));
    document.setSex(QStringLiteral("男"));
    document.setAge(QStringLiteral("30"));
}

TEST(CardDocument, DecodesAPhotoOncePerChangeWhateverScalesAreComposed) {
    support::application();
    QTemporaryDir dir;
    const QString photo = writePhoto(dir, QStringLiteral("face.png"), Qt::darkCyan);
    card::CardDocument document(&fixedDate);
    document.setPhotoText(photo);
    document.loadPhotoNow();
    for (int scale = 1; scale <= card::kLargestCardScale; ++scale) document.card(scale);
    EXPECT_EQ(document.photoDecodeCounts().decoded, 1u);
    EXPECT_EQ(document.compositions(), 3u);

    // Asked again with nothing changed: nothing is composed or decoded.
    for (int scale = 1; scale <= card::kLargestCardScale; ++scale) document.card(scale);
    EXPECT_EQ(document.compositions(), 3u);

    // A keystroke composes again, but the photo stays decoded.
    document.setName(QStringLiteral("张三丰"));
    document.loadPhotoNow();
    document.card(1);
    document.card(3);
    EXPECT_EQ(document.compositions(), 5u);
    EXPECT_EQ(document.photoDecodeCounts().decoded, 1u);
    EXPECT_EQ(document.result(), card::ComposeResult::PhotoLoaded);
}

TEST(CardDocument, APendingPhotoKeepsThePreviousPhotoAndANewerPathSupersedesIt) {
    support::application();
    QTemporaryDir dir;
    const QString first = writePhoto(dir, QStringLiteral("first.png"), Qt::red);
    const QString second = writePhoto(dir, QStringLiteral("second.png"), Qt::blue);
    card::CardDocument document(&fixedDate);
    setTexts(document);
    const QImage silhouette = document.card(1);

    document.setPhotoText(first);
    EXPECT_EQ(document.photoState(), card::PhotoState::Pending);
    const card::PhotoRequest firstRequest = document.photoRequest();
    ASSERT_TRUE(firstRequest.valid());
    // Until the decode arrives the card keeps the photo it showed.
    EXPECT_EQ(document.card(1), silhouette);
    EXPECT_EQ(document.result(), card::ComposeResult::PhotoPending);

    const auto firstDecode = document.decodePhoto(firstRequest);
    document.setPhotoText(second);
    const card::PhotoRequest secondRequest = document.photoRequest();
    EXPECT_FALSE(document.acceptPhoto(firstDecode)) << "a superseded decode was taken";
    EXPECT_EQ(document.photoState(), card::PhotoState::Pending);
    EXPECT_TRUE(document.acceptPhoto(document.decodePhoto(secondRequest)));
    EXPECT_EQ(document.photoState(), card::PhotoState::Loaded);
    EXPECT_FALSE(document.photoRequest().valid());

    const QImage card = document.card(1);
    const QRgb inside = card.pixel(card::kPhotoArea.center());
    EXPECT_EQ(qBlue(inside), 255);
    EXPECT_EQ(qRed(inside), 0);

    // The same as the one-shot composition of the same inputs.
    card::Surface surface(card::kCardWidth, card::kCardHeight, card::DrawingState::cardCanvas());
    card::composeCard(surface, document.inputs(), document.date(), 1);
    EXPECT_EQ(surface.memoryPicture(), card);
}

TEST(CardDocument, KeepsWhyAPhotoFailedAndTellsAMissingFileFromABrokenOne) {
    support::application();
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    broken.close();
    card::CardDocument document(&fixedDate);
    setTexts(document);

    document.setPhotoText(broken.fileName());
    document.loadPhotoNow();
    EXPECT_EQ(document.photoState(), card::PhotoState::Failed);
    ASSERT_TRUE(document.photoFailure().has_value());
    EXPECT_NE(document.photoFailure()->kind, pictures::FailureKind::Unreadable);
    document.card(1);
    EXPECT_EQ(document.result(), card::ComposeResult::PhotoNotAPicture);

    document.setPhotoText(dir.filePath(QStringLiteral("missing.jpg")));
    document.loadPhotoNow();
    EXPECT_EQ(document.photoState(), card::PhotoState::Default);
    EXPECT_FALSE(document.photoFailure().has_value());
    EXPECT_TRUE(document.photoFile().isEmpty());
}

TEST(CardDocument, ReadsARelativePathFromItsBaseFolderAndSeesAFileAppear) {
    support::application();
    QTemporaryDir dir;
    card::CardDocument document(&fixedDate);
    setTexts(document);
    document.setBaseFolder(dir.path());
    document.setPhotoText(QStringLiteral(" face.png\u3000"));
    document.loadPhotoNow();
    EXPECT_EQ(document.photoState(), card::PhotoState::Default);

    // Each redraw tests the path again: a file that appears is read.
    writePhoto(dir, QStringLiteral("face.png"), Qt::green);
    document.loadPhotoNow();
    EXPECT_EQ(document.photoState(), card::PhotoState::Loaded);
    EXPECT_EQ(document.photoFile(), QDir(dir.path()).filePath(QStringLiteral("face.png")));
}

TEST(CardDocument, TakesItsDateFromTheInjectedClockUntilOneIsFixed) {
    support::application();
    card::CardDate now{2024, 12, 31};
    card::CardDocument document([&now] { return now; });
    const QImage newYearsEve = document.card(1);
    EXPECT_FALSE(document.refreshDate());
    now = {2025, 1, 1};
    EXPECT_TRUE(document.refreshDate());
    EXPECT_NE(document.card(1), newYearsEve);
    document.setDate(card::CardDate{2024, 12, 31});
    EXPECT_EQ(document.card(1), newYearsEve);
}

}  // namespace
