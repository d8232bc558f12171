#include "card/face_finder.h"

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace card {

namespace {

// Measured on real photos (see the face finder's tests): a finer scale step
// than 1.1 finds no more faces, a coarser one misses some; three neighbours
// keep single false hits out without losing faces in group photos.
constexpr double kScaleStep = 1.1;
constexpr int kNeighbours = 3;
constexpr double kLargestEnlargement = 2.0;
constexpr double kSmallestShare = 0.9;  // of a tenth of the copy's shorter side

struct Detector {
    std::mutex mutex;
    cv::CascadeClassifier cascade;
    bool ready = false;

    Detector() {
        try {
            // The search runs beside the window on a two-core machine: one thread.
            cv::setNumThreads(1);
            ready = cascade.load(TESS_FACE_CASCADE) && !cascade.empty();
        } catch (const std::exception&) {
            ready = false;
        }
    }
};

// Never destroyed: a search still running on a worker thread when the
// program ends must not find its cascade gone.
Detector& detector() {
    static Detector* instance = new Detector;
    return *instance;
}

// The cascade's window, the smallest face it can find.
cv::Size windowOf(const cv::CascadeClassifier& cascade) {
    const cv::Size window = cascade.getOriginalWindowSize();
    return window.area() > 0 ? window : cv::Size(24, 24);
}

// `image` as OpenCV sees it, without copying when it is grey, red, green and
// blue bytes (a decoded JPEG's), or 32-bit premultiplied (blue, green, red,
// alpha bytes on a little-endian platform); other formats are converted into
// `converted`.
cv::Mat pixelsOf(const QImage& image, QImage& converted) {
    auto wrap = [](const QImage& source, int type) {
        return cv::Mat(source.height(), source.width(), type, const_cast<uchar*>(source.constBits()),
                       static_cast<std::size_t>(source.bytesPerLine()));
    };
    if (image.format() == QImage::Format_Grayscale8) return wrap(image, CV_8UC1);
    if (image.format() == QImage::Format_RGB888) return wrap(image, CV_8UC3);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
        (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied))
        return wrap(image, CV_8UC4);
    converted = image.convertToFormat(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? QImage::Format_ARGB32_Premultiplied
                                                                      : QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull()) return {};
    return wrap(converted, CV_8UC4);
}

// The grey copy of `pixels` at `size`: reduced by whole blocks first (OpenCV's
// fast area averaging, the few rows and columns past the last whole block
// left out), then to the exact size; transparent parts as white. `used` is
// the part of `pixels` the copy shows.
cv::Mat greyCopy(const cv::Mat& pixels, cv::Size size, cv::Size& used) {
    const int block = std::max(1, std::min(pixels.cols / size.width, pixels.rows / size.height));
    used = cv::Size(pixels.cols / block * block, pixels.rows / block * block);
    cv::Mat reduced = pixels(cv::Rect(cv::Point(0, 0), used));
    if (block > 1) {
        cv::Mat blocks;
        cv::resize(reduced, blocks, cv::Size(used.width / block, used.height / block), 0, 0, cv::INTER_AREA);
        reduced = blocks;
    }
    cv::Mat sized;
    if (reduced.size() == size) {
        sized = reduced.clone();
    } else {
        const bool shrinking = reduced.cols > size.width;
        cv::resize(reduced, sized, size, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    if (sized.channels() == 1) return sized;
    cv::Mat grey;
    if (sized.channels() == 3) {
        cv::cvtColor(sized, grey, cv::COLOR_RGB2GRAY);
        return grey;
    }
    // Premultiplied colours over white: each colour plus what alpha leaves.
    for (int y = 0; y < sized.rows; ++y) {
        auto* pixel = sized.ptr<cv::Vec4b>(y);
        for (int x = 0; x < sized.cols; ++x) {
            const int clear = 255 - pixel[x][3];
            for (int c = 0; c < 3; ++c) pixel[x][c] = cv::saturate_cast<uchar>(pixel[x][c] + clear);
        }
    }
    cv::cvtColor(sized, grey, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? cv::COLOR_BGRA2GRAY : cv::COLOR_RGBA2GRAY);
    return grey;
}

}  // namespace

QSize faceSearchSize(QSize picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return {0, 0};
    const double shorter = std::min(picture.width(), picture.height());
    const double longer = std::max(picture.width(), picture.height());
    const double scale =
        std::min({10.0 * kSearchTenthOfShorterSide / shorter, kSearchLongestSide / longer, kLargestEnlargement});
    const QSize size(std::max(1, int(std::lround(picture.width() * scale))),
                     std::max(1, int(std::lround(picture.height() * scale))));
    // The detector's window is 24 × 24.
    if (std::min(size.width(), size.height()) < 24) return {0, 0};
    return size;
}

std::vector<QRect> findFaces(const QImage& upright, QSize photo) noexcept {
    try {
        if (upright.isNull()) return {};
        if (photo.isEmpty()) photo = upright.size();
        const QSize search = faceSearchSize(upright.size());
        if (search.isEmpty()) return {};
        Detector& found = detector();
        if (!found.ready) return {};

        QImage converted;
        const cv::Mat pixels = pixelsOf(upright, converted);
        if (pixels.empty()) return {};
        cv::Size used;
        cv::Mat grey = greyCopy(pixels, cv::Size(search.width(), search.height()), used);
        cv::equalizeHist(grey, grey);

        std::vector<cv::Rect> boxes;
        {
            const std::lock_guard<std::mutex> lock(found.mutex);
            // Kept per thread by OpenCV: the search never wakes an OpenCL runtime.
            cv::ocl::setUseOpenCL(false);
            const cv::Size window = windowOf(found.cascade);
            const int tenth = std::min(grey.cols, grey.rows) / 10;
            const int smallest = std::max({window.width, window.height, int(kSmallestShare * tenth)});
            found.cascade.detectMultiScale(grey, boxes, kScaleStep, kNeighbours, 0, cv::Size(smallest, smallest));
        }

        std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) {
            if (a.area() != b.area()) return a.area() > b.area();
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        if (boxes.size() > std::size_t(kMostFacesKept)) boxes.resize(std::size_t(kMostFacesKept));

        // From the copy's pixels to the photo's: through the part of the
        // picture the copy shows, then the picture's reduction.
        const double across = double(used.width) / grey.cols * photo.width() / upright.width();
        const double down = double(used.height) / grey.rows * photo.height() / upright.height();
        std::vector<QRect> faces;
        faces.reserve(boxes.size());
        for (const cv::Rect& box : boxes) {
            const int left = std::clamp(int(std::floor(box.x * across)), 0, photo.width() - 1);
            const int top = std::clamp(int(std::floor(box.y * down)), 0, photo.height() - 1);
            const int right = std::clamp(int(std::ceil((box.x + box.width) * across)), left + 1, photo.width());
            const int bottom = std::clamp(int(std::ceil((box.y + box.height) * down)), top + 1, photo.height());
            faces.emplace_back(left, top, right - left, bottom - top);
        }
        return faces;
    } catch (...) {
        // cv::Exception, std::bad_alloc or anything else the library throws:
        // the photo is framed without a face.
        return {};
    }
}

bool faceFinderReady() noexcept {
    try {
        return detector().ready;
    } catch (...) {
        return false;
    }
}

}  // namespace card
