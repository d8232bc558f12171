// The photo's framing with face boxes given (no detector): the face pick,
// the automatic crop of each fit, hand placement, the crop in whole pixels,
// the framed picture and the decode size a crop needs.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "card/photo_framing.h"

namespace {

using card::PhotoFit;

const QSize kFrame(60, 65);  // the template's photo box
// Width over height of the frame, about 0.923: every sound crop must have exactly this ratio, to
// within 1e-9, whatever the photo's own shape.
constexpr double kAspect = 60.0 / 65.0;
// kFrame at three times its size each way; the framed-picture and decode-size tests ask for
// pictures of this size.
const QSize kBox3x(180, 195);
// Fed as a coordinate, delta, factor or point; the rows below expect each function then to leave
// the crop as it was or fall back to the largest crop, never to return NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Prints with std::to_string's six decimals, so a failure shows near misses that a rounded print
// would hide.
std::string show(const QRectF& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " × " +
           std::to_string(r.height()) + ")";
}

// What every crop must be: not empty, inside the photo, at the frame's
// proportions, no smaller than the deepest zoom's crop.
void expectSound(QSize photo, const QRectF& crop, const std::string& what) {
    // Every failure below then carries the row's name and the crop, since the assertions
    // themselves print only bare numbers.
    SCOPED_TRACE(what + ": crop " + show(crop));
    // A relative tolerance for floating-point rounding: a 4000-pixel edge allows a right side up
    // to 4000.000004.
    constexpr double slack = 1e-9;
    // An ASSERT returns from the helper at once, so a non-finite crop is reported once rather than
    // by every comparison that follows.
    ASSERT_TRUE(std::isfinite(crop.x()) && std::isfinite(crop.y()) && std::isfinite(crop.width()) &&
                std::isfinite(crop.height()));
    EXPECT_GT(crop.width(), 0);
    EXPECT_GT(crop.height(), 0);
    EXPECT_GE(crop.left(), -slack);
    EXPECT_GE(crop.top(), -slack);
    EXPECT_LE(crop.left() + crop.width(), photo.width() * (1 + slack));
    EXPECT_LE(crop.top() + crop.height(), photo.height() * (1 + slack));
    // The ratio is compared absolutely: a 3000-high crop must be 3000 × 60 / 65 ≈ 2769.23 wide, to
    // within about 3e-6.
    EXPECT_NEAR(crop.width() / crop.height(), kAspect, 1e-9);
    // For a 4000 × 3000 photo this is the full 3000 rows and about 2769.2 columns; the deepest
    // zoom divides its height, to 375 rows in the framing rows below.
    const QRectF largest = card::largestCrop(photo, kFrame);
    EXPECT_GE(crop.height(), largest.height() / card::kDeepestZoom * (1 - slack));
    EXPECT_LE(crop.height(), largest.height() * (1 + slack));
}

// Each coordinate is compared absolutely to 1e-6, far below a pixel, since the expected rects come
// from the same formulas the framing rule states.
void expectRect(const QRectF& have, const QRectF& want, const std::string& what) {
    constexpr double close = 1e-6;
    const bool same = std::abs(have.x() - want.x()) < close && std::abs(have.y() - want.y()) < close &&
                      std::abs(have.width() - want.width()) < close && std::abs(have.height() - want.height()) < close;
    EXPECT_TRUE(same) << what << ": have " << show(have) << ", want " << show(want);
}

TEST(PhotoFitNames, MenuTextsAndRendererNamesRoundTrip) {
    EXPECT_EQ(card::photoFitMenuText(PhotoFit::Face), QStringLiteral("自动裁切（对准人脸）"));
    EXPECT_EQ(card::photoFitMenuText(PhotoFit::Centre), QStringLiteral("居中裁切"));
    EXPECT_EQ(card::photoFitMenuText(PhotoFit::Stretch), QStringLiteral("拉伸（原样）"));
    // The menu lists the Face fit first, and it is also the default.
    EXPECT_EQ(card::kPhotoFits.front(), card::kDefaultPhotoFit);
    EXPECT_EQ(card::kDefaultPhotoFit, PhotoFit::Face);
    for (const PhotoFit fit : card::kPhotoFits) EXPECT_EQ(card::photoFitFromName(card::photoFitName(fit)), fit);
    EXPECT_STREQ(card::photoFitName(PhotoFit::Centre), "centre");
    // Name lookup is exact: case, the other spelling, trailing whitespace and unknown words are
    // all refused.
    for (const char* wrong : {"", "Face", "center", "stretch ", "face\n", "crop"})
        EXPECT_FALSE(card::photoFitFromName(wrong)) << "'" << wrong << "'";
}

TEST(ChooseFace, LargestWinsAndNearSizesGoToTheCentre) {
    const QSize photo(4000, 3000);  // centre (2000, 1500)
    struct Row {
        const char* name;
        std::vector<QRect> faces;
        std::optional<QRect> want;
    };
    // The two middle rows bracket the margin for near sizes: a side 267/300 = 0.89 of the largest
    // loses despite lying at the centre, 273/300 = 0.91 wins, so the margin lies between 9 and 11
    // % of the side.
    const std::vector<Row> rows = {
        {"no faces", {}, std::nullopt},
        {"the largest, far from the centre", {{2000, 1400, 100, 100}, {0, 0, 300, 300}}, QRect(0, 0, 300, 300)},
        {"11 % smaller loses though central", {{0, 0, 300, 300}, {1870, 1370, 267, 267}}, QRect(0, 0, 300, 300)},
        {"9 % smaller wins by being central", {{0, 0, 300, 300}, {1870, 1370, 273, 273}}, QRect(1870, 1370, 273, 273)},
        {"two of the same size: the central one",
         {{3500, 2500, 200, 200}, {1900, 1400, 200, 200}},
         QRect(1900, 1400, 200, 200)},
        {"the same size and distance: the first",
         {{1000, 1400, 200, 200}, {2800, 1400, 200, 200}},
         QRect(1000, 1400, 200, 200)},
        {"outside the photo: ignored", {{5000, 100, 900, 900}, {100, 100, 50, 50}}, QRect(100, 100, 50, 50)},
        {"of no size: ignored", {{100, 100, 0, 0}, {200, 200, -5, 10}}, std::nullopt},
        {"partly outside: counted by the part inside",
         {{-900, -900, 1000, 1000}, {100, 100, 150, 150}},
         QRect(100, 100, 150, 150)},
        {"clipped to the photo", {{3900, 2900, 500, 500}}, QRect(3900, 2900, 100, 100)},
        {"extreme coordinates",
         {{std::numeric_limits<int>::min() / 2, 0, 10, 10}, {3999, 2999, 1, 1}},
         QRect(3999, 2999, 1, 1)},
    };
    // Boxes are clipped to the photo before they are compared: the 500-pixel box at (3900, 2900)
    // counts as the 100 × 100 inside, and a box at INT_MIN / 2 is dropped without overflow.
    for (const Row& row : rows) {
        const auto have = card::chooseFace(photo, row.faces);
        EXPECT_EQ(have, row.want) << row.name;
    }
    // An empty photo has no inside, so even a 1 × 1 box gives no face.
    EXPECT_FALSE(card::chooseFace(QSize(0, 0), std::vector<QRect>{{0, 0, 1, 1}}));
}

TEST(ChooseFace, TwoHundredFacesPickTheCentralOne) {
    std::vector<QRect> faces;
    // All 200 boxes are 100 × 100, so only the distance to the centre decides; the four nearest,
    // each 100 across and 150 down or up from (2000, 1500), tie, and the earliest in the list,
    // index 4 × 20 + 9 = 89, wins.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 20; ++column) faces.emplace_back(column * 200 + 50, row * 300 + 100, 100, 100);
    ASSERT_EQ(faces.size(), 200u);
    // Centres at x = 100 + 200 c and y = 150 + 300 r; (2000, 1500) lies
    // between four, the first of which (c 9, r 4) is taken.
    EXPECT_EQ(card::chooseFace(QSize(4000, 3000), faces), QRect(1850, 1300, 100, 100));
}

TEST(AutomaticFraming, TheFramingRule) {
    const QSize wide(4000, 3000), tall(3000, 4000);
    // The Face fit's crop for a 300-pixel face: 300 / 0.55 high, the frame's
    // proportions wide, the face's centre across the middle and 45 % down.
    const double h = 300 / 0.55, w = h * kAspect;
    struct Row {
        const char* name;
        QSize photo;
        std::vector<QRect> faces;
        PhotoFit fit;
        QRectF want;
    };
    // In the edge rows only the axis that would leave the photo is clamped; the other keeps the
    // face's point. For the face too big for the frame, the 3000 × 2769.2 crop is centred across
    // on x = 1750, its left at about 365.4.
    const std::vector<Row> rows = {
        {"a face in the middle", wide, {{1850, 950, 300, 300}}, PhotoFit::Face, {2000 - w / 2, 1100 - 0.45 * h, w, h}},
        {"a face at the left edge: moved right",
         wide,
         {{0, 950, 300, 300}},
         PhotoFit::Face,
         {0, 1100 - 0.45 * h, w, h}},
        {"a face at the right edge: moved left",
         wide,
         {{3700, 950, 300, 300}},
         PhotoFit::Face,
         {4000 - w, 1100 - 0.45 * h, w, h}},
        {"a face at the top edge: moved down", wide, {{1850, 0, 300, 300}}, PhotoFit::Face, {2000 - w / 2, 0, w, h}},
        {"a face at the bottom edge: moved up",
         wide,
         {{1850, 2700, 300, 300}},
         PhotoFit::Face,
         {2000 - w / 2, 3000 - h, w, h}},
        {"a face in a corner", wide, {{3700, 2700, 300, 300}}, PhotoFit::Face, {4000 - w, 3000 - h, w, h}},
        // 2500 / 0.55 is more than the photo's height: the largest crop,
        // placed as near the face's point as the photo allows.
        {"a face bigger than the frame allows",
         wide,
         {{500, 0, 2500, 2500}},
         PhotoFit::Face,
         {1750 - 3000 * kAspect / 2, 0, 3000 * kAspect, 3000}},
        // A 20-pixel face would want a 36-pixel crop: the deepest zoom's
        // 375-pixel crop instead, around the same point.
        {"a face below the deepest zoom",
         wide,
         {{1990, 1490, 20, 20}},
         PhotoFit::Face,
         {2000 - 375 * kAspect / 2, 1500 - 0.45 * 375, 375 * kAspect, 375}},
        {"no face: the largest crop, centred",
         wide,
         {},
         PhotoFit::Face,
         {(4000 - 3000 * kAspect) / 2, 0, 3000 * kAspect, 3000}},
        {"no face in a portrait: a third of the spare height above",
         tall,
         {},
         PhotoFit::Face,
         {0, (4000 - 3000 / kAspect) / 3, 3000, 3000 / kAspect}},
        {"Centre ignores the face",
         wide,
         {{0, 0, 200, 200}},
         PhotoFit::Centre,
         {(4000 - 3000 * kAspect) / 2, 0, 3000 * kAspect, 3000}},
        {"Stretch: the whole photo", wide, {{0, 0, 200, 200}}, PhotoFit::Stretch, {0, 0, 4000, 3000}},
        {"two faces of the same size: the central one",
         wide,
         {{100, 100, 300, 300}, {1850, 1250, 300, 300}},
         PhotoFit::Face,
         {2000 - w / 2, 1400 - 0.45 * h, w, h}},
        {"a face outside the photo: none",
         wide,
         {{4100, 100, 200, 200}},
         PhotoFit::Face,
         {(4000 - 3000 * kAspect) / 2, 0, 3000 * kAspect, 3000}},
        {"a face of no size: none",
         wide,
         {{1000, 1000, 0, 0}},
         PhotoFit::Face,
         {(4000 - 3000 * kAspect) / 2, 0, 3000 * kAspect, 3000}},
        // The largest crop of a 1 × 1 photo is the full height and 60/65 of
        // the width; the face wants more and is given that.
        {"a 1 × 1 photo with its face", {1, 1}, {{0, 0, 1, 1}}, PhotoFit::Face, {0.5 - kAspect / 2, 0, kAspect, 1}},
        {"a 1 × 1 photo", {1, 1}, {}, PhotoFit::Centre, {0.5 - kAspect / 2, 0, kAspect, 1}},
        {"a 1 × 10000 strip", {1, 10000}, {}, PhotoFit::Face, {0, (10000 - 1 / kAspect) / 3, 1, 1 / kAspect}},
        {"a 1 × 10000 strip with a face",
         {1, 10000},
         {{0, 5000, 1, 1}},
         PhotoFit::Face,
         {0, 5000.5 - 0.45 / kAspect, 1, 1 / kAspect}},
        {"a 10000 × 1 strip", {10000, 1}, {{9999, 0, 1, 1}}, PhotoFit::Face, {9999.5 - kAspect / 2, 0, kAspect, 1}},
    };
    // Stretch is left out of expectSound because its crop is the whole photo at the photo's
    // proportions, not the frame's.
    for (const Row& row : rows) {
        const card::PhotoFraming framing = card::automaticFraming(row.photo, kFrame, row.faces, row.fit);
        expectRect(framing.crop, row.want, row.name);
        if (row.fit != PhotoFit::Stretch) expectSound(row.photo, framing.crop, row.name);
        // The face reported must equal chooseFace's pick for every fit, Centre and Stretch
        // included, even though those crops ignore it.
        EXPECT_EQ(framing.face, card::chooseFace(row.photo, row.faces)) << row.name;
    }
}

TEST(AutomaticFraming, TwoHundredFacesAndEmptyInputs) {
    std::vector<QRect> faces;
    std::mt19937 random(21);
    for (int i = 0; i < 200; ++i) {
        // Sizes 20 to 419 at corners from -250 to 4249 across and 3249 down, so some boxes lie
        // partly or wholly outside the 4000 × 3000 photo.
        const int size = 20 + int(random() % 400);
        faces.emplace_back(int(random() % 4500) - 250, int(random() % 3500) - 250, size, size);
    }
    for (const PhotoFit fit : card::kPhotoFits) {
        const card::PhotoFraming framing = card::automaticFraming(QSize(4000, 3000), kFrame, faces, fit);
        if (fit != PhotoFit::Stretch) expectSound(QSize(4000, 3000), framing.crop, card::photoFitName(fit));
        // With 200 boxes some lie inside the photo, so each fit must report a chosen face.
        EXPECT_TRUE(framing.face);
    }
    // An empty photo or an empty frame has no crop of the frame's proportions, so an empty rect
    // comes back.
    EXPECT_TRUE(card::automaticFraming(QSize(0, 100), kFrame, faces, PhotoFit::Face).crop.isEmpty());
    EXPECT_TRUE(card::automaticFraming(QSize(100, 100), QSize(0, 65), faces, PhotoFit::Face).crop.isEmpty());
}

TEST(HandFraming, PanMovesAndStopsAtTheEdges) {
    const QSize photo(4000, 3000);
    const QRectF crop(1000, 1000, 600 * kAspect, 600);
    // The crop is about 553.8 × 600; panning past the bottom right stops it at y = 3000 - 600 =
    // 2400 and x = 4000 minus its width.
    expectRect(card::panCrop(photo, kFrame, crop, {25.5, -40}), crop.translated(25.5, -40), "inside");
    expectRect(card::panCrop(photo, kFrame, crop, {-5000, 0}), QRectF(0, 1000, crop.width(), 600), "past the left");
    expectRect(card::panCrop(photo, kFrame, crop, {1e9, 1e9}), QRectF(4000 - crop.width(), 2400, crop.width(), 600),
               "past the bottom right");
    // A NaN or infinite delta leaves the crop unmoved instead of clamping it to an edge.
    expectRect(card::panCrop(photo, kFrame, crop, {kNaN, 10}), crop, "a NaN delta");
    expectRect(card::panCrop(photo, kFrame, crop, {std::numeric_limits<double>::infinity(), 0}), crop, "infinite");
}

TEST(HandFraming, ZoomKeepsThePointAndStaysBetweenTheLimits) {
    const QSize photo(4000, 3000);
    const QRectF largest = card::largestCrop(photo, kFrame);
    const QRectF crop(1000, 1000, 1200 * kAspect, 1200);
    const QPointF at(1000 + 0.25 * crop.width(), 1000 + 0.75 * crop.height());

    // Twice as close: half the size, the point still a quarter across and
    // three quarters down.
    expectRect(card::zoomCrop(photo, kFrame, crop, at, 2.0),
               QRectF(at.x() - 0.25 * crop.width() / 2, at.y() - 0.75 * 600, crop.width() / 2, 600), "zoom in");
    // Out again: back where it was.
    expectRect(card::zoomCrop(photo, kFrame, card::zoomCrop(photo, kFrame, crop, at, 2.0), at, 0.5), crop, "and out");

    // 40 steps of 1.25 or 0.8 scale by 1.25^40 ≈ 7500, well past both limits, so the loop ends
    // held at each limit, checked sound after every step.
    QRectF in = crop, out = crop;
    for (int step = 0; step < 40; ++step) {
        in = card::zoomCrop(photo, kFrame, in, at, 1.25);
        out = card::zoomCrop(photo, kFrame, out, at, 0.8);
        expectSound(photo, in, "zooming in");
        expectSound(photo, out, "zooming out");
    }
    // Zoomed in, the height stops at a eighth of the largest crop's: 3000 / 8 = 375 rows.
    EXPECT_NEAR(in.height(), largest.height() / 8, 1e-9);
    // Only the left is free here: the height fills the photo, so top is 0, while the left stays
    // wherever clamping around the point left it.
    expectRect(out, QRectF(out.left(), 0, largest.width(), largest.height()), "zoomed out to the largest");

    // Around a corner the crop is held inside the photo.
    expectSound(photo, card::zoomCrop(photo, kFrame, crop, QPointF(0, 0), 0.3), "around the top-left corner");
    expectSound(photo, card::zoomCrop(photo, kFrame, crop, QPointF(4000, 3000), 3), "around the far corner");

    // Zero, negative, NaN and infinite factors are refused and the crop returned unchanged.
    for (const double factor : {0.0, -2.0, kNaN, std::numeric_limits<double>::infinity()})
        expectRect(card::zoomCrop(photo, kFrame, crop, at, factor), crop, "factor " + std::to_string(factor));
    expectRect(card::zoomCrop(photo, kFrame, crop, {kNaN, 0}, 2), crop, "a NaN point");
}

TEST(HandFraming, CropsFromOutsideAreMadeSound) {
    const QSize photo(1000, 800);
    const QRectF largest = card::largestCrop(photo, kFrame);
    struct Row {
        const char* name;
        QRectF given;
        QRectF want;
    };
    // The photo's largest crop is 800 high and about 738.5 wide, so the deepest zoom is 100 high:
    // the 3 × 3 crop grows to it around (501.5, 401.5), and the 65-high crop far outside grows to
    // 100 and is pushed into the bottom-right corner.
    const std::vector<Row> rows = {
        {"wider than the frame: the centred part of its proportions",
         {100, 100, 400, 200},
         {300 - 100 * kAspect, 100, 200 * kAspect, 200}},
        {"taller than the frame", {100, 100, 200, 400}, {100, 300 - 100 / kAspect, 200, 200 / kAspect}},
        {"too small: the deepest zoom around its centre",
         {500, 400, 3, 3},
         {501.5 - largest.width() / 16, 401.5 - largest.height() / 16, largest.width() / 8, largest.height() / 8}},
        {"too large and outside", {-5000, -5000, 20000, 20000}, {1000 - largest.width(), 0, largest.width(), 800}},
        {"far outside and too small", {5000, 5000, 65 * kAspect, 65}, {1000 - 100 * kAspect, 700, 100 * kAspect, 100}},
        {"empty: the largest crop", {10, 10, 0, 0}, largest},
        {"NaN: the largest crop", {kNaN, 10, 100, 100}, largest},
    };
    for (const Row& row : rows) {
        const QRectF have = card::fitCrop(photo, kFrame, row.given);
        expectRect(have, row.want, row.name);
        expectSound(photo, have, row.name);
    }
}

// Random hand framing on hostile photo sizes: whatever the steps, the crop
// stays sound.
TEST(HandFraming, RandomStepsOnOddPhotosStaySound) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const QSize photo : {QSize(1, 1), QSize(1, 10000), QSize(10000, 1), QSize(7, 3), QSize(6000, 4000)}) {
        QRectF crop = card::automaticFraming(photo, kFrame, {}, PhotoFit::Face).crop;
        for (int step = 0; step < 300; ++step) {
            // Points range from a fifth of the photo outside each edge to a fifth past the far
            // one, so zooms also centre outside the photo.
            const QPointF point(unit(random) * photo.width() * 1.4 - photo.width() * 0.2,
                                unit(random) * photo.height() * 1.4 - photo.height() * 0.2);
            if (step % 2 == 0) {
                // Pan deltas reach half the longer side either way; the zoom factor exp((u - 0.5)
                // × 3) lies between about 0.22 and 4.48.
                const double scale = std::max(photo.width(), photo.height());
                crop = card::panCrop(photo, kFrame, crop, {(unit(random) - 0.5) * scale, (unit(random) - 0.5) * scale});
            } else {
                crop = card::zoomCrop(photo, kFrame, crop, point, std::exp((unit(random) - 0.5) * 3));
            }
            expectSound(photo, crop, std::to_string(photo.width()) + " × " + std::to_string(photo.height()));
            const QRect whole = card::wholePixels(photo, crop);
            EXPECT_TRUE(QRect(QPoint(0, 0), photo).contains(whole) && !whole.isEmpty());
            // Stops at the first failure, on any photo so far, rather than repeating it for up to
            // 1500 steps.
            if (HasFailure()) return;
        }
    }
}

TEST(WholePixels, RoundedInsideAndNeverEmpty) {
    const QSize photo(400, 300);
    // Each edge is rounded to the nearest pixel: left 10.4 to 10, right 110.6 to 111, top 20.6 to
    // 21, bottom 129.1 to 129, giving 101 × 108.
    EXPECT_EQ(card::wholePixels(photo, QRectF(10.4, 20.6, 100.2, 108.5)), QRect(10, 21, 101, 108));
    // Both edges round to 400 and 300, which would be empty; the result is held to the last pixel
    // instead.
    EXPECT_EQ(card::wholePixels(photo, QRectF(399.8, 299.9, 0.1, 0.1)), QRect(399, 299, 1, 1));
    EXPECT_EQ(card::wholePixels(photo, QRectF(-10, -10, 1000, 1000)), QRect(0, 0, 400, 300));
    EXPECT_EQ(card::wholePixels(QSize(1, 1), card::largestCrop(QSize(1, 1), kFrame)), QRect(0, 0, 1, 1));
    // A NaN rect still yields one pixel at the origin, while an empty photo yields nothing.
    EXPECT_EQ(card::wholePixels(photo, QRectF(kNaN, kNaN, kNaN, kNaN)), QRect(0, 0, 1, 1));
    EXPECT_TRUE(card::wholePixels(QSize(0, 0), QRectF(0, 0, 1, 1)).isEmpty());
}

// A picture of `size` filled by colour(x, y).
template <typename Colour>
QImage picture(QSize size, Colour colour) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, colour(x, y));
    return image;
}

// The bounding box of the dark pixels.
QRect darkBox(const QImage& image) {
    // The union of one-pixel rects, grey below 128; stays an empty QRect when no pixel is dark.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(FramePhoto, NeverDistortsAndPlacesTheCropExactly) {
    // A 1600 × 400 photo (4:1) with a 200-pixel black square in the middle,
    // given whole: only its centred part of the box's proportions is drawn,
    // so the square stays square (200 × 195 / 400 = 97.5 pixels).
    const QImage wide = picture(QSize(1600, 400), [](int x, int y) {
        return (std::abs(x - 800) < 100 && std::abs(y - 200) < 100) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    });
    // The full 4:1 photo is given as the crop; only its centred 369.2 × 400 part is drawn, scaled
    // by 195 / 400.
    const QImage framed = card::framePhoto(wide, QRectF(0, 0, 1600, 400), kBox3x);
    ASSERT_EQ(framed.size(), kBox3x);
    const QRect square = darkBox(framed);
    EXPECT_LE(std::abs(square.width() - square.height()), 1) << square.width() << " × " << square.height();
    EXPECT_NEAR(square.width(), 97.5, 1.5);
    // The square's centre lands at the middle of the 180-wide box.
    EXPECT_NEAR(square.center().x(), 90, 1);

    // Quadrants of four colours; a crop of exactly the top-right quadrant
    // at the box's size is copied pixel for pixel, and at three times the
    // box's size (averaged in 3 × 3 blocks) is that quadrant's colour.
    const auto quadrants = [](QSize half) {
        return picture(half * 2, [half](int x, int y) {
            const bool right = x >= half.width(), bottom = y >= half.height();
            return right ? (bottom ? qRgb(0, 0, 200) : qRgb(200, 0, 0)) : (bottom ? qRgb(0, 200, 0) : qRgb(90, 90, 90));
        });
    };
    // At scale 1 the crop is exactly 180 × 195 and maps pixel to pixel; at scale 3 it is 540 ×
    // 585, each output pixel a 3 × 3 block of one colour, so any bleed from a neighbouring
    // quadrant fails.
    for (const int scale : {1, 3}) {
        const QSize half = kBox3x * scale;
        const QImage framedQuadrant =
            card::framePhoto(quadrants(half), QRectF(QPointF(half.width(), 0), QSizeF(half)), kBox3x);
        ASSERT_EQ(framedQuadrant.size(), kBox3x);
        for (int y = 0; y < kBox3x.height(); ++y)
            for (int x = 0; x < kBox3x.width(); ++x)
                ASSERT_EQ(framedQuadrant.pixel(x, y), qRgb(200, 0, 0)) << "scale " << scale << " at " << x << ", " << y;
    }
}

TEST(FramePhoto, AveragesWhenShrinking) {
    // One-pixel black and white stripes both ways (a checkerboard): any
    // reduction by point sampling or by two-tap bilinear filtering at 7.3
    // shows stripes or flat black and white; averaging gives even grey.
    const QImage checks =
        picture(QSize(1314, 1424), [](int x, int y) { return (x + y) % 2 != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    // The checkerboard is about 7.3 times the box each way, and the crop starts off the pixel grid
    // at (0.3, 0.7), so blocks straddle pixels unevenly.
    const QImage framed = card::framePhoto(checks, QRectF(0.3, 0.7, 1313.7 * 0.99, 1423.2 * 0.99), kBox3x);
    ASSERT_EQ(framed.size(), kBox3x);
    int lowest = 255, highest = 0;
    // The outermost rows and columns are skipped, where the crop's edge may cover less than a full
    // block.
    for (int y = 1; y < kBox3x.height() - 1; ++y)
        for (int x = 1; x < kBox3x.width() - 1; ++x) {
            lowest = std::min(lowest, qGray(framed.pixel(x, y)));
            highest = std::max(highest, qGray(framed.pixel(x, y)));
        }
    // Even grey is about 127.5; 110 to 145 leaves room for the partial pixels at each block's
    // edges.
    EXPECT_GE(lowest, 110);
    EXPECT_LE(highest, 145);
}

TEST(FramePhoto, OddAndEmptyInputs) {
    const QImage one = picture(QSize(1, 1), [](int, int) { return qRgb(10, 120, 230); });
    // The 1 × 1 photo's largest crop is about 0.923 × 1; it still fills the whole 60 × 65 box with
    // its one colour, checked at both corners.
    const QImage framed = card::framePhoto(one, card::largestCrop(QSize(1, 1), kFrame), kFrame);
    ASSERT_EQ(framed.size(), kFrame);
    EXPECT_EQ(framed.pixel(0, 0), qRgb(10, 120, 230));
    EXPECT_EQ(framed.pixel(59, 64), qRgb(10, 120, 230));

    const QImage strip = picture(QSize(1, 10000), [](int, int y) { return qRgb(y % 256, 0, 0); });
    // The strip's largest crop is a single column about 1.08 rows high, far smaller than the box,
    // and still yields the box's size.
    EXPECT_EQ(card::framePhoto(strip, card::largestCrop(QSize(1, 10000), kFrame), kBox3x).size(), kBox3x);

    // Transparent pixels lend a block no colour: red at half cover.
    QImage half(QSize(360, 390), QImage::Format_ARGB32);
    // Odd columns are fully transparent green, even ones opaque red: a plain average would mix in
    // green, but weighting by alpha keeps red pure at half cover, alpha about 128.
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x)
            half.setPixel(x, y, x % 2 != 0 ? qRgba(0, 255, 0, 0) : qRgba(255, 0, 0, 255));
    const QColor mixed = card::framePhoto(half, QRectF(0, 0, 360, 390), kBox3x).pixelColor(90, 90);
    EXPECT_EQ(mixed.red(), 255);
    EXPECT_EQ(mixed.green(), 0);
    EXPECT_NEAR(mixed.alpha(), 128, 1);

    // A null picture, an empty box, a crop off the photo and a NaN crop all give a null picture.
    EXPECT_TRUE(card::framePhoto(QImage(), QRectF(0, 0, 1, 1), kFrame).isNull());
    EXPECT_TRUE(card::framePhoto(one, QRectF(0, 0, 1, 1), QSize(0, 65)).isNull());
    EXPECT_TRUE(card::framePhoto(one, QRectF(5, 5, 1, 1), kFrame).isNull());
    EXPECT_TRUE(card::framePhoto(one, QRectF(0, 0, kNaN, 1), kFrame).isNull());
}

TEST(DecodeSize, KeepsTheLargestCardsPixelsAcrossTheCrop) {
    const QSize photo(6000, 4000);
    const QRectF largest = card::largestCrop(photo, kFrame);
    struct Row {
        const char* name;
        QSize photo;
        QRectF crop;
        QSize want;
    };
    // The largest crop is 4000 rows, so the decode scale is 195 / 4000: 6000 × 0.04875 = 292.5,
    // rounded to 293, and 195; the deepest zoom's 500 rows give 195 / 500 = 0.39, so 2340 × 1560.
    const std::vector<Row> rows = {
        // 195 of 4000 rows across the crop: the photo at 195/4000.
        {"the largest crop", photo, largest, {293, 195}},
        {"the deepest zoom", photo, QRectF(1000, 1000, largest.width() / 8, 500), {2340, 1560}},
        {"a crop with fewer pixels than the box: the whole photo", photo, QRectF(0, 0, 90, 97.5), photo},
        {"a photo smaller than the box", {100, 120}, QRectF(0, 0, 100, 100 / kAspect), {100, 120}},
        {"no crop: the whole photo", photo, QRectF(), photo},
        {"a crop outside the photo: the whole photo", photo, QRectF(7000, 0, 100, 100), photo},
        {"a 1 × 10000 strip", {1, 10000}, card::largestCrop(QSize(1, 10000), kFrame), {1, 10000}},
        {"an empty photo", {0, 0}, QRectF(0, 0, 1, 1), {0, 0}},
    };
    for (const Row& row : rows) {
        const QSize have = card::decodeSizeForCrop(row.photo, row.crop, kBox3x);
        EXPECT_EQ(have, row.want) << row.name << ": have " << have.width() << " × " << have.height();
        // An empty photo or crop has no pixels across it to check.
        if (row.photo.isEmpty() || row.crop.isEmpty()) continue;
        // The crop at that decode keeps the box's pixels, or all its own.
        const double across = row.crop.width() * have.width() / row.photo.width();
        const double down = row.crop.height() * have.height() / row.photo.height();
        EXPECT_GE(across + 1e-6, std::min(row.crop.width(), double(kBox3x.width()))) << row.name;
        EXPECT_GE(down + 1e-6, std::min(row.crop.height(), double(kBox3x.height()))) << row.name;
    }
}

}  // namespace
