#include "picture_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace pictures {
namespace {

FileTime fileTime(const struct timespec& time) noexcept {
    return FileTime{static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

// See FileKey::localTimes.
bool hasLocalTimes(int descriptor) noexcept {
    struct statfs info {};
    if (::fstatfs(descriptor, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

std::atomic<std::int64_t> clockOffsetSeconds{0};

// How long after a file's last stamp its key is trusted; see keyStillVouches.
constexpr std::int64_t kSettleSeconds = 2;

}  // namespace

FileTime fileClockNow() noexcept {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    FileTime time = fileTime(now);
    time.seconds += clockOffsetSeconds.load(std::memory_order_relaxed);
    return time;
}

void setFileClockOffsetForTesting(std::int64_t seconds) noexcept {
    clockOffsetSeconds.store(seconds, std::memory_order_relaxed);
}

// The racy-clean rule of version-control working trees. A key alone cannot
// tell two contents apart when both were written within one tick of the
// file's time stamps: the second write leaves the key as the first left it.
// So the key is trusted only for a file whose two times were already more
// than kSettleSeconds old when its bytes were read; a key that matches with
// a later ("racy") time is not enough, and the loader reads and compares the
// bytes as it would without a key. Once it has read them again at least
// kSettleSeconds after the file's last change, the key is trusted from then
// on.
//
// Why this holds. The kernel stamps a file's times from its coarse real-time
// clock (the time of the last tick) or, on recent kernels, from a finer
// reading that is never earlier, cut down to the file system's granularity:
// a nanosecond on ext4, XFS, Btrfs, F2FS and tmpfs, a whole second on ext2,
// ext3 and ext4 with small inodes. `readAt` is read from that same coarse
// clock before the file is opened: CLOCK_REALTIME would run up to a tick
// ahead of the stamps, and a monotonic clock cannot be compared with them
// at all. A write that ended before then is in the bytes that were read. A
// write after it is stamped with at least readAt cut down to whole seconds,
// which is later than both times of the key, so the key it leaves differs.
// The two seconds leave room for the one-second file systems (and would
// for FAT's two-second times, though FAT is not trusted for another reason:
// FileKey::localTimes) and make the granularity, which a program cannot ask
// for, not matter. The cost: a photo is read and compared at every redraw
// until two seconds after it last changed, and once more after that.
//
// Clock jumps. The stamps come from the same clock, so a jump forward moves
// later stamps forward too and changes nothing. A jump back could stamp a
// later write with the old times themselves (on a one-second file system),
// so when `now` is earlier than readAt nothing is trusted: that load reads
// and compares, and its own read restarts the rule on the new clock. Only a
// jump back and forward again between two loads would go unnoticed.
//
// What no key can show, here as in every tool that trusts these times: a
// write is stamped when it begins, and a write through a shared memory map
// when it first touches a clean page, so bytes that land more than two
// seconds after their stamp without changing the size are not seen until the
// key changes again. Picture editors write whole files.
bool keyStillVouches(const FileKey& key, FileTime readAt, FileTime now) noexcept {
    if (!key.localTimes || now < readAt) return false;
    const FileTime settled{readAt.seconds - kSettleSeconds, readAt.nanoseconds};
    return key.modified < settled && key.changed < settled;
}

std::optional<PictureFile> PictureFile::open(const std::string& path, FileStatus& status) noexcept {
    status = FileStatus::CannotOpen;
    if (path.empty()) return std::nullopt;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(descriptor);
        status = FileStatus::NotRegular;
        return std::nullopt;
    }
    status = FileStatus::Ok;
    const FileKey key{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::uint64_t>(info.st_size),
                      fileTime(info.st_mtim),
                      fileTime(info.st_ctim),
                      hasLocalTimes(descriptor)};
    return PictureFile(descriptor, key);
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), key_(other.key_) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        key_ = other.key_;
    }
    return *this;
}

PictureFile::~PictureFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t PictureFile::read(std::span<std::uint8_t> out) noexcept {
    std::size_t total = 0;
    while (total < out.size() && descriptor_ >= 0) {
        const ssize_t got = ::read(descriptor_, out.data() + total, out.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or a read error: either way no more data
        total += static_cast<std::size_t>(got);
    }
    return total;
}

}  // namespace pictures
