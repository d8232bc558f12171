// Hostile pictures: files built to break decoders. Each row loads or fails as
// the loader promises, and does so quickly and within the pixel budget. The
// whole binary counts what operator new hands out, so a row that allocates
// more than the budget (or anything large for a file it should refuse up
// front) is caught even when the allocation happens to succeed; the same
// counter injects allocation failures to show that running out of memory
// anywhere in a load gives 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pictures/decoders.h"
#include "pictures/picture.h"
#include "support/allocation_probe.h"
#include "support/bytes.h"
#include "support/fixtures.h"
#include "support/lzw.h"
#include "support/picture_builders.h"

namespace {

using namespace support;  // the builders and byte helpers

using pictures::Picture;
using pictures::PictureHandle;
using pictures::PictureKind;
using Data = support::Bytes;

// The most the pixels of one picture may claim, as the loader promises it:
// written out here, not read from the code under test.
constexpr std::uint64_t kPixelBudget = 400ull * 1024 * 1024;
// A row must finish well inside this even in the sanitizer build.
constexpr auto kRowTimeLimit = std::chrono::milliseconds(1000);
// What a load may allocate beyond the picture itself: buffers, tables.
constexpr std::size_t kWorkingSlack = 4u << 20;
// What a refused giant may allocate: it must be refused before its pixels.
constexpr std::size_t kRefusedGiantLimit = 1u << 20;

// JPEG: a 16 × 16 colour baseline file, patched where a row needs it.
Data jpegFixture() {
    std::ifstream in(TESS_TEST_DATA "/pictures/hostile/colour-16x16.jpg", std::ios::binary);
    return Data(std::istreambuf_iterator<char>(in), {});
}

// PNG, WebP, HEIF: small files from their own writers (tests/data/pictures/),
// patched where a row needs it.
Data fixture(const std::string& relative) { return readFixture("pictures/" + relative); }
Data pngFixture() { return fixture("png/pillow-rgb.png"); }
Data webpFixture() { return fixture("webp/cwebp-lossy.webp"); }
Data heifFixture() { return fixture("heif/heifenc-160x120.heic"); }

// The animated WebP fixture with its second frame repeated to `frames` frames.
Data webpAnimation(int frames) { return webpWithFrames(fixture("webp/pillow-animated.webp"), frames); }

// HEIF with its image spatial extents (ispe) declaring another size.
Data heifWithExtents(std::uint32_t width, std::uint32_t height) {
    Data d = heifFixture();
    const char tag[] = "ispe";
    const auto at = static_cast<std::size_t>(std::search(d.begin(), d.end(), tag, tag + 4) - d.begin());
    setBe32(d, at + 8, width);
    setBe32(d, at + 12, height);
    return d;
}

// JPEG with an EXIF APP1 segment carrying `tiff` put in after its start marker.
Data jpegWithExif(const Data& tiff) {
    const Data plain = jpegFixture();
    Data d = prefix(plain, 2);
    const std::size_t length = tiff.size() + 8;
    append(d, {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E', 'x', 'i',
               'f', 0, 0});
    append(d, tiff);
    d.insert(d.end(), plain.begin() + 2, plain.end());
    return d;
}

// Little-endian TIFF: header with IFD0 at `ifd`, whose `count` entries follow
// as given, then the offset of the next IFD.
Data tiffWith(std::uint32_t ifd, std::uint16_t count, const Data& entries, std::uint32_t next) {
    Data d{'I', 'I', 42, 0};
    appendLe32(d, ifd);
    appendLe16(d, count);
    append(d, entries);
    appendLe32(d, next);
    return d;
}
Data orientationEntry(std::uint16_t type, std::uint32_t count, std::uint32_t valueOrOffset) {
    Data e;
    appendLe16(e, 0x0112);
    appendLe16(e, type);
    appendLe32(e, count);
    appendLe32(e, valueOrOffset);
    return e;
}

// Offsets of the markers before the scan data: (marker, offset of its 0xFF).
std::vector<std::pair<std::uint8_t, std::size_t>> jpegMarkers(const Data& d) {
    std::vector<std::pair<std::uint8_t, std::size_t>> found;
    std::size_t i = 2;
    while (i + 3 < d.size() && d[i] == 0xFF) {
        found.emplace_back(d[i + 1], i);
        if (d[i + 1] == 0xDA) break;
        i += 2 + static_cast<std::size_t>(d[i + 2] << 8 | d[i + 3]);
    }
    return found;
}

std::size_t jpegMarkerAt(const Data& d, std::uint8_t marker) {
    for (auto [m, at] : jpegMarkers(d))
        if (m == marker) return at;
    ADD_FAILURE() << "marker missing from the fixture";
    return 0;
}

Data jpegWithSize(std::uint16_t width, std::uint16_t height) {
    Data d = jpegFixture();
    const std::size_t sof = jpegMarkerAt(d, 0xC0);
    d.at(sof + 5) = static_cast<std::uint8_t>(height >> 8);
    d.at(sof + 6) = static_cast<std::uint8_t>(height);
    d.at(sof + 7) = static_cast<std::uint8_t>(width >> 8);
    d.at(sof + 8) = static_cast<std::uint8_t>(width);
    return d;
}

// A progressive JPEG of the given size (4:2:0) whose DC scan and `scans` AC
// scans of the brightness carry no data at all: each scan costs a few bytes
// of header and a pass over every block of the picture.
Data progressiveJpegOfEmptyScans(std::uint16_t width, std::uint16_t height, int scans) {
    Data d{0xFF, 0xD8};
    auto segment = [&](std::uint8_t marker, const Data& payload) {
        append(d, {0xFF, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                   static_cast<std::uint8_t>(payload.size() + 2)});
        append(d, payload);
    };
    Data quantisation{0};
    quantisation.resize(65, 1);
    segment(0xDB, quantisation);
    segment(0xC2, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                   static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 3, 1, 0x22, 0, 2, 0x11, 0,
                   3, 0x11, 0});
    Data oneSymbol(16, 0);
    oneSymbol[0] = 1;  // one code of length 1
    oneSymbol.push_back(0);
    Data dcTable{0x00}, acTable{0x10};
    append(dcTable, oneSymbol);
    append(acTable, oneSymbol);
    segment(0xC4, dcTable);
    segment(0xC4, acTable);
    segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    for (int i = 0; i < scans; ++i) segment(0xDA, {1, 1, 0, 1, 63, 0});
    append(d, {0xFF, 0xD9});
    return d;
}

// ---- The table -----------------------------------------------------------------
enum class Outcome { Loads, Fails, Either };  // Either: the format leaves it open

struct Row {
    Row(std::string name_, Outcome outcome_, Data data_, std::function<void(const Picture&)> check_ = {},
        std::size_t peakLimit_ = kPixelBudget + kWorkingSlack)
        : name(std::move(name_)), outcome(outcome_), data(std::move(data_)), check(std::move(check_)),
          peakLimit(peakLimit_) {}

    std::string name;
    Outcome outcome;
    Data data;
    std::function<void(const Picture&)> check;  // for rows that load
    std::size_t peakLimit;
    pictures::DrawSizeHint hint{};  // how the picture is loaded
};

// Failures name the row, not its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

Row giant(std::string name, Data data) {
    return Row{std::move(name), Outcome::Fails, std::move(data), {}, kRefusedGiantLimit};
}

auto sized(PictureKind kind, int width, int height) {
    return [=](const Picture& p) {
        EXPECT_EQ(p.kind, kind);
        EXPECT_EQ(p.width, width);
        EXPECT_EQ(p.height, height);
    };
}

// A progressive JPEG loaded to be drawn at 1/8, where the decoder walks its
// markers to read only the DC scans: the row loads or fails exactly as the
// whole file decoded at 1/8 does.
Row atEighthAsTheWholeFile(std::string name, Data data) {
    constexpr pictures::DrawSizeHint kEighth{1, 1};
    const auto whole = pictures::decodeJpegWholeFile(data, kEighth);
    const auto* want = std::get_if<Picture>(&whole);
    Row row{std::move(name), want != nullptr ? Outcome::Loads : Outcome::Fails, std::move(data)};
    if (want != nullptr)
        row.check = [want = *want](const Picture& p) {
            EXPECT_TRUE(samePixels({p.width, p.height, p.pixels}, {want.width, want.height, want.pixels}));
        };
    row.hint = kEighth;
    return row;
}

// The progressive fixture with `bytes` written over it at `at`.
Data progressivePatched(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Data d = fixture("progressive/cjpeg-scans.jpg");
    std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
    return d;
}
std::vector<JpegSegment> progressiveScans() {
    const Data d = fixture("progressive/cjpeg-scans.jpg");
    std::vector<JpegSegment> scans;
    for (const JpegSegment& s : jpegSegments(d))
        if (s.marker == 0xDA) scans.push_back(s);
    return scans;
}

std::vector<Row> hostileRows() {
    constexpr std::int32_t kMinInt = INT32_MIN;
    std::vector<Row> rows;
    auto add = [&](Row row) { rows.push_back(std::move(row)); };

    // Header sizes whose products overflow 32 bits.
    add({"bmp_width_times_height_times_3_wraps_32_bits", Outcome::Fails,
         Bmp{.width = 0x10000, .height = 0x10000, .pixelBytes = 300}.build()});
    add({"bmp_row_bytes_wrap_32_bits", Outcome::Fails,
         Bmp{.width = 0x55555556, .height = 1, .pixelBytes = 300}.build()});
    add({"bmp_1bit_width_int32_max", Outcome::Fails,
         Bmp{.width = INT32_MAX, .height = 1, .bits = 1, .pixelBytes = 64}.build()});
    add({"bmp_colour_table_bytes_wrap_to_0", Outcome::Fails,
         Bmp{.bits = 8, .coloursUsed = 0x40000000, .tableEntries = 0, .offset = 54}.build()});
    add({"bmp_colours_used_uint32_max", Outcome::Fails,
         Bmp{.bits = 8, .coloursUsed = 0xFFFFFFFF, .tableEntries = 2, .offset = 62}.build()});
    add({"bmp_pixel_offset_uint32_max", Outcome::Fails, Bmp{.offset = 0xFFFFFFFF}.build()});
    add({"icon_offset_plus_byte_count_wraps_32_bits", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build(), .offset = 0xFFFFFFF0u, .byteCount = 0x20}})});
    add({"icon_byte_count_uint32_max", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build(), .byteCount = 0xFFFFFFFFu}})});
    add({"icon_bitmap_width_int32_max", Outcome::Fails,
         icon(IconImage{.width = INT32_MAX, .headerHeight = 2, .colourBytes = 64, .maskBytes = 0})});

    // Negative and minimum-integer heights (and widths).
    add({"bmp_negative_height_is_top_down", Outcome::Loads,
         Bmp{.width = 1, .height = -2, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}}.build(), [](const Picture& p) {
             EXPECT_EQ(p.height, 2);
             EXPECT_EQ(p.pixels, (Data{3, 2, 1, 6, 5, 4}));  // first stored row on top
         }});
    add({"bmp_negative_width_loads_at_its_size", Outcome::Loads, Bmp{.width = -3, .height = 2}.build(),
         sized(PictureKind::Bmp, 3, 2)});
    add({"bmp_height_int32_min", Outcome::Fails, Bmp{.width = 1, .height = kMinInt, .pixelBytes = 64}.build()});
    add({"bmp_width_int32_min", Outcome::Fails, Bmp{.width = kMinInt, .height = 1, .pixelBytes = 64}.build()});
    add({"icon_header_height_int32_min", Outcome::Fails,
         icon(IconImage{.headerHeight = kMinInt, .colourBytes = 64, .maskBytes = 16})});
    add({"icon_header_height_negative", Outcome::Fails,
         icon(IconImage{.headerHeight = -8, .colourBytes = 48, .maskBytes = 16})});
    add({"pcx_ymax_below_ymin", Outcome::Fails, Pcx{.ymin = 5, .ymax = 4, .body = pattern(64)}.build()});
    add({"pcx_xmin_65535_xmax_0", Outcome::Fails, Pcx{.xmin = 0xFFFF, .xmax = 0, .body = pattern(64)}.build()});

    // Colour tables running past their data.
    add({"bmp_table_of_256_cut_after_40", Outcome::Fails, prefix(Bmp{.bits = 8}.build(), 54 + 160)});
    add({"bmp_table_past_pixel_offset", Outcome::Fails, Bmp{.bits = 1, .offset = 54}.build()});
    add({"bmp_table_of_1000_entries_fits_the_file", Outcome::Loads, Bmp{.bits = 8, .coloursUsed = 1000}.build(),
         sized(PictureKind::Bmp, 4, 2)});
    add({"gif_global_table_past_the_end", Outcome::Fails, prefix(Gif{.globalEntries = 256}.build(), 13 + 300)});
    add({"gif_global_table_exactly_to_the_end", Outcome::Fails, prefix(Gif{.globalEntries = 256}.build(), 13 + 768)});
    add({"gif_local_table_past_the_end", Outcome::Fails,
         prefix(Gif{.globalEntries = 0, .localEntries = 256}.build(), 13 + 10 + 100)});
    add({"icon_colour_table_past_the_image", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{.bits = 8}.build(), .byteCount = 40 + 100}})});
    add({"icon_colour_table_over_256", Outcome::Either,
         icon(IconImage{.bits = 8, .coloursUsed = 100000, .tableEntries = 300})});
    add({"pcx8_table_cut_short", Outcome::Fails, prefix(Pcx{}.build(), 128 + 8 + 1 + 300)});

    // Palette indices beyond the table the file gives.
    add({"bmp_8bit_indices_beyond_a_2_entry_table", Outcome::Loads,
         Bmp{.width = 4, .height = 1, .bits = 8, .coloursUsed = 2, .pixels = {0, 1, 2, 255}}.build(),
         [](const Picture& p) {
             ASSERT_EQ(p.pixels.size(), 12u);
             EXPECT_EQ(p.pixels[3], 254);  // entry 1: red 254, green 0x80, blue 1
         }});
    add({"bmp_1bit_index_1_with_a_1_entry_table", Outcome::Loads,
         Bmp{.width = 8, .height = 1, .bits = 1, .coloursUsed = 1, .pixels = {0xAA, 0, 0, 0}}.build(),
         sized(PictureKind::Bmp, 8, 1)});
    add({"gif_indices_beyond_a_4_entry_table", Outcome::Loads,
         Gif{.imageWidth = 2, .imageHeight = 2, .minimumCodeSize = 8, .codes = {256, 0, 200, 255, 3, 257}}.build(),
         [](const Picture& p) {
             EXPECT_EQ(p.pixels, (Data{0, 200, 255, 3}));
             EXPECT_EQ(p.palette[200], pictures::Rgb{});
         }});
    add({"gif_without_any_colour_table", Outcome::Loads, Gif{.globalEntries = 0}.build(),
         sized(PictureKind::Gif, 4, 4)});
    add({"icon_4bit_indices_beyond_a_3_entry_table", Outcome::Loads,
         icon(IconImage{.width = 8, .headerHeight = 16, .bits = 4, .coloursUsed = 3}), sized(PictureKind::Icon, 8, 8)});

    // LZW codes that are not yet defined, and chains that would run long.
    add({"gif_first_code_above_clear_plus_2", Outcome::Fails, Gif{.codes = {4, 7, 5}}.build()});
    add({"gif_code_beyond_the_next_free", Outcome::Fails, Gif{.codes = {4, 1, 7, 5}}.build()});
    add({"gif_code_for_the_entry_being_defined", Outcome::Loads,
         Gif{.imageWidth = 3, .imageHeight = 1, .codes = {4, 1, 6, 5}}.build(), [](const Picture& p) {
             EXPECT_EQ(p.pixels, (Data{1, 1, 1}));
         }});
    add({"gif_end_code_right_after_clear", Outcome::Either, Gif{.codes = {4, 5}}.build()});
    add({"gif_data_end_before_the_end_code", Outcome::Either, Gif{.codes = {4, 1, 2}}.build()});
    add({"gif_minimum_code_size_0", Outcome::Either,
         Gif{.minimumCodeSize = 0, .imageData = Data{2, 0x55, 0x55, 0}}.build()});
    add({"gif_minimum_code_size_12", Outcome::Either,
         Gif{.minimumCodeSize = 12, .imageData = Data{2, 0x00, 0x10, 0}}.build()});
    {
        // Every code names the longest chain the table holds, thousands of
        // pixels each, for a 1 × 1 image: decoding must stop when it is full.
        std::vector<unsigned> codes{4, 0};
        for (unsigned c = 6; c < 4096; ++c) codes.push_back(c);
        codes.insert(codes.end(), 40000, 4095);
        add({"gif_long_chains_for_a_1x1_image", Outcome::Loads,
             Gif{.imageWidth = 1, .imageHeight = 1, .codes = codes}.build(), sized(PictureKind::Gif, 4, 4)});
        add({"gif_long_chains_past_the_full_table", Outcome::Either,
             Gif{.screenWidth = 200, .screenHeight = 200, .imageWidth = 200, .imageHeight = 200, .codes = codes}
                 .build()});
    }
    add({"gif_more_pixels_than_the_image", Outcome::Loads,
         Gif{.imageWidth = 2, .imageHeight = 1, .codes = literalCodes(2, indicesBelow4(5000))}.build(),
         sized(PictureKind::Gif, 4, 4)});

    // Progressive JPEG scans that carry nothing but still cost a pass each.
    add({"jpeg_a_few_empty_scans", Outcome::Loads, progressiveJpegOfEmptyScans(64, 48, 9),
         sized(PictureKind::Jpeg, 64, 48)});
    add({"jpeg_a_hundred_empty_scans", Outcome::Fails, progressiveJpegOfEmptyScans(1000, 1000, 100)});
    // The same drawn at 1/8, where the markers are walked before the library
    // reads the file; and what a walk must not trust.
    const auto scans = progressiveScans();
    add(atEighthAsTheWholeFile("jpeg_eighth_thousands_of_empty_scans", progressiveJpegOfEmptyScans(1000, 1000, 5000)));
    add(atEighthAsTheWholeFile("jpeg_eighth_segment_length_past_the_end",
                               progressivePatched(scans[5].end, {0xFF, 0xFE, 0xFF, 0xFF})));
    add(atEighthAsTheWholeFile("jpeg_eighth_scan_length_past_the_end",
                               progressivePatched(scans[6].at + 2, {0xFF, 0xFF})));
    add(atEighthAsTheWholeFile("jpeg_eighth_refinement_names_a_component_twice",
                               progressivePatched(scans[8].at + 7, {1})));
    add(atEighthAsTheWholeFile("jpeg_eighth_scan_names_an_unknown_component",
                               progressivePatched(scans[3].at + 5, {7})));

    // Runs crossing line ends, and lines that do not fit the width.
    add({"pcx8_runs_cross_every_line_end", Outcome::Either,
         Pcx{.xmax = 5,
             .ymax = 3,
             .bytesPerLine = 6,
             .body =
                 [] {
                     Data b{0xC9, 1, 0xC9, 2, 0xC6, 3};
                     append(b, pcx8Table());
                     return b;
                 }()}
             .build()});
    add({"pcx8_one_run_longer_than_the_image", Outcome::Either,
         Pcx{.body =
                 [] {
                     Data b{0xFF, 9};
                     append(b, pcx8Table());
                     return b;
                 }()}
             .build()});
    add({"pcx8_bytes_per_line_below_the_width", Outcome::Either,
         Pcx{.xmax = 63, .ymax = 3, .bytesPerLine = 2}.build()});
    add({"pcx1_bytes_per_line_0", Outcome::Either,
         Pcx{.version = 3, .bits = 1, .xmax = 15, .ymax = 3, .bytesPerLine = 0, .body = pattern(40)}.build()});
    add({"pcx1_bytes_per_line_65535_data_tiny", Outcome::Either,
         Pcx{.version = 3, .bits = 1, .xmax = 7, .ymax = 0xFFFE, .bytesPerLine = 0xFFFF, .body = Data(200, 0xFF)}
             .build()});
    add({"pcx8_c0_is_a_literal", Outcome::Loads,
         Pcx{.xmax = 1,
             .ymax = 0,
             .bytesPerLine = 2,
             .body =
                 [] {
                     Data b{0xC0, 0xC1, 0xC0};
                     append(b, pcx8Table());
                     return b;
                 }()}
             .build(),
         [](const Picture& p) {
             EXPECT_EQ(p.pixels, (Data{0xC0, 0xC0}));
         }});
    add({"pcx_two_planes_of_1_bit", Outcome::Fails,
         Pcx{.version = 3, .bits = 1, .planes = 2, .body = pattern(64)}.build()});

    // Directory entries pointing outside the file.
    add({"icon_entry_offset_past_the_end", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build(), .offset = 5000}})});
    add({"icon_entry_runs_past_the_end", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build(), .byteCount = 5000}})});
    add({"icon_entry_points_into_the_directory", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build(), .offset = 2}})});
    add({"icon_65535_entries_in_a_short_file", Outcome::Fails,
         iconFile({IconEntry{.image = IconImage{}.build()}}, 1, 0xFFFF)});
    add({"icon_zero_entries", Outcome::Fails, iconFile({IconEntry{.image = IconImage{}.build()}}, 1, 0)});
    add({"icon_chosen_32_pixel_entry_outside_the_file", Outcome::Fails,
         iconFile(
             {IconEntry{.image = IconImage{}.build()},
              IconEntry{.image = IconImage{}.build(), .widthByte = 32, .colourCount = 16, .offset = 0x7FFFFFFF}})});

    // Zero and odd icon heights.
    add({"icon_header_height_0", Outcome::Fails,
         icon(IconImage{.headerHeight = 0, .colourBytes = 16, .maskBytes = 16})});
    add({"icon_header_height_1", Outcome::Fails,
         icon(IconImage{.headerHeight = 1, .colourBytes = 16, .maskBytes = 16})});
    add({"icon_odd_header_height_drops_the_extra_row", Outcome::Loads, icon(IconImage{.width = 8, .headerHeight = 17}),
         sized(PictureKind::Icon, 8, 8)});
    add({"icon_width_0", Outcome::Fails,
         icon(IconImage{.width = 0, .headerHeight = 8, .colourBytes = 16, .maskBytes = 16})});
    add({"cursor_odd_header_height", Outcome::Loads,
         iconFile({IconEntry{.image = IconImage{.width = 5, .headerHeight = 7}.build()}}, 2),
         sized(PictureKind::Cursor, 5, 3)});

    // Declared sizes of 65535 × 65535 in a few hundred bytes: refused before
    // anything the size of the picture is allocated.
    rows.push_back(giant("giant_bmp_24bit", Bmp{.width = 0xFFFF, .height = 0xFFFF, .pixelBytes = 200}.build()));
    rows.push_back(
        giant("giant_bmp_1bit", Bmp{.width = 0xFFFF, .height = 0xFFFF, .bits = 1, .pixelBytes = 200}.build()));
    rows.push_back(giant("giant_bmp_top_down", Bmp{.width = 0xFFFF, .height = -0xFFFF, .pixelBytes = 200}.build()));
    // 65500 is the most the JPEG library takes; beyond, it refuses by itself.
    rows.push_back(giant("giant_jpeg_65500", jpegWithSize(65500, 65500)));
    rows.push_back(giant("giant_jpeg_65535", jpegWithSize(0xFFFF, 0xFFFF)));
    rows.push_back(giant(
        "giant_gif_image",
        Gif{.screenWidth = 1, .screenHeight = 1, .imageWidth = 0xFFFF, .imageHeight = 0xFFFF, .codes = {4, 1, 2, 3, 5}}
            .build()));
    rows.push_back(giant("giant_gif_screen", Gif{.screenWidth = 0xFFFF, .screenHeight = 0xFFFF}.build()));
    rows.push_back(
        giant("giant_icon",
              icon(IconImage{.width = 0xFFFF, .headerHeight = 2 * 0xFFFF, .colourBytes = 200, .maskBytes = 0})));
    rows.push_back(giant(
        "giant_icon_1bit",
        icon(IconImage{.width = 0xFFFF, .headerHeight = 2 * 0xFFFF, .bits = 1, .colourBytes = 200, .maskBytes = 0})));
    rows.push_back(giant("giant_pcx8",
                         Pcx{.xmax = 0xFFFE, .ymax = 0xFFFE, .bytesPerLine = 0xFFFF, .body = Data(200, 0xFF)}.build()));
    rows.push_back(giant(
        "giant_pcx1",
        Pcx{.version = 3, .bits = 1, .xmax = 0xFFFE, .ymax = 0xFFFE, .bytesPerLine = 0x2000, .body = Data(200, 0xFF)}
            .build()));
    // 20000 × 20000 in 92 bytes: 1.2 GB of pixels refused from the header.
    rows.push_back(giant("giant_png_20000", pngWithSize(pngFixture(), 20000, 20000)));
    rows.push_back(giant("giant_png_2p31", pngWithSize(pngFixture(), 0x7FFFFFFF, 0x7FFFFFFF)));
    // VP8X canvas of 2^24 × 2^24 over a 23 × 17 frame.
    rows.push_back(giant("giant_webp_canvas", [] {
        Data d = fixture("webp/pillow-exif6.webp");
        for (const std::size_t at : {24u, 27u}) d[at] = d[at + 1] = d[at + 2] = 0xFF;
        return d;
    }()));
    rows.push_back(giant("giant_heif_30000", heifWithExtents(30000, 30000)));
    rows.push_back(giant("giant_heif_past_the_library_limit", heifWithExtents(0xFFFFFFFF, 0xFFFFFFFF)));

    // PNG, WebP, HEIF: chunk lengths past the end, bombs, many frames.
    add({"png_chunk_length_past_the_end", Outcome::Fails, [] {
             Data d = pngFixture();
             setBe32(d, 33, 0x7FFFFFF0);
             return d;
         }()});
    add({"png_ihdr_checksum_wrong", Outcome::Fails, [] {
             Data d = pngFixture();
             d[29] ^= 0xFF;
             return d;
         }()});
    // A zTXt chunk of 32 kB that inflates to 32 MB: stopped at the library's cap.
    add({"png_ztxt_bomb", Outcome::Fails, fixture("hostile/ztxt-bomb-32mb.png")});
    add({"webp_chunk_length_past_the_end", Outcome::Fails, [] {
             Data d = webpFixture();
             d[17] = 0x40;
             return d;
         }()});
    add({"webp_riff_length_past_the_end", Outcome::Fails, [] {
             Data d = webpFixture();
             setLe32(d, 4, 0x7FFFFFF0);
             return d;
         }()});
    add({"webp_20000_frames", Outcome::Loads, webpAnimation(20000), sized(PictureKind::Webp, 23, 17)});
    add({"heif_ispe_0_x_0", Outcome::Fails, heifWithExtents(0, 0)});

    // EXIF in a JPEG: hostile offsets and counts all read as upright; the
    // picture loads at its stored size (the fixture is square, so upright
    // or not shows in the pixels only, which the EXIF tests check).
    const auto upright = sized(PictureKind::Jpeg, 16, 16);
    add({"exif_ifd0_offset_outside_the_segment", Outcome::Loads,
         jpegWithExif(tiffWith(0xFFFFFF00u, 1, orientationEntry(3, 1, 6), 0)), upright});
    add({"exif_65535_entries_in_a_short_segment", Outcome::Loads,
         jpegWithExif(tiffWith(8, 0xFFFF, orientationEntry(3, 1, 6), 0)), upright});
    add({"exif_circular_ifd_chain", Outcome::Loads, jpegWithExif(tiffWith(8, 1, orientationEntry(3, 1, 6), 8)),
         upright});
    add({"exif_count_of_millions", Outcome::Loads, jpegWithExif(tiffWith(8, 1, orientationEntry(3, 5'000'000, 6), 0)),
         upright});
    add({"exif_value_offset_outside_the_segment", Outcome::Loads,
         jpegWithExif(tiffWith(8, 1, orientationEntry(4, 1, 0xFFFFFFF0u), 0)), upright});
    add({"exif_header_only", Outcome::Loads, jpegWithExif({'M', 'M', 0, 42}), upright});
    return rows;
}

// Truncation at every header boundary of one small valid file of each kind.
// Cuts within the header and tables fail; cuts within coded image data are
// decided by each format's rule.
std::vector<Row> truncationRows() {
    std::vector<Row> rows;
    auto cuts = [&](const std::string& kind, const Data& whole, std::initializer_list<std::size_t> failing,
                    std::initializer_list<std::size_t> open = {}) {
        for (auto n : failing)
            rows.push_back({kind + "_cut_at_" + std::to_string(n), Outcome::Fails, prefix(whole, n)});
        for (auto n : open) rows.push_back({kind + "_cut_at_" + std::to_string(n), Outcome::Either, prefix(whole, n)});
    };
    // 8-bit BMP, 4 × 2 pixels: file header fields, information header
    // fields, table, pixel rows (8 bytes padded to 4 each: 4 + 4).
    cuts("bmp", Bmp{.bits = 8}.build(),
         {1, 2, 6, 10, 14, 18, 22, 26, 28, 30, 34, 46, 50, 53, 54, 58, 54 + 1023, 1078, 1080, 1083, 1085});
    // GIF with a 4-entry global table and a 4 × 4 image.
    const Data gif = Gif{}.build();
    cuts("gif", gif, {6, 8, 10, 13, 14, 13 + 11, 13 + 12, 26, 28, 34, 35}, {36, 37, 38});
    // Icon: 6-byte header, one 16-byte entry, then the 4-bit image: bitmap
    // header, 16-entry table, colours, mask. Past the directory the entry's
    // byte count is cut as well, so each cut reaches the image decoder.
    const Data ico = icon(IconImage{.bits = 4});
    cuts("icon", ico, {2, 4, 6, 14, 21, 22});
    for (std::size_t n : std::initializer_list<std::size_t>{40 + 20, 40 + 39, 40, 40 + 63, 40 + 64, 40 + 64 + 15,
                                                            40 + 64 + 16, 40 + 64 + 16 + 15}) {
        Data cut = prefix(ico, 22 + n);
        setLe32(cut, 14, static_cast<std::uint32_t>(n));
        rows.push_back({"icon_image_cut_at_" + std::to_string(n), Outcome::Fails, cut});
    }
    // PCX: the 128-byte header, scan lines, marker, table.
    cuts("pcx8", Pcx{}.build(), {1, 4, 12, 64, 66, 127, 128, 129, 128 + 7, 128 + 8, 128 + 9, 128 + 9 + 767});
    cuts("pcx1", Pcx{.version = 3, .bits = 1, .xmax = 15, .bytesPerLine = 2}.build(), {1, 66, 127, 128},
         {129, 130, 131});
    // JPEG: inside and at the end of every marker segment before the scan
    // fails; a stream cut in its scan data decodes at full size.
    const Data jpeg = jpegFixture();
    for (auto [marker, at] : jpegMarkers(jpeg)) {
        const std::string name = "jpeg_cut_in_marker_" + std::to_string(marker) + "_at_" + std::to_string(at);
        rows.push_back({name, Outcome::Fails, prefix(jpeg, at + 3)});
        if (marker != 0xDA)
            rows.push_back({name + "_end", Outcome::Fails,
                            prefix(jpeg, at + 2 + static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]))});
    }
    const std::size_t scan = jpegMarkerAt(jpeg, 0xDA) + 14;
    rows.push_back(
        {"jpeg_cut_in_scan_data", Outcome::Loads, prefix(jpeg, scan + 40), sized(PictureKind::Jpeg, 16, 16)});
    rows.push_back({"jpeg_cut_before_end_marker", Outcome::Loads, prefix(jpeg, jpeg.size() - 2),
                    sized(PictureKind::Jpeg, 16, 16)});
    // PNG (92 bytes): signature, IHDR, IDAT, IEND. Everything up to the
    // end of the image data is needed.
    const Data png = pngFixture();
    cuts("png", png, {8, 12, 20, 32, 33, 40, 50, 60, 70}, {80, 84});
    // WebP (122 bytes, one VP8 chunk) and an animation cut in its frames.
    const Data webp = webpFixture();
    cuts("webp", webp, {12, 16, 20, 30, 60, 100, 121});
    cuts("webp_animated", webpAnimation(3), {30, 44, 60, 150}, {250, 300});
    // HEIF: in the boxes before the image data, then inside them.
    const Data heif = heifFixture();
    cuts("heif", heif, {12, 24, 100, 300, heif.size() - 1000, heif.size() - 1});
    return rows;
}

struct LoadRun {
    PictureHandle handle = 0;
    std::size_t peak = 0;
    std::chrono::steady_clock::duration took{};
};

LoadRun measuredLoad(const Data& data, const pictures::DrawSizeHint& hint = {}) {
    LoadRun run;
    const std::size_t before = allocationProbe.live;
    allocationProbe.peak = allocationProbe.live;
    const auto start = std::chrono::steady_clock::now();
    run.handle = pictures::loadPicture(data.data(), static_cast<std::int64_t>(data.size()), hint);
    run.took = std::chrono::steady_clock::now() - start;
    run.peak = allocationProbe.peak - before;
    return run;
}

class HostileInput : public testing::TestWithParam<Row> {};

TEST_P(HostileInput, LoadsOrFailsQuicklyWithinTheBudget) {
    const Row& row = GetParam();
    ASSERT_FALSE(row.data.empty());
    const LoadRun run = measuredLoad(row.data, row.hint);
    const Picture* picture = pictures::findPicture(run.handle);

    EXPECT_LT(run.took, kRowTimeLimit);
    EXPECT_LE(run.peak, row.peakLimit);
    if (row.outcome == Outcome::Fails) {
        EXPECT_EQ(run.handle, 0);
    } else if (row.outcome == Outcome::Loads) {
        EXPECT_NE(run.handle, 0);
    }
    if (run.handle != 0) {
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->width, 0);
        EXPECT_GT(picture->height, 0);
        EXPECT_LE(std::uint64_t(picture->width) * std::uint64_t(picture->height) * 3, kPixelBudget)
            << "beyond the pixel budget";
        if (row.check) row.check(*picture);
    } else {
        EXPECT_EQ(picture, nullptr);
    }
    pictures::unloadPicture(run.handle);
}

std::string rowName(const testing::TestParamInfo<Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Classes, HostileInput, testing::ValuesIn(hostileRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Truncation, HostileInput, testing::ValuesIn(truncationRows()), rowName);

// ---- Allocation failures ---------------------------------------------------------
// For a small valid file of each kind, every allocation of a load fails in
// turn. Each attempt gives 0 or a complete picture (never an exception through
// loadPicture, which would end the program), and nothing stays registered or
// leaks (the sanitizer build checks leaks at exit). libheif is the exception
// to the last rule: it loses what it had allocated when an allocation inside
// it fails, so its failed loads are not leak-checked (LibraryLeaksAllowed).
// A file holding `data` for as long as it lives.
struct TemporaryFile {
    TemporaryFile(const Data& data, const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("tess-hostile-" + std::to_string(::getpid()) + "-" + name)) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    ~TemporaryFile() { std::filesystem::remove(path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::filesystem::path path;
};

TEST(HostileAllocation, EveryFailedAllocationGivesZero) {
    struct Sample {
        std::string name;
        Data data;
        bool libraryLeaksWhenOutOfMemory = false;
    };
    const std::vector<Sample> files{
        {"bmp", Bmp{.bits = 8}.build()},
        {"jpeg", jpegFixture()},
        {"gif", Gif{.interlaced = true}.build()},
        {"icon", icon(IconImage{.bits = 4})},
        {"pcx8", Pcx{}.build()},
        {"pcx1", Pcx{.version = 3, .bits = 1, .xmax = 15, .bytesPerLine = 2}.build()},
        {"jpeg-exif6", jpegWithExif(tiffWith(8, 1, orientationEntry(3, 1, 6), 0))},
        {"png", fixture("png/pillow-palette-trns.png")},
        {"png-exif6", fixture("png/pillow-exif6.png")},
        {"webp", fixture("webp/pillow-lossy-alpha.webp")},
        {"webp-animated", fixture("webp/pillow-animated.webp")},
        {"heif", fixture("heif/heifenc-alpha.heic"), true},
    };
    for (const auto& sample : files) {
        const std::string& name = sample.name;
        const Data& data = sample.data;
        const TemporaryFile file(data, name);
        const std::string pathText = file.path.string();
        for (const bool fromPath : {false, true}) {
            SCOPED_TRACE(name + (fromPath ? " from a path" : " from bytes"));
            auto load = [&] {
                return fromPath ? pictures::loadPicture(pathText)
                                : pictures::loadPicture(data.data(), static_cast<std::int64_t>(data.size()));
            };
            const long before = allocationProbe.allocations;
            const PictureHandle whole = load();
            const long needed = allocationProbe.allocations - before;
            ASSERT_NE(whole, 0);
            pictures::unloadPicture(whole);
            ASSERT_GT(needed, 0);
            for (long failing = 1; failing <= needed; ++failing) {
                allocationProbe.failCountdown = failing;
                const PictureHandle handle = [&] {
                    const support::LibraryLeaksAllowed pause(sample.libraryLeaksWhenOutOfMemory);
                    return load();
                }();
                const bool injected = allocationProbe.failCountdown == 0;
                allocationProbe.failCountdown = 0;
                if (injected) {
                    EXPECT_EQ(handle, 0) << "allocation " << failing << " of " << needed
                                         << " failed but the load went on";
                }
                pictures::unloadPicture(handle);
            }
        }
    }
}

// ---- Inputs the fuzzers found ------------------------------------------------------
// Every crashing input ever found is kept in tests/data/pictures/crashes/ and
// loaded here, from its bytes and from its path, which must agree. Some are
// legal pictures of several megapixels declared in a few bytes, so the time
// allowed is that of decoding such a picture, not of refusing a header.
constexpr auto kFindingTimeLimit = std::chrono::seconds(5);
// The file loads, or fails, quickly and within the budget, from its bytes
// and from its path alike, to the same picture.
// The same loaded for the card's photo area and for a single pixel (the
// fuzzers' hints), where a picture is kept reduced.
void expectLoadsOrFailsCleanly(const std::filesystem::path& path, const pictures::DrawSizeHint& hint) {
    std::ifstream in(path, std::ios::binary);
    const Data data((std::istreambuf_iterator<char>(in)), {});
    const LoadRun run = measuredLoad(data, hint);
    EXPECT_LT(run.took, kFindingTimeLimit);
    EXPECT_LE(run.peak, kPixelBudget + kWorkingSlack);
    const PictureHandle fromPath = pictures::loadPicture(path.string(), hint);
    EXPECT_EQ(fromPath == 0, run.handle == 0);
    const Picture* a = pictures::findPicture(run.handle);
    const Picture* b = pictures::findPicture(fromPath);
    if (a && b) {
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->pixels, b->pixels);
    }
    pictures::unloadPicture(run.handle);
    pictures::unloadPicture(fromPath);
}

TEST(FuzzFindings, EveryKeptInputLoadsOrFailsCleanly) {
    const std::filesystem::path folder = TESS_TEST_DATA "/pictures/crashes";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no fuzzer findings kept";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        for (const pictures::DrawSizeHint hint :
             {pictures::DrawSizeHint{}, pictures::DrawSizeHint{60, 65}, pictures::DrawSizeHint{1, 1}}) {
            SCOPED_TRACE(entry.path().filename().string() + " drawn at " + std::to_string(hint.width) + " x " +
                         std::to_string(hint.height));
            expectLoadsOrFailsCleanly(entry.path(), hint);
        }
        ++seen;
    }
    if (seen == 0) GTEST_SKIP() << "no fuzzer findings kept";
}

// Every real-world picture of other projects' test suites (valid,
// questionable and broken files) loads or fails cleanly, within the budget,
// and from its bytes and from its path alike.
TEST(RealWorldPictures, EveryFileLoadsOrFailsCleanly) {
    const auto folder = support::sharedPictures();
    if (folder.empty()) GTEST_SKIP() << support::kNoSharedPictures;
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md" || entry.path().extension() == ".tsv")
            continue;
        SCOPED_TRACE(entry.path().lexically_relative(folder).string());
        expectLoadsOrFailsCleanly(entry.path(), {});
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
