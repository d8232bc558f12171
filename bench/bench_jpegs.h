// Photographic-looking JPEG files for the benchmarks, made with libjpeg's own
// compressor so that their entropy coding costs what a camera file costs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bench {

enum class JpegMode { Baseline, Progressive };

// The path of a width × height JPEG of the given mode, written on first use
// into a temporary folder (kept between runs; the content is deterministic).
// `variant` 0 and 1 are the same picture whose files differ by a comment
// segment: different bytes, the same decoding work.
std::string benchJpeg(int width, int height, JpegMode mode, int variant);

// The folder the files live in.
std::string benchFolder();

// Writes a benchmark file whole or not at all, through the project's one
// writer (files/write_file.h); throws std::runtime_error when it cannot.
void writeBenchFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace bench
