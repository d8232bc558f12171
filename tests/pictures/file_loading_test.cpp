// The one file-loading path behind loadPicture(path) and decodePictureFile:
// what it refuses before reading, and that a load without a hint takes the
// same path (last-decode reuse included) as the card's hinted one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "pictures/decoders.h"
#include "pictures/limits.h"
#include "pictures/picture.h"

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

// A 1 × 1 24-bit BMP.
std::vector<std::uint8_t> onePixelBmp() {
    std::vector<std::uint8_t> b(58, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 54;    // pixel data offset
    b[14] = 40;    // information header size
    b[18] = 1;     // width
    b[22] = 1;     // height
    b[26] = 1;     // planes
    b[28] = 24;    // bits per pixel
    b[56] = 0xC8;  // red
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

}  // namespace
