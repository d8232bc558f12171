// PNG through libspng: every colour type and bit depth, palettes with
// transparency, interlaced files; 16-bit samples are reduced to 8 (the high
// byte). Files with an alpha channel or a tRNS chunk come out as RGBA, others
// as RGB. Gamma, colour profiles and text chunks play no part: the pixels
// are the stored values, as most viewers show them.
//
// A picture drawn small is shrunk by block averaging after decoding (PNG
// has no reduced decoding), to the smallest whole fraction that still keeps
// twice the drawn size (block_average.h).
//
// An eXIf chunk before the image data turns the picture upright
// (exif_orientation.h); one after the image data is not looked at, since a
// reader that has already drawn the rows cannot know of it either.
//
// A header naming a compression, filter or interlace method the format does
// not define is refused.
//
// Hostile files: the header (IHDR) is read first and the size checked
// against kMaxPixelBytes before any pixel memory exists, so a 20000 × 20000
// picture compressed into a megabyte is refused after reading 33 bytes. The
// library is given the same width and height limits, and its memory for
// ancillary chunks (text, profiles, decompressed zTXt) is capped, so a text
// chunk that inflates to gigabytes fails as TooLarge after the cap.
#include <spng.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "block_average.h"
#include "decoders.h"
#include "exif_orientation.h"
#include "limits.h"
#include "oriented_rows.h"

namespace pictures {
namespace {

// Every way a PNG can fail.
constexpr FailureCode kNoContext{FailureKind::OutOfMemory, "png: no memory for the library's context"};
constexpr FailureCode kSetup{FailureKind::OutOfMemory, "png: the library refused its limits or the data"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "png: out of memory"};
constexpr FailureCode kChunkLimits{FailureKind::TooLarge, "png: ancillary chunks past the memory limits"};
constexpr FailureCode kTooLarge{FailureKind::TooLarge, "png: larger than the pixel limit"};
constexpr FailureCode kTruncated{FailureKind::Truncated, "png: data end early"};
constexpr FailureCode kRejected{FailureKind::Malformed, "png: rejected by the PNG library"};
constexpr FailureCode kUnexpectedSize{FailureKind::Malformed, "png: the library's output size is not the header's"};
// A PNG header (IHDR) may name compression method 0 and
// filter method 0 only, and interlace methods 0 and 1; a file naming another
// is not a PNG a reader may guess at.
constexpr FailureCode kCompressionMethod{FailureKind::Malformed, "png: the header's compression method is not 0"};
constexpr FailureCode kFilterMethod{FailureKind::Malformed, "png: the header's filter method is not 0"};
constexpr FailureCode kInterlaceMethod{FailureKind::Malformed, "png: the header's interlace method is not 0 or 1"};

// One ancillary chunk, and all of them together, as the library keeps them.
constexpr std::size_t kMaxChunkBytes = 4u << 20;
constexpr std::size_t kMaxChunkCacheBytes = 16u << 20;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

Failure libraryFailure(int error) noexcept {
    switch (error) {
    case SPNG_EMEM: return fail(kOutOfMemory);
    case SPNG_ECHUNK_LIMITS: return fail(kChunkLimits);
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT: return fail(kTooLarge);
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR: return fail(kTruncated);
    case SPNG_ECOMPRESSION_METHOD: return fail(kCompressionMethod);
    case SPNG_EFILTER_METHOD: return fail(kFilterMethod);
    case SPNG_EINTERLACE_METHOD: return fail(kInterlaceMethod);
    default: return fail(kRejected);
    }
}

DecodeResult decode(Bytes data, DrawSizeHint hint) {
    Context ctx(spng_ctx_new(0));
    if (!ctx) return fail(kNoContext);
    spng_ctx* c = ctx.get();
    constexpr auto kLimit = static_cast<std::uint32_t>(kMaxDimension);
    if (spng_set_image_limits(c, kLimit, kLimit) != 0 ||
        spng_set_chunk_limits(c, kMaxChunkBytes, kMaxChunkCacheBytes) != 0 ||
        spng_set_png_buffer(c, data.data(), data.size()) != 0)
        return fail(kSetup);

    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(c, &ihdr)) return libraryFailure(error);
    // libspng refuses these itself when it reads the header (its errors are
    // named above); the rule is the decoder's, whatever the library checks.
    if (ihdr.compression_method != 0) return fail(kCompressionMethod);
    if (ihdr.filter_method != 0) return fail(kFilterMethod);
    if (ihdr.interlace_method > SPNG_INTERLACE_ADAM7) return fail(kInterlaceMethod);
    // A tRNS chunk makes one colour (or palette entries) transparent. Asking
    // for it reads the chunks before the image data, so this is where a
    // broken or oversized ancillary chunk fails the load.
    spng_trns trns{};
    const int trnsError = spng_get_trns(c, &trns);
    if (trnsError != 0 && trnsError != SPNG_ECHUNKAVAIL) return libraryFailure(trnsError);
    const bool hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                          ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || trnsError == 0;
    const std::size_t channels = hasAlpha ? 4 : 3;
    const auto pixelBytes = checkedPixelBytes(ihdr.width, ihdr.height, static_cast<std::int64_t>(channels));
    if (!pixelBytes) return fail(kTooLarge);

    Orientation orientation = Orientation::Upright;
    spng_exif exif{};
    if (spng_get_exif(c, &exif) == 0)
        orientation = readExifOrientation({reinterpret_cast<const std::uint8_t*>(exif.data), exif.length});

    const int format = hasAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t libraryBytes = 0;
    if (const int error = spng_decoded_image_size(c, format, &libraryBytes)) return libraryFailure(error);
    if (libraryBytes != *pixelBytes) return fail(kUnexpectedSize);

    Picture picture;
    picture.kind = PictureKind::Png;
    picture.hasAlpha = hasAlpha;
    picture.pixels.resize(*pixelBytes);
    if (const int error = spng_decode_image(c, picture.pixels.data(), picture.pixels.size(), format, SPNG_DECODE_TRNS))
        return libraryFailure(error);
    ctx.reset();  // the library's buffers go before the picture is shrunk or turned

    std::size_t width = ihdr.width, height = ihdr.height;
    if (swapsSides(orientation)) std::swap(hint.width, hint.height);
    if (const std::size_t factor = reductionFactor(ihdr.width, ihdr.height, hint); factor > 1) {
        width = reducedLength(ihdr.width, factor);
        height = reducedLength(ihdr.height, factor);
        std::vector<std::uint8_t> reduced(width * height * channels);
        averageBlocks(picture.pixels.data(), std::size_t{ihdr.width} * channels, ihdr.width, ihdr.height, channels,
                      factor, reduced.data());
        picture.pixels.swap(reduced);
    }
    orientPixels(picture.pixels, orientation, width, height, channels);
    const bool swapped = swapsSides(orientation);
    picture.width = static_cast<std::int32_t>(swapped ? height : width);
    picture.height = static_cast<std::int32_t>(swapped ? width : height);
    return picture;
}

}  // namespace

DecodeResult decodePng(Bytes data, DrawSizeHint hint) noexcept {
    try {
        return decode(data, hint);
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory);
    }
}

}  // namespace pictures
