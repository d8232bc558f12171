// The one file-loading path behind loadPicture(path) and decodePictureFile:
// what it refuses before reading, that a load without a hint takes the same
// path (last-decode reuse included) as the card's hinted one, and when the
// file's key lets it skip reading an unchanged file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pictures/decoders.h"
#include "pictures/limits.h"
#include "pictures/picture.h"
#include "pictures/picture_file.h"

namespace {

namespace fs = std::filesystem;
using pictures::Failure;
using pictures::FailureKind;

class FileLoading : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tess-file-loading-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path folder_;
};

// A 1 × 1 24-bit BMP, red by default.
std::vector<std::uint8_t> onePixelBmp(std::uint8_t red = 0xC8) {
    std::vector<std::uint8_t> b(58, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 54;  // pixel data offset
    b[14] = 40;  // information header size
    b[18] = 1;   // width
    b[22] = 1;   // height
    b[26] = 1;   // planes
    b[28] = 24;  // bits per pixel
    b[56] = red;
    return b;
}

Failure failureOf(const std::string& path) {
    const auto result = pictures::decodePictureFile(path);
    EXPECT_TRUE(std::holds_alternative<Failure>(result)) << path;
    return std::holds_alternative<Failure>(result) ? std::get<Failure>(result) : Failure{};
}

TEST_F(FileLoading, RefusesWhatIsNotARegularFileAndSaysWhy) {
    const auto pipe = (folder_ / "photo.bmp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {folder_.string(), std::string("/dev/zero"), std::string("/dev/urandom"), pipe}) {
        const Failure failure = failureOf(path);
        EXPECT_EQ(failure.kind, FailureKind::Unreadable) << path;
        EXPECT_EQ(failure.reason, "not a regular file") << path;
    }
    const Failure missing = failureOf((folder_ / "missing.bmp").string());
    EXPECT_EQ(missing.kind, FailureKind::Unreadable);
    EXPECT_EQ(missing.reason, "cannot be opened");
}

// One byte over the bound is refused on its size alone (a sparse file: no
// disk is used and nothing is read), with its own reason.
TEST_F(FileLoading, AFileOverTheBoundIsRefusedUnread) {
    std::vector<std::uint8_t> bytes = onePixelBmp();
    const auto path = write("huge.bmp", bytes);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(pictures::kMaxFileBytes + 1)), 0);
    const Failure failure = failureOf(path);
    EXPECT_EQ(failure.kind, FailureKind::TooLarge);
    EXPECT_EQ(failure.reason, "file larger than any picture the tool reads");
}

// The largest picture the pixel budget admits, stored the way that takes
// most bytes (32-bit BMP), is within the bound: the bound refuses no picture
// the decoders would accept.
TEST(FileBound, HoldsTheLargestUncompressedPictureWithinThePixelBudget) {
    const std::uint64_t pixels = pictures::kMaxPixelBytes / 3;
    EXPECT_LE(14 + 124 + pixels * 4, pictures::kMaxFileBytes);
}

TEST_F(FileLoading, AnUnhintedLoadReusesTheLastDecodeLikeAHintedOne) {
    const auto path = write("photo.bmp", onePixelBmp());
    const auto before = pictures::fileDecodeCounts();
    const pictures::PictureHandle first = pictures::loadPicture(path);
    const pictures::PictureHandle second = pictures::loadPicture(path);
    const auto after = pictures::fileDecodeCounts();
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(after.decoded - before.decoded, 1u);
    EXPECT_EQ(after.reused - before.reused, 1u);
    EXPECT_EQ(pictures::findPicture(second)->pixels, (std::vector<std::uint8_t>{0xC8, 0, 0}));
    pictures::unloadPicture(first);
    pictures::unloadPicture(second);

    // The same bytes with a hint are another decode: the hint is part of what is reused.
    const pictures::PictureHandle hinted = pictures::loadPicture(path, pictures::DrawSizeHint{60, 65});
    EXPECT_EQ(pictures::fileDecodeCounts().decoded - after.decoded, 1u);
    pictures::unloadPicture(hinted);
}

// The key of a file as the loader sees it.
pictures::FileKey keyOf(const std::string& path) {
    pictures::FileStatus status = pictures::FileStatus::Ok;
    const auto file = pictures::PictureFile::open(path, status);
    EXPECT_TRUE(file.has_value()) << path;
    return file ? file->key() : pictures::FileKey{};
}

// Waits (a tick of the kernel's clock at most) until a write would be
// stamped later than `stamp`, as it would be in real use, where a change
// comes seconds after the file was read.
void waitForLaterStamp(pictures::FileTime stamp) {
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (pictures::FileTime{now.tv_sec, now.tv_nsec} > stamp) return;
    }
}

void setModified(const std::string& path, pictures::FileTime modified) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {modified.seconds, modified.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Rewrites the red of onePixelBmp's pixel in place: the same inode and size.
void setRedInPlace(const std::string& path, std::uint8_t red) {
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::pwrite(descriptor, &red, 1, 56), 1);
    ::close(descriptor);
}

// Loads, registering and unloading as the card does, and tells what the
// loader did meanwhile: "red R: decoded D, reused U, read N" (red -1 when
// nothing loaded).
std::string load(const std::string& path, pictures::DrawSizeHint hint = {}) {
    const auto before = pictures::fileDecodeCounts();
    const pictures::PictureHandle handle = pictures::loadPicture(path, hint);
    const auto after = pictures::fileDecodeCounts();
    const pictures::Picture* picture = pictures::findPicture(handle);
    const int red = picture != nullptr && !picture->pixels.empty() ? picture->pixels[0] : -1;
    pictures::unloadPicture(handle);
    return "red " + std::to_string(red) + ": decoded " + std::to_string(after.decoded - before.decoded) + ", reused " +
           std::to_string(after.reused - before.reused) + ", read " + std::to_string(after.read - before.read);
}

// The loader's clock can be moved on (setFileClockOffsetForTesting) so that
// a file the test just wrote is long settled when it is read. The test's own
// changes are still stamped by the real clock, an hour behind the loader's;
// they change the key as real changes do as long as each falls in a later
// tick than the file's last stamp, which waitForLaterStamp sees to.
class FileKeyLoading : public FileLoading {
protected:
    static constexpr std::int64_t kAnHourOn = 3600;
    static constexpr pictures::DrawSizeHint card{60, 65}, larger{180, 195};  // the card at 1x and 3x

    void SetUp() override {
        FileLoading::SetUp();
        pictures::setFileClockOffsetForTesting(0);
        path_ = write("photo.bmp", onePixelBmp(10));
        if (!keyOf(path_).localTimes) GTEST_SKIP() << "the temporary folder's file system keeps no trusted times";
    }
    void TearDown() override {
        pictures::setFileClockOffsetForTesting(0);
        FileLoading::TearDown();
    }

    std::string path_;
};

TEST_F(FileKeyLoading, ASettledUnchangedFileIsNotReadAgain) {
    pictures::setFileClockOffsetForTesting(kAnHourOn);
    EXPECT_EQ(load(path_, card), "red 10: decoded 1, reused 0, read 1");
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 0");
    // Another hint decodes the kept bytes; the first hint's decode stays.
    EXPECT_EQ(load(path_, larger), "red 10: decoded 1, reused 0, read 0");
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 0");
    EXPECT_EQ(load(path_, larger), "red 10: decoded 0, reused 1, read 0");

    // A folder, a missing file or a pipe at the path is still refused: the file is opened every time.
    const auto kept = path_ + ".kept";
    fs::rename(path_, kept);
    EXPECT_EQ(load(path_, card), "red -1: decoded 0, reused 0, read 0");
    fs::create_directory(path_);
    EXPECT_EQ(load(path_, card), "red -1: decoded 0, reused 0, read 0");
    fs::remove(path_);
    fs::rename(kept, path_);  // which stamps the file: it is read once more and found the same
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 1");
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 0");
}

// Each change leaves the size as it was and sets the modification time back;
// the loader's key was trusted just before it.
TEST_F(FileKeyLoading, EveryChangeToASettledFileShowsAtTheNextLoad) {
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        // The status-change time moves, which no one can set back.
        {"rewritten in place",
         [this] {
             const pictures::FileTime modified = keyOf(path_).modified;
             write("photo.bmp", onePixelBmp(20));
             setModified(path_, modified);
         }},
        // Another inode.
        {"another file renamed over it",
         [this] {
             const auto other = write("other.bmp", onePixelBmp(20));
             setModified(other, keyOf(path_).modified);
             fs::rename(other, path_);
         }},
    };
    for (const auto& c : changes) {
        pictures::setFileClockOffsetForTesting(0);
        write("photo.bmp", onePixelBmp(10));
        pictures::setFileClockOffsetForTesting(kAnHourOn);
        EXPECT_EQ(load(path_), "red 10: decoded 1, reused 0, read 1") << c.name;
        EXPECT_EQ(load(path_), "red 10: decoded 0, reused 1, read 0") << c.name;
        waitForLaterStamp(keyOf(path_).changed);
        c.change();
        EXPECT_EQ(load(path_), "red 20: decoded 1, reused 0, read 1") << c.name;
    }
}

// A write in the tick of the file's last stamp could leave its key as it
// was, so a key whose times are not settled when the file is read is not
// trusted: the bytes are read and compared instead.
TEST_F(FileKeyLoading, AFileChangedAroundItsLastReadIsReadAndCompared) {
    EXPECT_EQ(load(path_), "red 10: decoded 1, reused 0, read 1");
    EXPECT_EQ(load(path_), "red 10: decoded 0, reused 1, read 1");

    // Rewritten in place at once: where the kernel stamps from its coarse clock
    // alone, most likely in the same tick, so with the same key.
    setRedInPlace(path_, 30);
    EXPECT_EQ(load(path_), "red 30: decoded 1, reused 0, read 1");

    // Read again once its times have settled, the key is trusted from then on.
    pictures::setFileClockOffsetForTesting(kAnHourOn);
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 1");
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 0");

    // A clock set back since the read trusts nothing until the file is read on the new clock.
    pictures::setFileClockOffsetForTesting(0);
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 1");

    // Same bytes under a new key (touched) are compared and reused, not decoded.
    pictures::setFileClockOffsetForTesting(kAnHourOn);
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 1");
    waitForLaterStamp(keyOf(path_).changed);
    setModified(path_, keyOf(path_).modified);
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 1");
    EXPECT_EQ(load(path_), "red 30: decoded 0, reused 1, read 0");
}

// A file too large to keep (a small picture followed by a sparse hole)
// keeps its decodes under its key alone: reused while the key is trusted,
// decoded afresh otherwise.
TEST_F(FileKeyLoading, AFileTooLargeToKeepKeepsItsDecodesUnderItsKey) {
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(pictures::kMaxRememberedFileBytes + 1)), 0);
    pictures::setFileClockOffsetForTesting(kAnHourOn);
    EXPECT_EQ(load(path_, card), "red 10: decoded 1, reused 0, read 1");
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 0");
    EXPECT_EQ(load(path_, larger), "red 10: decoded 1, reused 0, read 1");
    EXPECT_EQ(load(path_, card), "red 10: decoded 0, reused 1, read 0");

    pictures::setFileClockOffsetForTesting(0);  // not trusted: no bytes to compare with
    EXPECT_EQ(load(path_, card), "red 10: decoded 1, reused 0, read 1");

    pictures::setFileClockOffsetForTesting(kAnHourOn);
    EXPECT_EQ(load(path_, card), "red 10: decoded 1, reused 0, read 1");
    waitForLaterStamp(keyOf(path_).changed);
    setRedInPlace(path_, 40);
    EXPECT_EQ(load(path_, card), "red 40: decoded 1, reused 0, read 1");
}

// What the key is trusted with, and what not.
TEST(FileKeyTrust, OnlySettledTimesOnALocalFileSystemOnACommonClock) {
    const pictures::FileTime readAt{1'000'000, 500};
    const auto key = [](pictures::FileTime modified, pictures::FileTime changed, bool local) {
        return pictures::FileKey{1, 2, 3, modified, changed, local};
    };
    const pictures::FileTime old{999'990, 0}, justOld{999'998, 499}, recent{999'998, 500}, later{1'000'100, 0};
    const struct {
        const char* name;
        pictures::FileKey key;
        pictures::FileTime now;
        bool vouches;
    } cases[] = {
        {"both times settled", key(old, justOld, true), readAt, true},
        {"changed within two seconds of the read", key(old, recent, true), later, false},
        {"modified within two seconds of the read (set ahead)", key(later, old, true), later, false},
        {"clock set back since the read", key(old, old, true), {999'999, 0}, false},
        {"a file system whose times are not trusted", key(old, old, false), later, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pictures::keyStillVouches(c.key, readAt, c.now), c.vouches) << c.name;
}

}  // namespace
