// The marker walk behind jpegDcScans (jpeg_dc_scans.h). Markers and
// segments are those of ITU-T T.81 (B.1.1.3, B.2.2 to B.2.4); what would make
// the JPEG library (libjpeg-turbo) refuse an AC scan is checked as the
// library checks it when the scan starts.
#include "jpeg_dc_scans.h"

#include <array>
#include <cstring>

#include "byte_cursor.h"

namespace pictures {
namespace {

// Markers (T.81 table B.1).
constexpr std::uint8_t kSof2 = 0xC2;  // progressive, Huffman coding
constexpr std::uint8_t kDht = 0xC4;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr std::uint8_t kRst7 = 0xD7;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kDnl = 0xDC;
constexpr std::uint8_t kDri = 0xDD;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp15 = 0xEF;
constexpr std::uint8_t kCom = 0xFE;

bool isFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}
// Segments kept as they are wherever they stand.
bool isKeptSegment(std::uint8_t marker) {
    return marker == kDht || marker == kDqt || marker == kDnl || marker == kDri || marker == kCom ||
           (marker >= kApp0 && marker <= kApp15);
}

// The most components the decoder accepts (CMYK); more is not the expected shape.
constexpr std::size_t kMaxComponents = 4;
constexpr std::size_t kHuffmanSlots = 4;
constexpr std::size_t kCoefficients = 64;  // in zigzag order; 0 is DC

enum class Table : std::uint8_t { Undefined, Usable, Broken };

struct Walk {
    std::array<std::uint8_t, kMaxComponents> ids{};
    std::size_t components = 0;  // 0 until the frame header
    std::array<Table, kHuffmanSlots> acTables{};
    std::array<bool, kMaxComponents> dcStarted{};
    // The point transform Al of the last scan of each coefficient, -1 before any.
    std::array<std::array<std::int8_t, kCoefficients>, kMaxComponents> lastAl{};
    int scans = 0;
    bool sawDcScan = false;
    bool cutAcScan = false;
};

// Whether the code lengths give codes the library takes: assigned in order,
// the codes of each length must leave the all-ones code of that length free
// (T.81 C.2; the library refuses a table that does not).
bool isPrefixCode(const std::array<std::uint8_t, 16>& counts) {
    std::size_t longest = 0;
    for (std::size_t length = 1; length <= 16; ++length)
        if (counts[length - 1] != 0) longest = length;
    std::uint32_t code = 0;
    for (std::size_t length = 1; length <= longest; ++length) {
        code += counts[length - 1];
        if (code >= (std::uint32_t{1} << length)) return false;
        code <<= 1;
    }
    return true;
}

// DHT (B.2.4.2): one or more tables. Only AC tables are looked at: DC tables
// serve the DC scans, which the library reads in the cut stream as well.
bool readHuffmanTables(std::span<const std::uint8_t> payload, Walk& walk) {
    ByteCursor cursor(payload);
    while (!cursor.atEnd()) {
        std::uint8_t classAndSlot = 0;
        std::span<const std::uint8_t> countBytes;
        if (!cursor.readU8(classAndSlot) || !cursor.take(16, countBytes)) return false;
        const unsigned tableClass = classAndSlot >> 4, slot = classAndSlot & 15u;
        if (tableClass > 1 || slot >= kHuffmanSlots) return false;
        std::array<std::uint8_t, 16> counts{};
        std::size_t symbols = 0;
        for (std::size_t i = 0; i < 16; ++i) symbols += counts[i] = countBytes[i];
        if (symbols > 256 || !cursor.skip(symbols)) return false;
        if (tableClass == 1) walk.acTables[slot] = isPrefixCode(counts) ? Table::Usable : Table::Broken;
    }
    return true;
}

// SOF2 (B.2.2): the component identifiers.
bool readFrameHeader(std::span<const std::uint8_t> payload, Walk& walk) {
    ByteCursor cursor(payload);
    std::uint8_t components = 0;
    if (!cursor.skip(5) || !cursor.readU8(components)) return false;
    if (components == 0 || components > kMaxComponents || cursor.remaining() != 3u * components) return false;
    for (std::size_t c = 0; c < components; ++c) {
        if (!cursor.readU8(walk.ids[c]) || !cursor.skip(2)) return false;
        walk.lastAl[c].fill(-1);
    }
    walk.components = components;
    return true;
}

struct ScanHeader {
    std::array<std::size_t, kMaxComponents> components{};  // indices into the frame's
    std::array<std::uint8_t, kMaxComponents> acSlots{};
    std::size_t count = 0;
    unsigned ss = 0, se = 0, ah = 0, al = 0;
};

// SOS (B.2.3): each component once and known to the frame.
bool readScanHeader(std::span<const std::uint8_t> payload, const Walk& walk, ScanHeader& scan) {
    ByteCursor cursor(payload);
    std::uint8_t count = 0;
    if (!cursor.readU8(count) || count == 0 || count > walk.components || payload.size() != 4u + 2u * count)
        return false;
    std::array<bool, kMaxComponents> named{};
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t id = 0, tables = 0;
        cursor.readU8(id);
        cursor.readU8(tables);
        std::size_t c = 0;
        while (c < walk.components && walk.ids[c] != id) ++c;
        if (c == walk.components || named[c]) return false;
        named[c] = true;
        scan.components[i] = c;
        scan.acSlots[i] = tables & 15u;
    }
    scan.count = count;
    std::uint8_t ss = 0, se = 0, approximation = 0;
    cursor.readU8(ss);
    cursor.readU8(se);
    cursor.readU8(approximation);
    scan.ss = ss;
    scan.se = se;
    scan.ah = approximation >> 4u;
    scan.al = approximation & 15u;
    return true;
}

// An AC scan the library starts without refusing it (G.1.1.1.1 for the
// parameters), whether cut or kept, and whose coefficients the walk then
// counts as sent.
bool takeAcScan(const ScanHeader& scan, Walk& walk) {
    if (scan.count != 1 || scan.se >= kCoefficients || scan.ss > scan.se || scan.al > 13) return false;
    if (scan.ah != 0 && scan.al + 1 != scan.ah) return false;
    const std::size_t c = scan.components[0];
    const std::uint8_t slot = scan.acSlots[0];
    if (!walk.dcStarted[c] || slot >= kHuffmanSlots || walk.acTables[slot] != Table::Usable) return false;
    for (std::size_t k = scan.ss; k <= scan.se; ++k) walk.lastAl[c][k] = static_cast<std::int8_t>(scan.al);
    return true;
}

// Where the entropy-coded segment starting at `from` ends: the first 0xFF of
// the marker that follows it, that is the first 0xFF (after any fill 0xFF
// bytes) followed by neither 0 (a stuffed 0xFF) nor a restart marker; 0 when
// the data end first.
std::size_t entropyCodedEnd(std::span<const std::uint8_t> data, std::size_t from) {
    std::size_t at = from;
    while (at < data.size()) {
        const void* found = std::memchr(data.data() + at, 0xFF, data.size() - at);
        if (found == nullptr) return 0;
        const auto ff = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data.data());
        std::size_t next = ff + 1;
        while (next < data.size() && data[next] == 0xFF) ++next;
        if (next == data.size()) return 0;
        if (data[next] != 0 && (data[next] < kRst0 || data[next] > kRst7)) return ff;
        at = next + 1;
    }
    return 0;
}

}  // namespace

std::vector<std::uint8_t> jpegDcScans(std::span<const std::uint8_t> data, std::uint32_t cutComponents, int maxScans) {
    if (data.size() < 2 || data[0] != 0xFF || data[1] != kSoi) return {};
    Walk walk;
    // The cut stream is data with the AC scans' ranges taken out: the bytes
    // from `keptFrom` on are still to be copied when the next range or the end
    // marker comes.
    std::vector<std::uint8_t> out;
    std::size_t keptFrom = 0;
    ByteCursor cursor(data, 2);
    for (;;) {
        const std::size_t markerAt = cursor.position();
        std::uint8_t marker = 0;
        if (!cursor.readU8(marker) || marker != 0xFF) return {};
        while (marker == 0xFF)  // fill bytes before the marker
            if (!cursor.readU8(marker)) return {};
        if (marker == kEoi) {
            if (!walk.sawDcScan || !walk.cutAcScan) return {};
            for (std::size_t c = 0; c < walk.components; ++c)
                for (std::size_t k = 1; k < kCoefficients; ++k)
                    if (walk.lastAl[c][k] != 0) return {};
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(keptFrom),
                       data.begin() + static_cast<std::ptrdiff_t>(cursor.position()));
            return out;
        }
        std::uint16_t length = 0;
        std::span<const std::uint8_t> payload;
        if (!cursor.readBe16(length) || length < 2 || !cursor.take(length - 2u, payload)) return {};
        if (isFrameHeader(marker)) {
            if (marker != kSof2 || walk.components != 0 || !readFrameHeader(payload, walk)) return {};
        } else if (marker == kDht) {
            if (!readHuffmanTables(payload, walk)) return {};
        } else if (marker == kSos) {
            ScanHeader scan;
            if (walk.components == 0 || ++walk.scans > maxScans || !readScanHeader(payload, walk, scan)) return {};
            const std::size_t end = entropyCodedEnd(data, cursor.position());
            if (end == 0) return {};
            if (scan.ss == 0) {  // DC: kept
                if (scan.se != 0) return {};
                for (std::size_t i = 0; i < scan.count; ++i)
                    if (scan.ah == 0) walk.dcStarted[scan.components[i]] = true;
                walk.sawDcScan = true;
            } else {  // AC: left out for the components that need no more than DC
                if (!takeAcScan(scan, walk)) return {};
                if ((cutComponents >> scan.components[0] & 1u) == 0) {
                    cursor.seek(end);
                    continue;
                }
                if (!walk.cutAcScan) out.reserve(data.size());
                walk.cutAcScan = true;
                out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(keptFrom),
                           data.begin() + static_cast<std::ptrdiff_t>(markerAt));
                keptFrom = end;
            }
            cursor.seek(end);
        } else if (!isKeptSegment(marker)) {
            return {};
        }
    }
}

}  // namespace pictures
