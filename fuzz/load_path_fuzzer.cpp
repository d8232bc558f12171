// Fuzzes the one file-loading path, loadPicture(path, hint), the way the
// user's photo is loaded: the input is written to a temporary file and loaded
// twice with the same hint, then once with another hint, then changed by one
// byte (or cut by one), written afresh and loaded again. Every load must give
// what loadPicture(bytes, hint) gives for the same bytes. The first load
// decodes. The loader's clock runs an hour ahead for the next two, so the
// file's key is trusted: the second load must reuse the first decode and
// the load with another hint must decode the kept bytes, neither reading the
// file (when the decode and the bytes were kept, on a file system whose
// times are trusted). The clock is set back for the changed file, as it
// would be stamped in the same tick as the first on a coarse clock: it must
// be read and decoded afresh. The hints (natural size or a size to draw at,
// which picks a JPEG's reduced scale) come from the input's bytes. The file
// name is made unique once (mkstemp).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_drawing.h"
#include "pictures/picture_file.h"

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

// Two decodes of the same bytes. A HEIF picture's pixels are left out: the
// HEVC decoder under libheif reads memory it never wrote while decoding a
// broken stream (valgrind shows it, in the decoder's own threads), so the
// garbage a broken HEIC shows can differ from one decode to the next. Its
// kind and size still must agree.
bool samePicture(const pictures::Picture& a, const pictures::Picture& b) {
    const bool samePixels = a.kind == pictures::PictureKind::Heif || (a.pixels == b.pixels && a.palette == b.palette);
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.imageWidth == b.imageWidth &&
           a.imageHeight == b.imageHeight && a.averaged == b.averaged && a.hasAlpha == b.hasAlpha &&
           a.pixels.size() == b.pixels.size() && samePixels;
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
// memory.
pictures::PictureHandle loadFile(const std::vector<std::uint8_t>& bytes, pictures::DrawSizeHint hint) {
    const auto fromFile = pictures::loadPicture(tempPath(), hint);
    const auto fromBytes = pictures::loadPicture(bytes.data(), static_cast<std::int64_t>(bytes.size()), hint);
    expectSame(fromFile, fromBytes, "file and bytes entries disagree");
    pictures::unloadPicture(fromBytes);
    return fromFile;
}

// Whether the loader trusts file keys in the temporary folder at all.
bool keysTrusted() {
    pictures::FileStatus status = pictures::FileStatus::Ok;
    const auto file = pictures::PictureFile::open(tempPath(), status);
    return file && file->key().localTimes;
}

// Natural size, 1 × 1 (a JPEG of 16 pixels or more at 1/8, a progressive one
// from its DC scans), or any size.
pictures::DrawSizeHint hintFrom(std::uint32_t mix) {
    if (mix % 4 == 0) return {};
    if (mix % 4 == 1) return {1, 1};
    return {static_cast<std::int32_t>(1 + (mix >> 2) % 512), static_cast<std::int32_t>(1 + (mix >> 11) % 512)};
}

void expectCounts(const pictures::FileDecodeCounts& before, std::uint64_t decoded, std::uint64_t reused,
                  std::uint64_t read, const char* what) {
    const auto after = pictures::fileDecodeCounts();
    if (after.decoded - before.decoded != decoded || after.reused - before.reused != reused ||
        after.read - before.read != read)
        fuzzing::fail(what);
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
    std::uint32_t mix = 2166136261u;  // FNV-1a over the input: where to change it, and the hints
    for (std::uint8_t b : bytes) mix = (mix ^ b) * 16777619u;
    const pictures::DrawSizeHint hint = hintFrom(mix);
    const pictures::DrawSizeHint otherHint =
        hint == pictures::DrawSizeHint{} ? hintFrom(mix + 1) : pictures::DrawSizeHint{};

    // The file exists only while it is loaded, so a run that is stopped
    // leaves at most this one file behind.
    writeAll(bytes.data(), bytes.size());
    pictures::setFileClockOffsetForTesting(3600);
    const bool trusted = keysTrusted();
    auto counts = pictures::fileDecodeCounts();
    const auto first = loadFile(bytes, hint);
    expectCounts(counts, 1, 0, 1, "a first load did not decode");

    // The same file again: the kept decode is handed out, unread when the key is trusted.
    const auto* picture = pictures::findPicture(first);
    const bool kept = picture != nullptr && picture->pixels.size() <= pictures::kMaxRememberedFileBytes;
    counts = pictures::fileDecodeCounts();
    const auto second = loadFile(bytes, hint);
    expectSame(first, second, "a repeated load gives another picture");
    expectCounts(counts, kept ? 0 : 1, kept ? 1 : 0, kept && trusted ? 0 : 1,
                 "a repeated load did not reuse the kept decode");
    pictures::unloadPicture(second);
    fuzzing::drawAndUnload(first);

    // Another hint decodes the kept bytes, unread when the key is trusted.
    counts = pictures::fileDecodeCounts();
    fuzzing::drawAndUnload(loadFile(bytes, otherHint));
    expectCounts(counts, 1, 0, kept && trusted ? 0 : 1, "another hint read the file again");
    ::unlink(tempPath().c_str());

    // Changed bytes are never a kept decode.
    if (!bytes.empty()) {
        if ((mix >> 20) % 4 == 0) bytes.pop_back();
        else bytes[(mix >> 1) % bytes.size()] ^= static_cast<std::uint8_t>(1u + (mix >> 24) % 255u);
    }
    writeAll(bytes.data(), bytes.size());
    pictures::setFileClockOffsetForTesting(0);
    counts = pictures::fileDecodeCounts();
    const auto changed = loadFile(bytes, hint);
    ::unlink(tempPath().c_str());
    expectCounts(counts, 1, 0, 1, "changed bytes reused the kept decode");
    fuzzing::drawAndUnload(changed);
    return 0;
}
