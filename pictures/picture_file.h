// A picture file opened for reading: the first step of the one file-loading
// path (picture.cpp), which reads it whole unless its key shows that the bytes
// it read last time still stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pictures {

enum class FileStatus : std::uint8_t { Ok, CannotOpen, NotRegular };

// A moment on the system's real-time clock, as the kernel stamps file times:
// whole seconds since 1970 and nanoseconds (0 to 999 999 999), ordered.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

// What fstat says of an opened file that changes whenever its content does:
// the same device, inode and size and the same modification and
// status-change times mean the same content, with the two exceptions that
// keyStillVouches (below) rules out. A file renamed over the path is another
// inode; a write sets both times to the moment of the write; setting the
// modification time back (touch -d) sets the status-change time to now, and
// no one but the clock's owner can set that back.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FileTime modified;  // st_mtim
    FileTime changed;   // st_ctim
    // The file lives on a local file system known to stamp both times from
    // this machine's clock and to keep the status-change time as its own
    // (ext2/3/4, XFS, Btrfs, F2FS, tmpfs, overlayfs). Others are not trusted:
    // FAT stores no status-change time, so a restored modification time can
    // bring the whole key back, and FUSE or network file systems report what
    // a program or another machine's clock says.
    bool localTimes = false;
    friend bool operator==(const FileKey&, const FileKey&) = default;
};

// The clock the kernel stamps file times with (CLOCK_REALTIME_COARSE), moved
// by the offset a test sets to make a file look older than it is.
FileTime fileClockNow() noexcept;
void setFileClockOffsetForTesting(std::int64_t seconds) noexcept;

// Whether `key`, taken by fstat right after `readAt` (a fileClockNow() read
// before the file was opened), still stands for the bytes read then, if a
// later fstat gives the same key at `now`. See picture_file.cpp for why.
bool keyStillVouches(const FileKey& key, FileTime readAt, FileTime now) noexcept;

// A regular file opened read-only; other readers are not disturbed. Folders,
// devices and pipes are refused (NotRegular): none of them can hold a
// picture, and reading a pipe or a device could block or never end. The file
// is opened without blocking, so even opening a pipe with no writer returns
// at once, and checked before anything is read.
class PictureFile {
public:
    static std::optional<PictureFile> open(const std::string& path, FileStatus& status) noexcept;

    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    // Copies up to out.size() bytes and returns how many came. Fewer than
    // asked means the file ended (it may have shrunk since it was opened) or
    // could not be read further.
    std::size_t read(std::span<std::uint8_t> out) noexcept;
    // The size as the file stood when it was opened.
    std::uint64_t size() const noexcept { return key_.size; }
    // The key as the file stood when it was opened, from the opened file
    // itself: the bytes read after it are of the same file, whatever is
    // renamed over the path meanwhile.
    const FileKey& key() const noexcept { return key_; }

private:
    PictureFile(int descriptor, const FileKey& key) noexcept : descriptor_(descriptor), key_(key) {}

    int descriptor_ = -1;
    FileKey key_;
};

}  // namespace pictures
