#include "picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pictures {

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
    return PictureFile(descriptor, static_cast<std::uint64_t>(info.st_size));
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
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
