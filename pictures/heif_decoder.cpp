// HEIF, HEIC and AVIF through libheif (HEVC and AV1 as the system's libheif
// decodes them): the primary image, with the file's own cropping, rotation
// and mirroring applied by the library, as RGBA when it has an alpha plane
// and RGB otherwise; deeper samples are reduced to 8 bits. An EXIF block
// inside the file is not read: HEIF states its orientation in its own boxes,
// which the library applies, and applying EXIF as well would turn it twice.
//
// A picture drawn small is served by a thumbnail when the file carries one
// that still keeps at least twice the drawn size both ways and shows the same
// picture (its sides in the primary image's proportions): phones store one of
// a few hundred pixels beside each photo, and decoding it instead of a
// 12-megapixel grid of tiles is what makes a HEIC photo cheap to draw. What
// is decoded is then shrunk by block averaging (block_average.h) to the
// smallest whole fraction that still keeps twice the drawn size.
//
// Hostile files: the library parses the container with its own limits (at
// most kMaxHeifSide pixels a side, and its internal caps on boxes, items and
// memory blocks); the chosen image's size is then checked against
// kMaxPixelBytes before anything is decoded. Decoding runs on the calling
// thread (the library's own tile threads are not started).
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "block_average.h"
#include "decoders.h"
#include "limits.h"

namespace pictures {
namespace {

// Every way a HEIF file can fail.
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "heif: out of memory"};
constexpr FailureCode kUnsupported{FailureKind::Unsupported, "heif: not supported by the library"};
constexpr FailureCode kLibraryLimits{FailureKind::TooLarge, "heif: past the library's limits"};
constexpr FailureCode kDataEnd{FailureKind::Truncated, "heif: data end early"};
constexpr FailureCode kRejected{FailureKind::Malformed, "heif: rejected by the HEIF library"};
constexpr FailureCode kTooLarge{FailureKind::TooLarge, "heif: larger than the pixel limit"};
constexpr FailureCode kLayout{FailureKind::Unsupported, "heif: decoded to an unexpected layout"};

// The longest side the library may accept while parsing: its own default,
// stated here so that the limit does not depend on the library's version.
constexpr int kMaxHeifSide = 32768;

struct ContextDeleter {
    void operator()(heif_context* c) const noexcept { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const noexcept { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const noexcept { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const noexcept { heif_decoding_options_free(o); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

Failure libraryFailure(const heif_error& error) noexcept {
    if (error.subcode == heif_suberror_Security_limit_exceeded) return fail(kLibraryLimits);
    switch (error.code) {
    case heif_error_Memory_allocation_error: return fail(kOutOfMemory);
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return fail(kUnsupported);
    default: break;
    }
    if (error.subcode == heif_suberror_End_of_data) return fail(kDataEnd);
    return fail(kRejected);
}

void initialiseOnce() noexcept {
    // Counted by the library; the tool holds it for its lifetime.
    static const bool initialised = [] { return heif_init(nullptr).code == heif_error_Ok; }();
    (void)initialised;
}

// The smallest thumbnail that still keeps twice the drawn size and the
// primary image's proportions (within one thumbnail pixel), if any.
Handle thumbnailFor(heif_image_handle* primary, DrawSizeHint hint) {
    if (hint.width <= 0 || hint.height <= 0) return nullptr;
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const std::int64_t width = heif_image_handle_get_width(primary);
    const std::int64_t height = heif_image_handle_get_height(primary);
    Handle best;
    std::int64_t bestArea = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &raw).code != heif_error_Ok)
            continue;
        Handle thumbnail(raw);
        const std::int64_t w = heif_image_handle_get_width(raw);
        const std::int64_t h = heif_image_handle_get_height(raw);
        // Either way round: some turned pictures report their sides before the turn.
        const std::int64_t want = 2 * std::int64_t{std::max(hint.width, hint.height)};
        const bool bigEnough = std::min(w, h) >= want;
        const bool sameShape = std::abs(w * height - h * width) <= std::max(width, height);
        if (bigEnough && sameShape && (!best || w * h < bestArea)) {
            bestArea = w * h;
            best = std::move(thumbnail);
        }
    }
    return best;
}

DecodeResult decode(Bytes data, DrawSizeHint hint) {
    initialiseOnce();
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return fail(kOutOfMemory);
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
    heif_context_set_max_decoding_threads(context.get(), 0);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
    if (error.code != heif_error_Ok) return libraryFailure(error);

    heif_image_handle* rawPrimary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawPrimary);
    if (error.code != heif_error_Ok) return libraryFailure(error);
    Handle handle(rawPrimary);
    if (Handle thumbnail = thumbnailFor(handle.get(), hint)) handle = std::move(thumbnail);

    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::size_t channels = hasAlpha ? 4 : 3;
    if (!checkedPixelBytes(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                           static_cast<std::int64_t>(channels)))
        return fail(kTooLarge);

    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options) return fail(kOutOfMemory);
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (error.code != heif_error_Ok) return libraryFailure(error);
    if (!image) return fail(kRejected);

    // The decoded size is the one to use: cropping shrinks the picture, and
    // the library reports some turned pictures' sides before the turn.
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const auto pixelBytes = checkedPixelBytes(width, height, static_cast<std::int64_t>(channels));
    if (!plane || !pixelBytes || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        stride < 0 || static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * channels)
        return fail(kLayout);

    const std::size_t factor = reductionFactor(width, height, hint);
    const std::size_t outWidth = reducedLength(static_cast<std::size_t>(width), factor);
    const std::size_t outHeight = reducedLength(static_cast<std::size_t>(height), factor);

    Picture picture;
    picture.kind = PictureKind::Heif;
    picture.hasAlpha = hasAlpha;
    picture.width = static_cast<std::int32_t>(outWidth);
    picture.height = static_cast<std::int32_t>(outHeight);
    picture.pixels.resize(outWidth * outHeight * channels);
    const auto planeStride = static_cast<std::size_t>(stride);
    if (factor > 1) {
        averageBlocks(plane, planeStride, static_cast<std::size_t>(width), static_cast<std::size_t>(height), channels,
                      factor, picture.pixels.data());
    } else {
        const std::size_t row = outWidth * channels;
        for (std::size_t y = 0; y < outHeight; ++y)
            std::memcpy(picture.pixels.data() + y * row, plane + y * planeStride, row);
    }
    return picture;
}

}  // namespace

DecodeResult decodeHeif(Bytes data, DrawSizeHint hint) noexcept {
    try {
        return decode(data, hint);
    } catch (...) {  // std::bad_alloc, from this file or from inside the library
        return fail(kOutOfMemory);
    }
}

}  // namespace pictures
