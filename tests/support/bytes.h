// Little-endian byte helpers for building and reading file images in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace support {

using Bytes = std::vector<std::uint8_t>;

inline void appendLe16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void appendLe32(Bytes& out, std::uint32_t value) {
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, value >> 16);
}
inline void setLe16(Bytes& out, std::size_t at, std::uint32_t value) {
    out.at(at) = static_cast<std::uint8_t>(value);
    out.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}
// Not inlined: GCC 12 otherwise misreads the vector's size and warns of an overflow.
[[gnu::noinline]] inline void setLe32(Bytes& out, std::size_t at, std::uint32_t value) {
    setLe16(out, at, value & 0xFFFF);
    setLe16(out, at + 2, value >> 16);
}
inline std::uint32_t readLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}
inline std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return readLe16(bytes, at) | readLe16(bytes, at + 2) << 16;
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline Bytes operator+(Bytes a, const Bytes& b) {
    append(a, b);
    return a;
}
// The first `length` bytes: a file cut short.
inline Bytes prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace support
