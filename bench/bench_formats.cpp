// The first redraw after the photo changed for the formats a phone or a chat
// app hands over: a 12-megapixel HEIC (as phones store it, with a 320-pixel
// thumbnail, and without one), a 24-megapixel PNG and a 12-megapixel WebP,
// each paired in every iteration with the library's own command-line decoder
// on the same file, so both run under the same load:
//   HEIC  heif-convert FILE OUT.y4m   (libheif; y4m is its cheapest output)
//   PNG   pngtopnm FILE > /dev/null   (netpbm over libpng)
//   WebP  dwebp FILE                  (libwebp; decodes and writes nothing)
// Counters, per run: redraw_ms and redraw_cpu_ms (this process), tool_ms and
// tool_cpu_ms (the command), and ratio = redraw_ms / tool_ms.
//
// The files are made on first use from the benchmark's 12 and 24 MP JPEGs
// with ImageMagick (PNG), cwebp -q 80 and heif-enc -q 60 (-t 320 for the
// thumbnail), and kept beside them. Each comes in two copies whose bytes
// differ after the picture (an extra box, chunk or trailing bytes), so
// drawing them in turn makes every redraw a first one.
//
// Also a keystroke redraw with an unchanged photo in every format besides
// JPEG (whose rows are in redraw_bench.cpp): the HEIC, PNG and WebP files
// above, a 24-megapixel 24-bit BMP (written by the project's BMP encoder
// from the decoded 24 MP JPEG), a 24-megapixel 8-bit BMP and a 12-megapixel
// GIF (ImageMagick, 256 colours without dithering, from the same JPEGs).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "bench_jpegs.h"
#include "bench_window.h"
#include "pictures/bmp_encoder.h"
#include "pictures/decoders.h"

namespace {

// The first four are paired with their library's decoder, the others drawn
// unchanged (reduced after decoding).
enum class Format { Heic, HeicWithThumbnail, Png, Webp, Bmp24, Bmp8, Gif };

struct FormatCase {
    const char* label;
    Format format;
    int width, height;
};

constexpr std::array<FormatCase, 4> kCases = {{
    {"HEIC 12MP", Format::Heic, 4000, 3000},
    {"HEIC 12MP, 320-pixel thumbnail", Format::HeicWithThumbnail, 4000, 3000},
    {"PNG 24MP", Format::Png, 6000, 4000},
    {"WebP 12MP", Format::Webp, 4000, 3000},
}};

std::vector<char> slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The second copy: a HEIF `free` box, a WebP JUNK chunk inside the RIFF
// (its size updated), bytes after a PNG's IEND. None changes the picture.
void writeSecondCopy(const std::filesystem::path& from, const std::filesystem::path& to, Format format) {
    std::vector<char> bytes = slurp(from);
    const std::string payload = "second copy";
    if (format == Format::Png) {
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    } else {
        const auto size = static_cast<std::uint32_t>(8 + payload.size() + (payload.size() & 1));
        const bool heif = format != Format::Webp;
        std::string chunk =
            heif ? std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size), 'f', 'r', 'e', 'e'}
                 : std::string{'J', 'U', 'N', 'K', char(payload.size()), 0, 0, 0};
        chunk += payload;
        if (chunk.size() & 1) chunk += '\0';
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        if (!heif) {
            const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
            for (int i = 0; i < 4; ++i) bytes[4 + std::size_t(i)] = char(riff >> (8 * i));
        }
    }
    bench::writeBenchFile(
        to.string(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The two copies of a case's file, made when missing; empty when a tool failed.
std::array<std::string, 2> formatFiles(const FormatCase& c) {
    const std::string jpeg = bench::benchJpeg(c.width, c.height, bench::JpegMode::Baseline, 0);
    const std::filesystem::path folder = bench::benchFolder();
    const std::string stem = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::filesystem::path first;
    std::vector<std::string> make;
    switch (c.format) {
    case Format::Heic:
        first = folder / (stem + ".heic"), make = {"heif-enc", "-q", "60", jpeg, "-o", first.string()};
        break;
    case Format::HeicWithThumbnail:
        first = folder / (stem + "-thumb.heic"),
        make = {"heif-enc", "-q", "60", "-t", "320", jpeg, "-o", first.string()};
        break;
    case Format::Png: first = folder / (stem + ".png"), make = {"convert", jpeg, first.string()}; break;
    case Format::Webp:
        first = folder / (stem + ".webp"), make = {"cwebp", "-quiet", "-q", "80", jpeg, "-o", first.string()};
        break;
    case Format::Bmp24:
    case Format::Bmp8:
    case Format::Gif: return {};  // drawn unchanged only: unchangedCaseFile
    }
    std::filesystem::path second = first;
    second.replace_extension(".2" + first.extension().string());
    if (!std::filesystem::exists(first) && !bench::runCommand(make).ok) return {};
    if (!std::filesystem::exists(second)) writeSecondCopy(first, second, c.format);
    return {first.string(), second.string()};
}

std::vector<std::string> yardstick(const FormatCase& c, const std::string& path) {
    switch (c.format) {
    case Format::Heic:
    case Format::HeicWithThumbnail:
        return {"heif-convert", "--quiet", path,
                (std::filesystem::path(bench::benchFolder()) / "heif-convert-out.y4m").string()};
    case Format::Png: return {"pngtopnm", path};
    case Format::Webp: return {"dwebp", path};
    case Format::Bmp24:
    case Format::Bmp8:
    case Format::Gif: break;
    }
    return {};
}

void firstRedrawAgainstItsLibraryTool(benchmark::State& state) {
    const FormatCase& c = kCases[std::size_t(state.range(0))];
    state.SetLabel(c.label);
    const auto files = formatFiles(c);
    if (files[0].empty()) {
        state.SkipWithError("the photo could not be made (ImageMagick, cwebp, heif-enc)");
        return;
    }
    bench::Window window;
    std::int64_t keystroke = 0;
    window.redraw(QString::fromStdString(files[0]), keystroke);  // the loop starts with the other copy
    double redrawSeconds = 0, redrawCpu = 0, toolSeconds = 0, toolCpu = 0;
    for (auto _ : state) {
        ++keystroke;
        const std::string& path = files[std::size_t(keystroke & 1)];
        const double cpu0 = bench::processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        window.redraw(QString::fromStdString(path), keystroke);
        const auto t1 = std::chrono::steady_clock::now();
        const double cpu1 = bench::processCpuSeconds();
        const bench::CommandRun run = bench::runCommand(yardstick(c, path));
        const auto t2 = std::chrono::steady_clock::now();
        if (!run.ok) {
            state.SkipWithError("the command-line decoder failed or is missing (libheif-examples, netpbm, webp)");
            break;
        }
        redrawSeconds += std::chrono::duration<double>(t1 - t0).count();
        redrawCpu += cpu1 - cpu0;
        toolSeconds += std::chrono::duration<double>(t2 - t1).count();
        toolCpu += run.childCpuSeconds;
    }
    const double runs = double(state.iterations());
    state.counters["redraw_ms"] = benchmark::Counter(redrawSeconds * 1000.0 / runs);
    state.counters["redraw_cpu_ms"] = benchmark::Counter(redrawCpu * 1000.0 / runs);
    state.counters["tool_ms"] = benchmark::Counter(toolSeconds * 1000.0 / runs);
    state.counters["tool_cpu_ms"] = benchmark::Counter(toolCpu * 1000.0 / runs);
    state.counters["ratio"] = benchmark::Counter(toolSeconds > 0 ? redrawSeconds / toolSeconds : 0);
}
BENCHMARK(firstRedrawAgainstItsLibraryTool)
    ->Name("first redraw after photo change vs the library's own decoder, paired")
    ->DenseRange(0, int(kCases.size()) - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr std::array<FormatCase, 6> kUnchangedCases = {{
    {"HEIC 12MP", Format::Heic, 4000, 3000},
    {"PNG 24MP", Format::Png, 6000, 4000},
    {"WebP 12MP", Format::Webp, 4000, 3000},
    {"BMP 24-bit 24MP", Format::Bmp24, 6000, 4000},
    {"BMP 8-bit 24MP", Format::Bmp8, 6000, 4000},
    {"GIF 12MP", Format::Gif, 4000, 3000},
}};

// The case's file, made when missing; empty when it could not be made.
std::string unchangedCaseFile(const FormatCase& c) {
    if (c.format != Format::Bmp24 && c.format != Format::Bmp8 && c.format != Format::Gif) return formatFiles(c)[0];
    const std::string jpeg = bench::benchJpeg(c.width, c.height, bench::JpegMode::Baseline, 0);
    const std::filesystem::path folder = bench::benchFolder();
    const std::string stem = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::filesystem::path path = folder / (stem + (c.format == Format::Bmp24  ? "-24bit.bmp"
                                                         : c.format == Format::Bmp8 ? "-8bit.bmp"
                                                                                    : ".gif"));
    if (std::filesystem::exists(path)) return path.string();
    if (c.format == Format::Bmp24) {
        const std::vector<char> bytes = slurp(jpeg);
        const auto decoded =
            pictures::decodeJpeg(pictures::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const auto* picture = std::get_if<pictures::Picture>(&decoded);
        if (picture == nullptr) return {};
        const auto bmp =
            pictures::encodeBmp24(picture->width, picture->height, picture->pixels, pictures::kPixelsPerMetreAt72Dpi);
        if (bmp.empty()) return {};
        bench::writeBenchFile(path.string(), bmp);
    } else {
        const std::string out = (c.format == Format::Bmp8 ? "BMP3:" : "GIF:") + path.string();
        if (!bench::runCommand(
                 {"convert", jpeg, "+dither", "-colors", "256", "-type", "Palette", "-compress", "None", out})
                 .ok)
            return {};
    }
    return path.string();
}

void keystrokeRedrawUnchangedOtherFormat(benchmark::State& state) {
    const FormatCase& c = kUnchangedCases[std::size_t(state.range(0))];
    state.SetLabel(c.label);
    const std::string file = unchangedCaseFile(c);
    if (file.empty()) {
        state.SkipWithError("the photo could not be made (ImageMagick, cwebp, heif-enc)");
        return;
    }
    const QString photo = QString::fromStdString(file);
    bench::Window window;
    std::int64_t keystroke = 0;
    window.redraw(photo, keystroke);  // the photo was drawn once before the typing starts
    for (auto _ : state) window.redraw(photo, ++keystroke);
}
BENCHMARK(keystrokeRedrawUnchangedOtherFormat)
    ->Name("keystroke redraw/unchanged photo, other formats")
    ->DenseRange(0, int(kUnchangedCases.size()) - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
