// GIF image data built code by code: the codes packed least significant bit
// first at the width a decoder is using at each point, in sub-blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace support {

// The sub-blocks and their 0 terminator, without the minimum code size byte.
// Packing stops after the end code.
inline Bytes packLzw(unsigned minimum, const std::vector<unsigned>& codes, std::size_t blockSize = 255) {
    const unsigned clear = 1u << minimum, end = clear + 1;
    unsigned width = minimum + 1, next = clear + 2;
    bool afterClear = true;
    Bytes packed;
    std::uint32_t held = 0;
    unsigned heldBits = 0;
    for (const unsigned code : codes) {
        held |= code << heldBits;
        heldBits += width;
        while (heldBits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(held));
            held >>= 8;
            heldBits -= 8;
        }
        if (code == end) break;
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            afterClear = true;
            continue;
        }
        // The first code after a clear defines no entry.
        if (!afterClear && next < 4096 && ++next == (1u << width) && width < 12) ++width;
        afterClear = false;
    }
    if (heldBits > 0) packed.push_back(static_cast<std::uint8_t>(held));
    Bytes blocks;
    for (std::size_t at = 0; at < packed.size(); at += blockSize) {
        const std::size_t size = std::min(blockSize, packed.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(size));
        blocks.insert(blocks.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                      packed.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    blocks.push_back(0);
    return blocks;
}

// Every pixel as a literal code: clear, the indices, end.
inline std::vector<unsigned> literalCodes(unsigned minimum, const Bytes& indices) {
    std::vector<unsigned> codes{1u << minimum};
    codes.insert(codes.end(), indices.begin(), indices.end());
    codes.push_back((1u << minimum) + 1);
    return codes;
}

}  // namespace support
