// Finding the faces in a new photo, paired in every iteration with that
// photo's decode, so both run under the same load. The photo is one of the
// benchmark's 12 and 24 MP JPEGs, decoded as the card decodes a photo
// (pictures::loadPicture with a DrawSizeHint; two files with different bytes
// in turn, so every decode is a fresh one) at half the face search's size,
// which the decoder keeps at least twice: a 24 MP photo at 1/8 (750 × 500),
// a 12 MP one at 1/4 (1000 × 750). The search is then handed that decode,
// as the card document will hand it, and gives its boxes in the photo's pixels.
// Counters, per run: decode_ms and decode_cpu_ms, faces_ms and faces_cpu_ms,
// and ratio = faces_ms / decode_ms.
//
// Also the search handed a 24 MP photo's full-size pixels (the bound for a
// picture of any size: the reduction is then most of the work), and, when the
// shared photos of people are beside the checkout, every one of them in turn
// (faces_ms and faces_cpu_ms are the means per photo, faces_max_ms and
// faces_max_cpu_ms the slowest). Last, framePhoto
// on a 24 MP photo's decode, what each drag or zoom step will cost.
#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_jpegs.h"
#include "bench_window.h"
#include "card/face_finder.h"
#include "card/photo_framing.h"
#include "pictures/decoders.h"
#include "pictures/picture.h"

namespace {

struct Photo {
    const char* label;
    int width, height;
};

constexpr std::array<Photo, 2> kPhotos = {{{"12MP", 4000, 3000}, {"24MP", 6000, 4000}}};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A decoded opaque picture as a QImage over its pixels (no copy), or null.
QImage imageOf(const pictures::Picture& picture) {
    if (picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3) return {};
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
}

// Arguments: the photo (0 = 12 MP, 1 = 24 MP) and the mode (0 baseline, 1 progressive).
void findFacesAgainstDecode(benchmark::State& state) {
    const Photo& photo = kPhotos[std::size_t(state.range(0))];
    const auto mode = state.range(1) != 0 ? bench::JpegMode::Progressive : bench::JpegMode::Baseline;
    state.SetLabel(std::string(photo.label) + (state.range(1) != 0 ? " progressive" : " baseline"));
    const std::array<std::string, 2> files = {bench::benchJpeg(photo.width, photo.height, mode, 0),
                                              bench::benchJpeg(photo.width, photo.height, mode, 1)};
    const QSize size(photo.width, photo.height);
    const QSize search = card::faceSearchSize(size);
    const pictures::DrawSizeHint hint{(search.width() + 1) / 2, (search.height() + 1) / 2};
    pictures::unloadPicture(pictures::loadPicture(files[1], hint));  // the loop starts with the other file

    double decodeMs = 0, decodeCpu = 0, facesMs = 0, facesCpu = 0;
    std::int64_t run = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = bench::processCpuSeconds();
        const pictures::PictureHandle handle = pictures::loadPicture(files[std::size_t(run++ & 1)], hint);
        const pictures::Picture* picture = pictures::findPicture(handle);
        const double cpu1 = bench::processCpuSeconds();
        decodeMs += millisecondsSince(t0);
        if (picture == nullptr) {
            state.SkipWithError("the photo did not decode");
            break;
        }
        const QImage image = imageOf(*picture);
        const Clock::time_point t1 = Clock::now();
        const std::vector<QRect> faces = card::findFaces(image, size);
        facesMs += millisecondsSince(t1);
        facesCpu += bench::processCpuSeconds() - cpu1;
        decodeCpu += cpu1 - cpu0;
        benchmark::DoNotOptimize(faces.data());
        pictures::unloadPicture(handle);
    }
    const double runs = double(std::max<std::int64_t>(run, 1));
    state.counters["decode_ms"] = benchmark::Counter(decodeMs / runs);
    state.counters["decode_cpu_ms"] = benchmark::Counter(decodeCpu * 1000.0 / runs);
    state.counters["faces_ms"] = benchmark::Counter(facesMs / runs);
    state.counters["faces_cpu_ms"] = benchmark::Counter(facesCpu * 1000.0 / runs);
    state.counters["ratio"] = benchmark::Counter(decodeMs > 0 ? facesMs / decodeMs : 0);
}
BENCHMARK(findFacesAgainstDecode)
    ->Name("find faces in a new photo vs its decode, paired")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The search handed a 24 MP photo's own pixels, decoded once before the loop.
void findFacesFullSize(benchmark::State& state) {
    const std::string file = bench::benchJpeg(6000, 4000, bench::JpegMode::Baseline, 0);
    const pictures::DecodeResult decoded = pictures::decodePictureFile(file);
    const auto* picture = std::get_if<pictures::Picture>(&decoded);
    const QImage image = picture != nullptr ? imageOf(*picture) : QImage();
    if (image.isNull()) {
        state.SkipWithError("the photo did not decode");
        return;
    }
    state.SetLabel("24MP, 6000 x 4000 pixels");
    for (auto _ : state) benchmark::DoNotOptimize(card::findFaces(image).data());
}
BENCHMARK(findFacesFullSize)->Name("find faces in full-size pixels")->UseRealTime()->Unit(benchmark::kMillisecond);

// The real photos of people (decoded once, at natural size: they are at most
// 2 MP), every one searched in each iteration.
void findFacesRealPhotos(benchmark::State& state) {
    const std::filesystem::path folder(TESS_SHARED_FACES);
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".jpg" || entry.path().extension() == ".png") paths.push_back(entry.path());
    std::vector<pictures::Picture> decoded;
    std::vector<QImage> images;
    for (const auto& path : paths) {
        pictures::DecodeResult result = pictures::decodePictureFile(path.string());
        if (auto* picture = std::get_if<pictures::Picture>(&result); picture != nullptr && !picture->hasAlpha)
            decoded.push_back(std::move(*picture));
    }
    for (const pictures::Picture& picture : decoded) images.push_back(imageOf(picture));
    if (images.empty()) {
        state.SkipWithError("no shared photos of people beside this checkout");
        return;
    }
    state.SetLabel(std::to_string(images.size()) + " photos of people");
    double slowest = 0, total = 0, slowestCpu = 0, totalCpu = 0;
    std::int64_t searched = 0;
    for (auto _ : state) {
        for (const QImage& image : images) {
            const Clock::time_point start = Clock::now();
            const double cpu = bench::processCpuSeconds();
            benchmark::DoNotOptimize(card::findFaces(image).data());
            const double cpuMs = (bench::processCpuSeconds() - cpu) * 1000.0;
            const double ms = millisecondsSince(start);
            slowest = std::max(slowest, ms);
            slowestCpu = std::max(slowestCpu, cpuMs);
            total += ms;
            totalCpu += cpuMs;
            ++searched;
        }
    }
    const double count = double(std::max<std::int64_t>(searched, 1));
    state.counters["faces_ms"] = benchmark::Counter(total / count);
    state.counters["faces_max_ms"] = benchmark::Counter(slowest);
    state.counters["faces_cpu_ms"] = benchmark::Counter(totalCpu / count);
    state.counters["faces_max_cpu_ms"] = benchmark::Counter(slowestCpu);
}
BENCHMARK(findFacesRealPhotos)
    ->Name("find faces in the photos of people")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A drag or zoom step's share of the photo's drawing: framePhoto scaling a
// crop of a 24 MP photo's decode into the 3x frame (180 x 195). Argument 0:
// the largest crop of the 1/8 decode (750 x 500); 1: the deepest zoom's crop
// (an eighth of that) of the decode that keeps the frame's pixels across it,
// 1/2 (3000 x 2000), as decodeSizeForCrop asks.
void framePhotoStep(benchmark::State& state) {
    const bool deepest = state.range(0) != 0;
    const std::string file = bench::benchJpeg(6000, 4000, bench::JpegMode::Baseline, 0);
    const QSize photo(6000, 4000), box(180, 195), frame(60, 65);
    const QRectF largest = card::largestCrop(photo, frame);
    const QRectF crop = deepest ? card::zoomCrop(photo, frame, largest, largest.center(), card::kDeepestZoom) : largest;
    const QSize decode = card::decodeSizeForCrop(photo, crop, box);
    const pictures::PictureHandle handle =
        pictures::loadPicture(file, pictures::DrawSizeHint{(decode.width() + 1) / 2, (decode.height() + 1) / 2});
    const pictures::Picture* picture = pictures::findPicture(handle);
    const QImage image = picture != nullptr ? imageOf(*picture) : QImage();
    if (image.isNull()) {
        state.SkipWithError("the photo did not decode");
        return;
    }
    state.SetLabel(std::string(deepest ? "deepest zoom" : "largest crop") + " of a " + std::to_string(image.width()) +
                   " x " + std::to_string(image.height()) + " decode");
    const double scale = double(image.width()) / photo.width();
    const QRectF inDecode(crop.topLeft() * scale, crop.size() * scale);
    for (auto _ : state) benchmark::DoNotOptimize(card::framePhoto(image, inDecode, box).constBits());
    pictures::unloadPicture(handle);
}
BENCHMARK(framePhotoStep)->Name("frame photo")->DenseRange(0, 1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
