// Timings of what one keystroke costs: `drawCard`'s composition on the hidden
// card canvas plus the copy to the visible one, with the default photo and
// with JPEG photos of 0.3, 12 and 24 megapixels (baseline and progressive),
// for an unchanged photo and for the first redraw after the photo changed.
// Also a redraw composing the 1x card and the card at 2x or 3x, the BMP export, the loading of each carried picture,
// and `djpeg -scale 1/8` on the same JPEG files as the yardstick for a fresh decode.
//
// Run (Release build):
//   build/perf/bench/tessivanev_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench_jpegs.h"
#include "bench_window.h"
#include "card/card_composer.h"
#include "card/card_image.h"
#include "card/card_layout.h"
#include "pictures/assets.h"
#include "pictures/picture.h"

extern char** environ;

namespace {

struct PhotoSize {
    const char* label;
    int width;
    int height;
};

constexpr std::array<PhotoSize, 3> kPhotoSizes = {{
    {"0.3MP", 640, 480},
    {"12MP", 4000, 3000},
    {"24MP", 6000, 4000},
}};

bench::JpegMode modeOf(std::int64_t arg) { return arg != 0 ? bench::JpegMode::Progressive : bench::JpegMode::Baseline; }

std::string photoLabel(const benchmark::State& state) {
    return std::string(kPhotoSizes[size_t(state.range(0))].label) +
           (state.range(1) != 0 ? " progressive" : " baseline");
}

std::string photoPath(const benchmark::State& state, int variant) {
    const PhotoSize& size = kPhotoSizes[size_t(state.range(0))];
    return bench::benchJpeg(size.width, size.height, modeOf(state.range(1)), variant);
}

using bench::Window;

void keystrokeRedrawDefaultPhoto(benchmark::State& state) {
    Window window;
    std::int64_t keystroke = 0;
    window.redraw(QString(), keystroke);
    for (auto _ : state) window.redraw(QString(), ++keystroke);
}
BENCHMARK(keystrokeRedrawDefaultPhoto)
    ->Name("keystroke redraw/default photo")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Typing a name the card has not fitted before, so every keystroke fits the
// name and the name in the sentence afresh (the other texts were fitted at
// the first redraw): a name that fits at full size, and a long one with
// emoji that is written smaller in the panel and cut in the sentence.
void keystrokeRedrawNewName(benchmark::State& state) {
    const bool longName = state.range(0) != 0;
    state.SetLabel(longName ? "long name with emoji, cut" : "short name, fits");
    const QString stem =
        longName ? QStringLiteral("灌水小能手👍🏽Forever🇨🇳论坛元老") : QStringLiteral("张三");
    Window window;
    window.document().setName(stem);
    window.document().card(1);
    std::int64_t keystroke = 0;
    for (auto _ : state) {
        // A different name each time: more keystrokes than the fitting keeps.
        window.document().setName(stem + QString::number(++keystroke % 100000));
        benchmark::DoNotOptimize(window.document().card(1).constBits());
    }
}
BENCHMARK(keystrokeRedrawNewName)
    ->Name("keystroke redraw/new name")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void keystrokeRedrawUnchangedPhoto(benchmark::State& state) {
    const QString photo = QString::fromStdString(photoPath(state, 0));
    state.SetLabel(photoLabel(state));
    Window window;
    std::int64_t keystroke = 0;
    window.redraw(photo, keystroke);  // the photo was drawn once before the typing starts
    for (auto _ : state) window.redraw(photo, ++keystroke);
}
BENCHMARK(keystrokeRedrawUnchangedPhoto)
    ->Name("keystroke redraw/unchanged photo")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A redraw on a high-density screen composes only the card at the screen's
// scale; scale 1 is the ordinary redraw, measured in the same run as the
// yardstick.
// Arguments: the scale, and the photo (0 the default photo, 1 an unchanged
// 24-megapixel baseline JPEG).
void keystrokeRedrawAtScale(benchmark::State& state) {
    const int scale = int(state.range(0));
    const QString photo = state.range(1) != 0
                              ? QString::fromStdString(bench::benchJpeg(6000, 4000, bench::JpegMode::Baseline, 0))
                              : QString();
    state.SetLabel(std::string(state.range(1) != 0 ? "24MP baseline" : "default photo") + ", " + std::to_string(scale) +
                   "x");
    Window window(scale);
    std::int64_t keystroke = 0;
    window.redraw(photo, keystroke);  // the photo was drawn once before the typing starts
    for (auto _ : state) window.redraw(photo, ++keystroke);
}
BENCHMARK(keystrokeRedrawAtScale)
    ->Name("keystroke redraw at scale")
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Two files with different bytes and the same decoding work, drawn in turn:
// every redraw is the first one after the photo changed.
void firstRedrawAfterPhotoChange(benchmark::State& state) {
    const std::array<QString, 2> photos = {QString::fromStdString(photoPath(state, 0)),
                                           QString::fromStdString(photoPath(state, 1))};
    state.SetLabel(photoLabel(state));
    Window window;
    std::int64_t keystroke = 0;
    window.redraw(photos[0], keystroke);  // the loop starts with the other file
    for (auto _ : state) {
        ++keystroke;
        window.redraw(photos[size_t(keystroke & 1)], keystroke);
    }
}
BENCHMARK(firstRedrawAfterPhotoChange)
    ->Name("first redraw after photo change")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The yardstick: libjpeg's own command-line decoder at 1/8 scale, a whole
// process per run as someone would time it from the shell.
void djpegOneEighth(benchmark::State& state) {
    const std::string photo = photoPath(state, 0);
    state.SetLabel(photoLabel(state));
    std::string program = "djpeg", scale = "-scale", eighth = "1/8", out = "-outfile", devNull = "/dev/null";
    std::string path = photo;
    char* argv[] = {program.data(), scale.data(), eighth.data(), out.data(), devNull.data(), path.data(), nullptr};
    double childCpuSeconds = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("djpeg could not be started (libjpeg-turbo-progs)");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        childCpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
    // The CPU column shows this process only; djpeg's own CPU time, per run, in ms:
    state.counters["djpeg_cpu_ms"] = benchmark::Counter(childCpuSeconds * 1000.0 / double(state.iterations()));
}
BENCHMARK(djpegOneEighth)
    ->Name("djpeg -scale 1/8")
    ->ArgsProduct({{2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The goal's comparison made fair on a busy machine: each iteration times a
// first redraw after the photo changed and then djpeg on that same file, one
// right after the other, so both see the same load. Counters: the mean of
// each per run in ms, and their ratio.
void firstRedrawAgainstDjpeg(benchmark::State& state) {
    const std::array<std::string, 2> files = {photoPath(state, 0), photoPath(state, 1)};
    state.SetLabel(photoLabel(state));
    Window window;
    std::int64_t keystroke = 0;
    window.redraw(QString::fromStdString(files[0]), keystroke);  // the loop starts with the other file
    double redrawSeconds = 0, djpegSeconds = 0;
    for (auto _ : state) {
        ++keystroke;
        std::string path = files[size_t(keystroke & 1)];
        const auto t0 = std::chrono::steady_clock::now();
        window.redraw(QString::fromStdString(path), keystroke);
        const auto t1 = std::chrono::steady_clock::now();
        std::string program = "djpeg", scale = "-scale", eighth = "1/8", out = "-outfile", devNull = "/dev/null";
        char* argv[] = {program.data(), scale.data(), eighth.data(), out.data(), devNull.data(), path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("djpeg could not be started (libjpeg-turbo-progs)");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const auto t2 = std::chrono::steady_clock::now();
        redrawSeconds += std::chrono::duration<double>(t1 - t0).count();
        djpegSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = double(state.iterations());
    state.counters["redraw_ms"] = benchmark::Counter(redrawSeconds * 1000.0 / runs);
    state.counters["djpeg_ms"] = benchmark::Counter(djpegSeconds * 1000.0 / runs);
    state.counters["ratio"] = benchmark::Counter(djpegSeconds > 0 ? redrawSeconds / djpegSeconds : 0);
}
BENCHMARK(firstRedrawAgainstDjpeg)
    ->Name("first redraw after photo change vs djpeg -scale 1/8, paired")
    ->ArgsProduct({{2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void exportBmp(benchmark::State& state) {
    Window window;
    window.redraw(QString(), 0);
    for (auto _ : state) {
        auto bytes = card::encodeBmp24(window.document().card(1));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(exportBmp)->Name("BMP export")->UseRealTime()->Unit(benchmark::kMicrosecond);

// Copying (or dragging) the card after a keystroke: the 3x card composed
// from the kept photo, as the clipboard gets it. Arguments as above.
void copyLargestCard(benchmark::State& state) {
    const QString photo = state.range(0) != 0
                              ? QString::fromStdString(bench::benchJpeg(6000, 4000, bench::JpegMode::Baseline, 0))
                              : QString();
    state.SetLabel(state.range(0) != 0 ? "24MP baseline" : "default photo");
    Window window;
    std::int64_t keystroke = 0;
    window.redraw(photo, keystroke);
    for (auto _ : state) {
        window.redraw(photo, ++keystroke);
        QImage copied = window.largest();
        benchmark::DoNotOptimize(copied.constBits());
    }
}
BENCHMARK(copyLargestCard)
    ->Name("keystroke then copy the 3x card")
    ->DenseRange(0, 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One step of placing the photo by hand, as the window takes it: a drag step
// (the photo moved a pixel in its frame) or a wheel notch (zoomed around the
// frame's centre, in and out in turn), then the 1x card composed again from
// the kept decode. The yardstick is the default-photo keystroke above.
void handFramingStep(benchmark::State& state) {
    const bool zoom = state.range(0) != 0;
    state.SetLabel(zoom ? "zoom step, 24MP baseline" : "drag step, 24MP baseline");
    Window window;
    window.redraw(QString::fromStdString(bench::benchJpeg(6000, 4000, bench::JpegMode::Baseline, 0)), 0);
    card::CardDocument& document = window.document();
    document.zoomPhoto(QPointF(card::kPhotoArea.center()), 2.0);  // room to move in
    std::int64_t step = 0;
    for (auto _ : state) {
        ++step;
        if (zoom) document.zoomPhoto(QPointF(card::kPhotoArea.center()), (step & 1) != 0 ? 1.2 : 1.0 / 1.2);
        else document.panPhoto(QPointF((step & 1) != 0 ? 1.0 : -1.0, 0.0));
        benchmark::DoNotOptimize(document.card(1).constBits());
    }
}
BENCHMARK(handFramingStep)->Name("hand framing step")->DenseRange(0, 1)->UseRealTime()->Unit(benchmark::kMillisecond);
// Template 1 to 4; 0 stands for the default photo.
void loadCarriedPicture(benchmark::State& state) {
    const int number = int(state.range(0));
    const std::span<const std::uint8_t> bytes =
        number == 0 ? pictures::defaultPhoto() : pictures::templatePicture(number);
    state.SetLabel(number == 0 ? "default photo" : "template " + std::to_string(number));
    for (auto _ : state) {
        const pictures::PictureHandle handle = pictures::loadPicture(bytes.data(), std::int64_t(bytes.size()));
        if (handle == 0) {
            state.SkipWithError("the carried picture did not load");
            break;
        }
        pictures::unloadPicture(handle);
    }
}
BENCHMARK(loadCarriedPicture)
    ->Name("loadPicture carried")
    ->DenseRange(0, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the card's texts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
