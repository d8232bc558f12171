// The pixel budget's edge: one picture may claim at most 400 MiB of pixels
// (3 bytes a pixel for BMP, 4 for the kinds drawn with alpha or through a
// colour table). A header just within the budget whose data are cut short
// must fail as Truncated, one just beyond it as TooLarge, and neither may
// allocate anything near the size it declares. The sizes are written out
// here, so a budget changed either way is told apart from the right one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "pictures/decoders.h"
#include "support/allocation_probe.h"
#include "support/picture_builders.h"

namespace {

using pictures::FailureKind;
using support::allocationProbe;
using support::Bytes;

constexpr std::uint64_t kBudget = 400ull * 1024 * 1024;
// A refusal may allocate small working buffers, never the pixels.
constexpr std::size_t kRefusalAllocationLimit = 1u << 20;

struct EdgeRow {
    const char* name;
    std::uint64_t declaredBytes;  // what the header claims for the pixels
    Bytes file;
    FailureKind want;
};

const char* kindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::Malformed: return "Malformed";
    case FailureKind::Unsupported: return "Unsupported";
    case FailureKind::TooLarge: return "TooLarge";
    case FailureKind::Truncated: return "Truncated";
    case FailureKind::OutOfMemory: return "OutOfMemory";
    case FailureKind::Unreadable: return "Unreadable";
    }
    return "?";
}

TEST(PixelBudget, HeadersJustWithinAndJustBeyondAreToldApartByTheirFailure) {
    const EdgeRow rows[] = {
        // 16384 × 8533 × 3 is 16 KiB under the budget, 16384 × 8534 × 3 32 KiB over.
        {"bmp 24-bit 16384 x 8533, 8 bytes of pixels", 16384ull * 8533 * 3,
         support::Bmp{.width = 16384, .height = 8533, .pixelBytes = 8}.build(), FailureKind::Truncated},
        {"bmp 24-bit 16384 x 8534", 16384ull * 8534 * 3,
         support::Bmp{.width = 16384, .height = 8534, .pixelBytes = 8}.build(), FailureKind::TooLarge},
        {"bmp top-down 16384 x -8534", 16384ull * 8534 * 3,
         support::Bmp{.width = 16384, .height = -8534, .pixelBytes = 8}.build(), FailureKind::TooLarge},
        // 10240 × 10240 × 4 is the budget exactly.
        {"icon 10240 x 10240, 200 bytes of pixels", 10240ull * 10240 * 4,
         support::icon(support::IconImage{
             .width = 10240, .headerHeight = 2 * 10240, .bits = 32, .colourBytes = 200, .maskBytes = 0}),
         FailureKind::Truncated},
        {"icon 10240 x 10241", 10240ull * 10241 * 4,
         support::icon(support::IconImage{
             .width = 10240, .headerHeight = 2 * 10241, .bits = 32, .colourBytes = 200, .maskBytes = 0}),
         FailureKind::TooLarge},
        {"pcx 10240 x 10241", 10240ull * 10241 * 4,
         support::Pcx{.xmax = 10239, .ymax = 10240, .bytesPerLine = 10240, .body = Bytes(200, 0xFF)}.build(),
         FailureKind::TooLarge},
        {"gif screen 10240 x 10241", 10240ull * 10241 * 4,
         support::Gif{.screenWidth = 10240, .screenHeight = 10241}.build(), FailureKind::TooLarge},
    };
    for (const EdgeRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.declaredBytes <= kBudget, row.want != FailureKind::TooLarge) << "the row is not at the edge";
        allocationProbe.reset();
        const auto result = pictures::decodePicture(row.file);
        const std::size_t largest = allocationProbe.largest;
        const auto* failure = std::get_if<pictures::Failure>(&result);
        ASSERT_NE(failure, nullptr) << "decoded, want " << kindName(row.want);
        EXPECT_EQ(failure->kind, row.want)
            << "have " << kindName(failure->kind) << " (" << failure->reason << "), want " << kindName(row.want);
        EXPECT_LT(largest, kRefusalAllocationLimit) << "allocated " << largest << " bytes before refusing";
    }
}

}  // namespace
