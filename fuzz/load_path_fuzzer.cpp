// Fuzzes the one file-loading path, loadPicture(path, hint), the way the
// user's photo is loaded: the input is written to a temporary file and loaded
// twice, then changed by one byte (or cut by one) and loaded again. The first
// load must give what loadPicture(bytes, hint) gives for the same bytes; the
// second must reuse that decode; the changed file must be decoded afresh and
// give what its own bytes give. The hint (natural size or a size to draw at,
// which picks a JPEG's reduced scale) comes from the input's bytes. The file
// name is made unique once (mkstemp) and the file is written afresh for each
// load.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_drawing.h"

namespace {

std::string& tempPath() {
    static std::string path;
    return path;
}

void writeAll(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(tempPath().c_str(), "wb");
    if (!file) fuzzing::fail("cannot write the temporary file");
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !ok) fuzzing::fail("cannot write the temporary file");
}

bool samePicture(const pictures::Picture& a, const pictures::Picture& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.imageWidth == b.imageWidth &&
           a.imageHeight == b.imageHeight && a.pixels == b.pixels && a.palette == b.palette;
}

// The handles agree: both 0, or two live handles holding equal pictures.
void expectSame(pictures::PictureHandle a, pictures::PictureHandle b, const char* what) {
    if ((a == 0) != (b == 0)) fuzzing::fail(what);
    if (a == 0) return;
    if (a == b) fuzzing::fail("two live pictures share a handle");
    const auto* pa = pictures::findPicture(a);
    const auto* pb = pictures::findPicture(b);
    if (!pa || !pb || !samePicture(*pa, *pb)) fuzzing::fail(what);
}

// Loads the file as it stands and checks it against a load of `bytes` from
// memory. The file exists only while it is loaded, so a run that is stopped
// leaves nothing behind.
pictures::PictureHandle loadFile(const std::vector<std::uint8_t>& bytes, pictures::DrawSizeHint hint) {
    writeAll(bytes.data(), bytes.size());
    const auto fromFile = pictures::loadPicture(tempPath(), hint);
    ::unlink(tempPath().c_str());
    const auto fromBytes = pictures::loadPicture(bytes.data(), static_cast<std::int64_t>(bytes.size()), hint);
    expectSame(fromFile, fromBytes, "file and bytes entries disagree");
    pictures::unloadPicture(fromBytes);
    return fromFile;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::startQt();
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tessivanev-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) fuzzing::fail("cannot make a temporary file");
    ::close(fd);
    ::unlink(pattern.c_str());
    tempPath() = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t mix = 2166136261u;  // FNV-1a over the input: where to change it, and the hint
    for (std::uint8_t b : bytes) mix = (mix ^ b) * 16777619u;
    // Natural size, 1 × 1 (a JPEG of 16 pixels or more at 1/8), or any size.
    const pictures::DrawSizeHint hint = mix % 4 == 0 ? pictures::DrawSizeHint{}
                                        : mix % 4 == 1
                                            ? pictures::DrawSizeHint{1, 1}
                                            : pictures::DrawSizeHint{static_cast<std::int32_t>(1 + (mix >> 2) % 512),
                                                                     static_cast<std::int32_t>(1 + (mix >> 11) % 512)};

    const auto start = pictures::fileDecodeCounts();
    const auto first = loadFile(bytes, hint);
    const auto afterFirst = pictures::fileDecodeCounts();
    if (afterFirst.decoded != start.decoded + 1 || afterFirst.reused != start.reused)
        fuzzing::fail("a first load did not decode");

    // The same bytes again: the last decode is handed out when it was kept.
    const auto second = loadFile(bytes, hint);
    expectSame(first, second, "a repeated load gives another picture");
    const auto afterSecond = pictures::fileDecodeCounts();
    const auto* picture = pictures::findPicture(first);
    const bool kept = picture != nullptr && picture->pixels.size() <= pictures::kMaxRememberedFileBytes;
    if (afterSecond.reused != afterFirst.reused + (kept ? 1u : 0u) ||
        afterSecond.decoded != afterFirst.decoded + (kept ? 0u : 1u))
        fuzzing::fail("a repeated load did not reuse the kept decode");
    pictures::unloadPicture(second);
    fuzzing::drawAndUnload(first);

    // Changed bytes are never the kept decode.
    if (!bytes.empty()) {
        if ((mix >> 20) % 4 == 0) bytes.pop_back();
        else bytes[(mix >> 1) % bytes.size()] ^= static_cast<std::uint8_t>(1u + (mix >> 24) % 255u);
    }
    const auto changed = loadFile(bytes, hint);
    const auto afterChange = pictures::fileDecodeCounts();
    if (afterChange.decoded != afterSecond.decoded + 1 || afterChange.reused != afterSecond.reused)
        fuzzing::fail("changed bytes reused the kept decode");
    fuzzing::drawAndUnload(changed);
    return 0;
}
