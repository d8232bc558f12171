// WebP through libwebp: lossy and lossless files, with or without alpha, and
// animations, of which the first frame is shown as it appears when the
// animation starts: placed on the canvas at its offset, the rest of the
// canvas transparent. Output is RGBA when the picture has any transparency,
// RGB otherwise, with libwebp's default decoding (fancy upsampling), as its
// own dwebp decodes. An EXIF chunk turns the picture upright.
//
// A still picture drawn small is decoded at a reduced size by the library's
// rescaler, which averages the source pixels, down to the largest whole
// fraction of the picture that still keeps at least twice the drawn size
// (reductionFactor, block_average.h).
//
// Hostile files: the container is parsed by libwebpdemux, which checks every
// chunk against the data and every frame against the canvas; the canvas and
// the frame sizes are then checked against kMaxPixelBytes before anything is
// allocated. Only the first frame is decoded, so an animation of thousands
// of frames costs one frame and a walk over the chunk headers.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "block_average.h"
#include "decoders.h"
#include "exif_orientation.h"
#include "limits.h"
#include "oriented_rows.h"

namespace pictures {
namespace {

// Every way a WebP can fail.
constexpr FailureCode kContainer{FailureKind::Malformed, "webp: container rejected or cut short"};
constexpr FailureCode kCanvasTooLarge{FailureKind::TooLarge, "webp: canvas larger than the pixel limit"};
constexpr FailureCode kNoFrame{FailureKind::Malformed, "webp: no frame"};
constexpr FailureCode kFrameCut{FailureKind::Truncated, "webp: first frame cut short"};
constexpr FailureCode kTooLarge{FailureKind::TooLarge, "webp: larger than the pixel limit"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "webp: out of memory"};
constexpr FailureCode kFrameDataEnd{FailureKind::Truncated, "webp: frame data end early"};
constexpr FailureCode kUnsupported{FailureKind::Unsupported, "webp: feature not supported"};
constexpr FailureCode kRejected{FailureKind::Malformed, "webp: rejected by the WebP library"};

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const noexcept { WebPDemuxDelete(demux); }
};

struct FrameIterator {
    WebPIterator iter{};
    bool valid = false;
    ~FrameIterator() {
        if (valid) WebPDemuxReleaseIterator(&iter);
    }
};

Orientation exifOrientationOf(const WebPDemuxer* demux) noexcept {
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0) return Orientation::Upright;
    WebPChunkIterator chunk{};
    Orientation orientation = Orientation::Upright;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk))
        orientation = readExifOrientation({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

Failure libraryFailure(VP8StatusCode status) noexcept {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return fail(kOutOfMemory);
    case VP8_STATUS_NOT_ENOUGH_DATA: return fail(kFrameDataEnd);
    case VP8_STATUS_UNSUPPORTED_FEATURE: return fail(kUnsupported);
    default: return fail(kRejected);
    }
}

// Decodes a frame into `out` (width × height pixels of `channels` bytes,
// rows `stride` bytes apart), scaled to width × height when that differs
// from the frame's own size.
VP8StatusCode decodeFrame(const WebPData& fragment, int width, int height, bool scaled, std::size_t channels,
                          std::uint8_t* out, std::size_t stride, std::size_t size) noexcept {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = size;
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    const VP8StatusCode status = WebPDecode(fragment.bytes, fragment.size, &config);
    WebPFreeDecBuffer(&config.output);  // external memory: frees nothing of ours
    return status;
}

DecodeResult decode(Bytes data, DrawSizeHint hint) {
    const WebPData whole{data.data(), data.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&whole));
    if (!demux) return fail(kContainer);
    const auto canvasWidth = static_cast<std::int64_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const auto canvasHeight = static_cast<std::int64_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (!checkedPixelBytes(canvasWidth, canvasHeight, 4)) return fail(kCanvasTooLarge);

    FrameIterator frame;
    frame.valid = WebPDemuxGetFrame(demux.get(), 1, &frame.iter) != 0;
    if (!frame.valid) return fail(kNoFrame);
    const WebPIterator& it = frame.iter;
    if (!it.complete) return fail(kFrameCut);
    const bool coversCanvas =
        it.x_offset == 0 && it.y_offset == 0 && it.width == canvasWidth && it.height == canvasHeight;
    const bool hasAlpha = it.has_alpha != 0 || !coversCanvas;
    const std::size_t channels = hasAlpha ? 4 : 3;
    const Orientation orientation = exifOrientationOf(demux.get());

    // Only a still picture is reduced; an animation's first frame keeps its
    // place on the full canvas.
    if (swapsSides(orientation)) std::swap(hint.width, hint.height);
    const std::size_t reduction = coversCanvas ? reductionFactor(it.width, it.height, hint) : 1;
    const auto width = static_cast<int>(canvasWidth / static_cast<std::int64_t>(reduction));
    const auto height = static_cast<int>(canvasHeight / static_cast<std::int64_t>(reduction));
    const auto pixelBytes = checkedPixelBytes(width, height, static_cast<std::int64_t>(channels));
    if (!pixelBytes) return fail(kTooLarge);

    Picture picture;
    picture.kind = PictureKind::Webp;
    picture.hasAlpha = hasAlpha;
    picture.pixels.assign(*pixelBytes, 0);  // transparent where the first frame does not reach
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    const std::size_t at =
        static_cast<std::size_t>(it.y_offset) * stride + static_cast<std::size_t>(it.x_offset) * channels;
    const VP8StatusCode status =
        decodeFrame(it.fragment, coversCanvas ? width : it.width, coversCanvas ? height : it.height, reduction > 1,
                    channels, picture.pixels.data() + at, stride, picture.pixels.size() - at);
    if (status != VP8_STATUS_OK) return libraryFailure(status);

    orientPixels(picture.pixels, orientation, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                 channels);
    picture.width = swapsSides(orientation) ? height : width;
    picture.height = swapsSides(orientation) ? width : height;
    return picture;
}

}  // namespace

DecodeResult decodeWebp(Bytes data, DrawSizeHint hint) noexcept {
    try {
        return decode(data, hint);
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory);
    }
}

}  // namespace pictures
