// Resource bounds shared by every decoder. Header values are hostile until
// checked against these, before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pictures {

// The most memory the pixels of one picture may claim. A 100-megapixel photo
// at 3 bytes a pixel needs 300 MB and still loads; a header that declares
// more is refused up front instead of attempting a multi-gigabyte allocation.
inline constexpr std::uint64_t kMaxPixelBytes = 400ull * 1024 * 1024;

// The most of a file that is ever read. The largest file a picture within
// kMaxPixelBytes needs is an uncompressed 32-bit BMP: its pixels are stored
// at 4 bytes and kept at 3, so its pixel data reach 4/3 of the budget; 1 MiB
// more covers its headers and colour table many times over. Every other kind
// stores such a picture in less (icons keep 4 bytes a pixel plus a 1-bit
// mask, the rest are compressed), so a larger file is refused unread: no
// picture the tool could show needs it, and reading it would cost memory for
// nothing.
inline constexpr std::uint64_t kMaxFileBytes = kMaxPixelBytes / 3 * 4 + 1024 * 1024;

// Width or height of any picture. Far beyond any real photo, and small enough
// that width × height × 4 cannot overflow 64 bits.
inline constexpr std::int64_t kMaxDimension = 1 << 20;

// width × height × bytesPerPixel when both sides are in 1..kMaxDimension and
// the product is within kMaxPixelBytes; nothing otherwise.
inline std::optional<std::size_t> checkedPixelBytes(std::int64_t width, std::int64_t height,
                                                    std::int64_t bytesPerPixel) noexcept {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return std::nullopt;
    const auto total = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                       static_cast<std::uint64_t>(bytesPerPixel);
    if (total > kMaxPixelBytes) return std::nullopt;
    return static_cast<std::size_t>(total);
}

}  // namespace pictures
