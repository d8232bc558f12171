// Handles and their registry, format detection, and loading from bytes and
// from files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "pictures/decoders.h"
#include "pictures/picture.h"
#include "support/fixtures.h"

using namespace pictures;
using support::readFixture;

namespace {

using Bytes8 = support::Bytes;

// Each case pairs a file's first bytes with the kind detectPictureFormat must return, or none.
// Fewer than six bytes never match, even a valid "BM" start, and PNG, WebP and HEIF need their
// longer signatures complete.
TEST(FormatDetection, TheFirstBytesDecide) {
    const struct {
        const char* name;
        Bytes8 bytes;
        // std::nullopt means no format may claim these bytes.
        std::optional<PictureKind> want;
    } cases[] = {
        {"BM", {'B', 'M', 0, 0, 0, 0}, PictureKind::Bmp},
        {"JPEG start marker", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, PictureKind::Jpeg},
        {"icon", {0, 0, 1, 0, 1, 0}, PictureKind::Icon},
        // The image count is unsigned: 0x8000 images is still more than 0.
        {"icon, count 0x8000", {0, 0, 1, 0, 0x00, 0x80}, PictureKind::Icon},
        {"icon, count 0", {0, 0, 1, 0, 0, 0}, std::nullopt},
        {"cursor", {0, 0, 2, 0, 3, 0}, PictureKind::Cursor},
        {"type 3", {0, 0, 3, 0, 1, 0}, std::nullopt},
        {"GIF87a", {'G', 'I', 'F', '8', '7', 'a'}, PictureKind::Gif},
        {"GIF89a", {'G', 'I', 'F', '8', '9', 'a'}, PictureKind::Gif},
        {"GIF88a", {'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
        {"GIF89b", {'G', 'I', 'F', '8', '9', 'b'}, std::nullopt},
        {"PCX version 5, 8 bits", {0x0A, 5, 1, 8, 0, 0}, PictureKind::Pcx8},
        {"PCX version 0, 8 bits", {0x0A, 0, 1, 8, 0, 0}, PictureKind::Pcx8},
        {"PCX version 6, 8 bits", {0x0A, 6, 1, 8, 0, 0}, std::nullopt},
        {"PCX not run-length coded", {0x0A, 5, 0, 8, 0, 0}, std::nullopt},
        {"PCX version 3, 1 bit", {0x0A, 3, 1, 1, 0, 0}, PictureKind::Pcx1},
        {"PCX version 5, 1 bit", {0x0A, 5, 1, 1, 0, 0}, std::nullopt},
        {"PCX 4 bits", {0x0A, 5, 1, 4, 0, 0}, std::nullopt},
        {"only 5 bytes", {'B', 'M', 0, 0, 0}, std::nullopt},
        {"nothing", {}, std::nullopt},
        // PNG needs its whole 8-byte signature; WebP and HEIF twelve bytes.
        {"PNG, 6 bytes of its signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, std::nullopt},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PictureKind::Png},
        {"PNG with the DOS-to-Unix damage", {0x89, 'P', 'N', 'G', 0x0A, 0x1A, 0x0A, 0}, std::nullopt},
        {"WebP", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'E', 'B', 'P'}, PictureKind::Webp},
        {"RIFF WAVE", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
        {"WebP cut to 11 bytes", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'E', 'B'}, std::nullopt},
        {"HEIC", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}, PictureKind::Heif},
        {"AVIF", {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}, PictureKind::Heif},
        {"HEIF of any codec", {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1'}, PictureKind::Heif},
        {"MP4 video", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}, std::nullopt},
        // The seven older tests come first: an ftyp box of 256 bytes starts
        // like an icon directory.
        {"ftyp box of 256 bytes", {0, 0, 1, 0, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}, PictureKind::Icon},
    };
    for (const auto& c : cases) {
        // The result is an optional compared whole with want, so a wrong kind and a wrongly found
        // format both fail; the message prints "none" for an empty side.
        const auto have = detectPictureFormat(c.bytes);
        EXPECT_EQ(have, c.want) << c.name << ": have " << (have ? kindName(*have) : "none") << ", want "
                                << (c.want ? kindName(*c.want) : "none");
    }
}

// Two loads of the same bytes must give two separate nonzero handles, and unloading one must leave
// the other untouched.
TEST(PictureRegistry, HandlesNameLivePicturesOnly) {
    const Bytes8 bmp = readFixture("pictures/im-rgb24-7x5.bmp");
    const PictureHandle a = loadPicture(bmp.data(), static_cast<std::int64_t>(bmp.size()));
    const PictureHandle b = loadPicture(bmp.data(), static_cast<std::int64_t>(bmp.size()));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // Handles are not shared by content: identical bytes still get a handle each.
    EXPECT_NE(a, b);
    EXPECT_TRUE(isPictureLoaded(a));
    ASSERT_NE(findPicture(a), nullptr);
    EXPECT_EQ(findPicture(a)->kind, PictureKind::Bmp);
    // The fixture is 7 × 5, so width 7 shows the registry holds the decoded BMP and not some other
    // picture.
    EXPECT_EQ(findPicture(a)->width, 7);

    unloadPicture(a);
    EXPECT_FALSE(isPictureLoaded(a));
    EXPECT_EQ(findPicture(a), nullptr);
    EXPECT_TRUE(isPictureLoaded(b));
    unloadPicture(a);  // a second unload does nothing
    // Handle 0, the value a failed load gives, must be harmless to unload.
    unloadPicture(0);
    EXPECT_TRUE(isPictureLoaded(b));

    // A new picture never takes a handle that is still live.
    const PictureHandle c = loadPicture(bmp.data(), static_cast<std::int64_t>(bmp.size()));
    // c may reuse a's freed handle; the test only demands that it is not 0 and not b, which is
    // still live.
    EXPECT_NE(c, 0);
    EXPECT_NE(c, b);
    EXPECT_TRUE(isPictureLoaded(b));

    // None of these was ever handed out: 0, a negative value, the largest int and a value far past
    // b, assuming fewer than 100000 loads so far.
    for (const PictureHandle never : {0, -1, 0x7FFFFFFF, b + 100000}) EXPECT_FALSE(isPictureLoaded(never)) << never;
    // Both are unloaded so nothing this test made stays live for the tests after it.
    unloadPicture(b);
    unloadPicture(c);
}

TEST(PictureRegistry, LoadingBytesThatAreNoPictureGivesZero) {
    const Bytes8 bmp = readFixture("pictures/im-rgb24-7x5.bmp");
    // A null pointer with a positive size must give 0 without being read.
    EXPECT_EQ(loadPicture(nullptr, 100), 0);
    EXPECT_EQ(loadPicture(bmp.data(), 0), 0);
    // A negative size must be refused like zero.
    EXPECT_EQ(loadPicture(bmp.data(), -1), 0);
    EXPECT_EQ(loadPicture(bmp.data(), 5), 0);   // too short to recognise
    EXPECT_EQ(loadPicture(bmp.data(), 60), 0);  // a BMP cut short
}

// Each test gets its own temporary folder, named from the process id and the test's name so
// concurrent test programs do not meet, and the folder is removed whole afterwards.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("tess-registry-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The ofstream is a temporary, destroyed at the end of the statement, so the file is closed
    // and complete before the returned path is used.
    std::string write(const std::string& name, const Bytes8& bytes) {
        const auto path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path folder_;
};

// Every path that cannot give a picture must give 0 rather than throw: empty, missing, a folder, a
// file too short to recognise, and a pipe.
TEST_F(PictureFiles, WhatCannotBeReadGivesZero) {
    EXPECT_EQ(loadPicture(std::string()), 0);
    EXPECT_EQ(loadPicture((folder_ / "missing.bmp").string()), 0);
    EXPECT_EQ(loadPicture(folder_.string()), 0) << "a folder";
    EXPECT_EQ(loadPicture(write("five.bmp", {'B', 'M', 0, 0, 0})), 0);
    // A pipe with no writer: reading it would block for ever.
    const auto fifo = (folder_ / "pipe.bmp").string();
    // If the pipe cannot be made the test stops here, since the next check would prove nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should loadPicture open and read the pipe, this call would never return and the test would
    // hang rather than fail.
    EXPECT_EQ(loadPicture(fifo), 0);
}

// A file is read whole and decoded from memory; it must give what decoding
// the same bytes gives, whatever its name.
TEST_F(PictureFiles, FileAndBytesGiveTheSamePicture) {
    // Each fixture is saved under a name that does not match its contents, so only detection from
    // the bytes gives the right kind.
    const struct {
        const char* fixture;
        const char* savedAs;  // the name never matters
        PictureKind kind;
    } cases[] = {
        {"im-rgb24-127x64.bmp", "photo.bmp", PictureKind::Bmp},  // 24 kB
        {"im-pal8-127x64.bmp", "photo.bmp", PictureKind::Bmp},   // colour table, 9 kB
        {"im-rgb24-7x5.bmp", "photo.jpg", PictureKind::Bmp},     // a BMP under a JPEG name
        {"cjpeg-baseline-160x120.jpg", "photo.gif", PictureKind::Jpeg},
    };
    for (const auto& c : cases) {
        const Bytes8 bytes = readFixture(std::string("pictures/") + c.fixture);
        // write has already closed the file, so the load reads all of it.
        const PictureHandle fromFile = loadPicture(write(c.savedAs, bytes));
        const PictureHandle fromBytes = loadPicture(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        const Picture* file = findPicture(fromFile);
        const Picture* memory = findPicture(fromBytes);
        EXPECT_NE(file, nullptr) << c.fixture;
        EXPECT_NE(memory, nullptr) << c.fixture;
        // EXPECT_NE does not stop the test, so the pictures are only dereferenced when both loads
        // succeeded.
        if (file != nullptr && memory != nullptr) {
            EXPECT_EQ(file->kind, c.kind) << c.fixture;
            EXPECT_EQ(file->width, memory->width) << c.fixture;
            EXPECT_EQ(file->height, memory->height) << c.fixture;
            // The pixel buffers are compared whole: the file path and the memory path must give
            // identical bytes, not only the same size.
            EXPECT_EQ(file->pixels, memory->pixels) << c.fixture;
        }
        // Both are unloaded even after a failed load, since unloading 0 does nothing.
        unloadPicture(fromFile);
        unloadPicture(fromBytes);
    }
}

// A file far beyond any picture's size is refused before it is read (a
// sparse file: no disk used).
TEST_F(PictureFiles, HugeFileIsRefusedUnread) {
    // Six bytes of a GIF signature, so the file is recognised as a picture and only its size can
    // refuse it.
    const auto path = write("huge.gif", {'G', 'I', 'F', '8', '9', 'a'});
    // 8LL << 30 is 8 GiB; truncate extends the file with zeros the filesystem need not store.
    ASSERT_EQ(::truncate(path.c_str(), 8LL << 30), 0);
    // decodePictureFile is used instead of loadPicture because it gives the failure's kind, where
    // loadPicture only gives 0.
    const auto result = decodePictureFile(path);
    ASSERT_TRUE(std::holds_alternative<Failure>(result));
    // TooLarge, not Truncated or Malformed, shows the size was refused before the contents were
    // read.
    EXPECT_EQ(std::get<Failure>(result).kind, FailureKind::TooLarge);
}

}  // namespace
