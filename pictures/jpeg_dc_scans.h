// A progressive JPEG cut down to what a decode at 1/8 scale uses.
//
// At 1/8 scale the JPEG library turns each 8 × 8 block of a full-resolution
// component into one pixel from the block's DC coefficient alone, yet a
// progressive file still has all its scans read, and the AC scans are most
// of the file. (A subsampled component, the colour of a 4:2:0 file, is
// decoded at twice that size from some of its AC coefficients too, which
// saves upsampling it; its AC scans stay.) The stream made here keeps every
// byte up to the first scan (tables, frame header, APPn segments with the
// EXIF orientation), every DC scan (first and refinement, Ss = Se = 0) with
// its entropy-coded data, restart markers included, the AC scans of the
// components not named as cut, and every marker segment between scans (DHT
// and DRI may serve a later scan), up to the end marker; the AC scans
// (Ss > 0) of the cut components are left out.
//
// The AC scans left out cannot change those components at 1/8, but they
// could make the whole file fail, and they decide whether the library smooths
// the blocks. So the cut stream is made only when the file is exactly of the
// expected shape, and anything else asks for the whole file: a baseline or
// arithmetic-coded frame, a marker the walk does not know, a length or an
// entropy-coded segment past the end, a scan naming a component twice or one
// the frame lacks, an AC scan the library would refuse (its parameters, its
// Huffman table missing or not a prefix code), an AC scan of a component
// before that component's first DC scan, more scans than `maxScans` (the
// decoder's own limit, which stops the whole file), or an AC coefficient
// left incomplete at the end (Al > 0 or never sent: the library would then
// smooth the whole file's blocks, which the cut stream decoded without
// smoothing would not match), or no AC scan to cut.
//
// Hostile input: every read is checked against the data, the work is one
// pass over the bytes (at most 63 coefficients per scan on top), and the
// result is one allocation no larger than the input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// The progressive JPEG `data` without the AC scans of the components whose
// bit is set in `cutComponents` (bit 0: the frame's first component), or an
// empty vector when `data` is not of the expected shape (decode the whole
// file then). Decoded at 1/8 scale with block smoothing off, it gives the
// pixels of the whole file decoded at 1/8 when the cut components are those
// the library decodes at one pixel a block.
std::vector<std::uint8_t> jpegDcScans(std::span<const std::uint8_t> data, std::uint32_t cutComponents, int maxScans);

}  // namespace pictures
