// The face finder: the size of the copy it searches, hostile pictures, several
// threads at once, and the real photos of people beside the checkout
// (../shared/testdata/faces/, skipped when absent): every single-person photo
// framed on its face, faces a tenth of the shorter side found, and how often
// faces were found at all.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "card/face_finder.h"
#include "card/photo_framing.h"
#include "pictures/decoders.h"
#include "support/fixtures.h"

namespace {

const QSize kFrame(60, 65);

TEST(FaceSearchSize, ATenthOfTheShorterSideIs48PixelsWithinTheLimits) {
    struct Row {
        QSize picture;
        QSize want;
    };
    const std::vector<Row> rows = {
        {{6000, 4000}, {720, 480}},  // 24 MP, 3:2
        {{4000, 3000}, {640, 480}},  // 12 MP, 4:3
        {{750, 500}, {720, 480}},    // the 24 MP photo's 1/8 decode
        {{1920, 1080}, {800, 450}},  // 16:9: the longest side holds it
        {{970, 2204}, {352, 800}},   // a full-length portrait
        {{320, 240}, {640, 480}},    // enlarged twice
        {{100, 100}, {200, 200}},    // at most twice
        {{30, 20}, {60, 40}},        // still holds the detector's window
        {{11, 100}, {0, 0}},         // twice 11 is narrower than the window
        {{1, 1}, {0, 0}},           {{1, 10000}, {0, 0}}, {{10000, 1}, {0, 0}}, {{0, 0}, {0, 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(card::faceSearchSize(row.picture), row.want) << row.picture.width() << " × " << row.picture.height();
}

QImage noise(QSize size, QImage::Format format, unsigned seed) {
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image.convertToFormat(format);
}

bool inside(QSize photo, const QRect& box) { return QRect(QPoint(0, 0), photo).contains(box) && !box.isEmpty(); }

TEST(FindFaces, HostilePicturesGiveNoFacesAndNoFailure) {
    ASSERT_TRUE(card::faceFinderReady()) << "the trained detector did not load (opencv-data)";
    EXPECT_TRUE(card::findFaces(QImage()).empty());
    for (const QSize size : {QSize(1, 1), QSize(1, 10000), QSize(10000, 1), QSize(11, 200)})
        EXPECT_TRUE(card::findFaces(noise(size, QImage::Format_RGB32, 1)).empty())
            << size.width() << " × " << size.height();

    QImage grey(6000, 4000, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    EXPECT_TRUE(card::findFaces(grey).empty());
    QImage clear(3000, 2000, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(card::findFaces(clear).empty());

    // Noise in every kind of picture the tool may hand over: whatever is
    // found lies in the photo, at most kMostFacesKept of it, largest first.
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB888,
          QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGBA64}) {
        const QSize photo(4000, 3000);
        const std::vector<QRect> faces = card::findFaces(noise(QSize(1000, 750), format, 7), photo);
        EXPECT_LE(faces.size(), std::size_t(card::kMostFacesKept)) << format;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            EXPECT_TRUE(inside(photo, faces[i])) << format;
            if (i > 0) {
                EXPECT_GE(faces[i - 1].width() * faces[i - 1].height(), faces[i].width() * faces[i].height());
            }
        }
    }
}

// The photo as the tool decodes it (upright, over white), red, green and blue.
QImage decodePhoto(const std::filesystem::path& path) {
    const pictures::DecodeResult result = pictures::decodePictureFile(path.string());
    const support::RgbImage rgb = support::drawnOverWhite(support::pictureOf(result, path.string()));
    QImage image(rgb.width, rgb.height, QImage::Format_RGB888);
    for (int y = 0; y < rgb.height; ++y)
        std::memcpy(image.scanLine(y), rgb.rgb.data() + std::size_t(y) * std::size_t(rgb.width) * 3,
                    std::size_t(rgb.width) * 3);
    return image;
}

// The single-person photos and where the face is: its centre and its size in
// the photo's pixels, from a Haar cascade's box checked by eye on the photo
// (a square from the brow's top to the chin). The other photos hold two
// people, groups or no one (the dogs).
struct Portrait {
    const char* file;
    QPoint centre;
    int size;
};
const std::vector<Portrait> kPortraits = {
    {"dlib-Tom_Cruise_avp_2014_4.jpg", {280, 437}, 455},
    {"facerec-alex-lacamoire.png", {262, 206}, 175},
    {"facerec-biden.jpg", {589, 369}, 313},
    {"facerec-knn_examples-test-alex_lacamoire1.jpg", {792, 314}, 385},
    {"facerec-knn_examples-test-johnsnow_test1.jpg", {367, 246}, 202},
    {"facerec-knn_examples-test-obama1.jpg", {755, 369}, 468},
    {"facerec-knn_examples-train-alex_lacamoire-img1.jpg", {438, 333}, 416},
    {"facerec-knn_examples-train-biden-biden.jpg", {589, 369}, 313},
    {"facerec-knn_examples-train-biden-biden2.jpg", {670, 462}, 524},
    {"facerec-knn_examples-train-obama-obama.jpg", {496, 241}, 309},
    {"facerec-knn_examples-train-obama-obama2.jpg", {312, 410}, 358},
    {"facerec-knn_examples-train-rose_leslie-img1.jpg", {765, 221}, 300},
    {"facerec-knn_examples-train-rose_leslie-img2.jpg", {303, 286}, 288},
    {"facerec-obama-1080p.jpg", {1002, 246}, 306},
    {"facerec-obama-240p.jpg", {222, 52}, 65},
    {"facerec-obama-480p.jpg", {443, 108}, 134},
    {"facerec-obama-720p.jpg", {667, 163}, 206},
    {"facerec-obama.jpg", {496, 241}, 309},
    {"facerec-obama2.jpg", {312, 410}, 358},
    {"facerec-obama_small.jpg", {161, 111}, 145},
    {"facerec-lin-manuel-miranda.png", {416, 306}, 352},
};

// Where a point lies in a crop: 0 to 1 across and down.
QPointF shareIn(const QRectF& crop, QPoint point) {
    return {(point.x() - crop.left()) / crop.width(), (point.y() - crop.top()) / crop.height()};
}

TEST(FindFacesOnRealPhotos, EverySinglePersonPhotoIsFramedOnItsFace) {
    const auto folder = support::sharedFaces();
    if (folder.empty()) GTEST_SKIP() << "no shared photos of people beside this checkout";
    for (const Portrait& portrait : kPortraits) {
        SCOPED_TRACE(portrait.file);
        const QImage photo = decodePhoto(folder / portrait.file);
        ASSERT_FALSE(photo.isNull());
        // Found in the photo itself, and in a decode at a third of its size
        // with the boxes given in the photo's pixels.
        const QImage reduced = photo.scaled(photo.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const auto& [picture, what] : {std::pair{photo, "the photo"}, std::pair{reduced, "a third"}}) {
            const std::vector<QRect> faces = card::findFaces(picture, photo.size());
            const std::optional<QRect> face = card::chooseFace(photo.size(), faces);
            ASSERT_TRUE(face) << what << ": no face found";
            EXPECT_TRUE(face->contains(portrait.centre)) << what << ": the face chosen is elsewhere";
            EXPECT_GT(face->height(), portrait.size * 0.6) << what;
            EXPECT_LT(face->height(), portrait.size * 1.5) << what;

            // The framing lands on it: the face's centre across the middle
            // of the crop and 45 % down, where the photo's edge allows.
            const QRectF crop = card::automaticFraming(photo.size(), kFrame, faces, card::PhotoFit::Face).crop;
            const QPointF share = shareIn(crop, portrait.centre);
            EXPECT_NEAR(share.x(), 0.5, 0.1) << what;
            EXPECT_NEAR(share.y(), 0.45, 0.1) << what;
        }
    }
}

// A photo whose face is a tenth of its shorter side: the portrait shrunk
// until its face is `tenth` pixels and set on a grey background ten faces high.
QImage faceATenth(const QImage& photo, const Portrait& portrait, int tenth) {
    const double scale = double(tenth) / portrait.size;
    const QImage small = photo.scaled(photo.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage canvas(tenth * 40 / 3, tenth * 10, QImage::Format_RGB32);
    canvas.fill(qRgb(128, 128, 128));
    QPainter painter(&canvas);
    painter.drawImage(QPointF(canvas.width() / 2.0 - portrait.centre.x() * scale,
                              canvas.height() / 2.0 - portrait.centre.y() * scale),
                      small);
    return canvas;
}

TEST(FindFacesOnRealPhotos, FacesATenthOfTheShorterSideAreFound) {
    const auto folder = support::sharedFaces();
    if (folder.empty()) GTEST_SKIP() << "no shared photos of people beside this checkout";
    int found = 0, tried = 0;
    std::string missed;
    for (const Portrait& portrait : kPortraits) {
        const QImage photo = faceATenth(decodePhoto(folder / portrait.file), portrait, 240);
        const QPoint centre(photo.width() / 2, photo.height() / 2);
        bool hit = false;
        for (const QRect& face : card::findFaces(photo)) hit = hit || face.contains(centre);
        ++tried;
        if (hit) {
            ++found;
        } else {
            missed += std::string(" ") + portrait.file;
        }
    }
    std::cout << "faces a tenth of the shorter side found: " << found << " of " << tried << "; missed:" << missed
              << "\n";
    RecordProperty("tenth_found", found);
    // Measured: all but the full-length portrait's (twice in the list).
    EXPECT_GE(found, tried - 3) << "missed:" << missed;
}

TEST(FindFacesOnRealPhotos, HowOftenFacesAreFound) {
    const auto folder = support::sharedFaces();
    if (folder.empty()) GTEST_SKIP() << "no shared photos of people beside this checkout";
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg" || entry.path().extension() == ".png") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    int photos = 0, withFaces = 0, faces = 0;
    for (const auto& path : paths) {
        const std::vector<QRect> found = card::findFaces(decodePhoto(path));
        ++photos;
        withFaces += found.empty() ? 0 : 1;
        faces += int(found.size());
        std::cout << path.filename().string() << ": " << found.size() << " faces\n";
        if (path.filename() == "dlib-dogs.jpg") {
            EXPECT_TRUE(found.empty()) << "a face among the dogs";
        }
    }
    std::cout << "faces found in " << withFaces << " of " << photos << " photos, " << faces << " faces in all\n";
    RecordProperty("photos", photos);
    RecordProperty("photos_with_faces", withFaces);
    RecordProperty("faces", faces);
    EXPECT_EQ(withFaces, photos - 1);  // all but the dogs
}

// Several threads at once (the window's worker beside a renderer's): each
// gets what one thread alone gets.
TEST(FindFaces, ThreadsShareTheDetector) {
    std::vector<QImage> pictures = {noise(QSize(1200, 900), QImage::Format_RGB32, 3)};
    if (const auto folder = support::sharedFaces(); !folder.empty()) {
        pictures.push_back(decodePhoto(folder / "facerec-two_people.jpg"));
        pictures.push_back(decodePhoto(folder / "dlib-2008_007676.jpg"));
    }
    std::vector<std::vector<QRect>> alone;
    for (const QImage& picture : pictures) alone.push_back(card::findFaces(picture));

    std::vector<std::vector<std::vector<QRect>>> together(4);
    std::vector<std::thread> threads;
    for (auto& results : together)
        threads.emplace_back([&pictures, &results] {
            for (int round = 0; round < 2; ++round)
                for (const QImage& picture : pictures) results.push_back(card::findFaces(picture));
        });
    for (std::thread& thread : threads) thread.join();
    for (const auto& results : together)
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i], alone[i % pictures.size()]);
        }
}

}  // namespace
