// A picture file opened for reading: the first step of the one file-loading
// path (picture.cpp), which reads it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pictures {

enum class FileStatus : std::uint8_t { Ok, CannotOpen, NotRegular };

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
    std::uint64_t size() const noexcept { return size_; }

private:
    PictureFile(int descriptor, std::uint64_t size) noexcept : descriptor_(descriptor), size_(size) {}

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace pictures
