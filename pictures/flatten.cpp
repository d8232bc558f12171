/*
 * Turns a decoded picture of any kind into one RGBA value per pixel. isOpaqueRgb says when the
 * pixels are already three bytes of red, green and blue, and flattenPicture then copies them with
 * full alpha. Otherwise flattenPicture chooses by kind: a four-byte RGBA copy, a palette lookup
 * for GIF and PCX8, or a mapping between the two caller-given colours for one-bit PCX. Each loop
 * stops at the shorter of the output and the pixel buffer, so pixels past a short buffer keep the
 * value the vector was created with.
 */
#include "flatten.h"

#include <algorithm>
#include <cstddef>

namespace pictures {

namespace {

// One channel of the colour `share` / 255 of the way from `zero` to `one`.
std::uint8_t blend(std::uint8_t zero, std::uint8_t one, std::uint8_t share) {
    // Rounded to nearest by adding 127 before dividing; e.g. zero 0, one 255, share 128 gives (0 +
    // 32640 + 127) / 255 = 128.
    return static_cast<std::uint8_t>((zero * (255 - share) + one * share + 127) / 255);
}

}  // namespace

bool isOpaqueRgb(const Picture& picture) noexcept {
    switch (picture.kind) {
    case PictureKind::Jpeg:
    case PictureKind::Bmp: return true;
    case PictureKind::Png:
    case PictureKind::Webp:
    case PictureKind::Heif: return !picture.hasAlpha;
    case PictureKind::Gif:
    // When `averaged` is set, GIF and PCX8 pixels are taken as three bytes of RGB; otherwise they
    // are palette indices, handled below.
    case PictureKind::Pcx8: return picture.averaged;
    case PictureKind::Icon:
    case PictureKind::Cursor:
    case PictureKind::Pcx1: return false;
    }
    return false;
}

std::vector<Rgba> flattenPicture(const Picture& picture, Rgb pcxZero, Rgb pcxOne) {
    // Negative sides are clamped to 0, which gives an empty output instead of a huge size_t.
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const auto height = static_cast<std::size_t>(std::max(picture.height, 0));
    std::vector<Rgba> out(width * height);
    const auto& px = picture.pixels;
    if (isOpaqueRgb(picture)) {
        // The bound i * 3 + 2 < px.size() covers the last channel read, so a short buffer ends the
        // copy early.
        for (std::size_t i = 0; i < out.size() && i * 3 + 2 < px.size(); ++i)
            out[i] = {px[i * 3], px[i * 3 + 1], px[i * 3 + 2], 255};
        return out;
    }
    switch (picture.kind) {
    case PictureKind::Jpeg:
    case PictureKind::Bmp: break;  // opaque red, green, blue, above
    case PictureKind::Png:
    case PictureKind::Webp:
    case PictureKind::Heif:
    case PictureKind::Icon:
    case PictureKind::Cursor:
        for (std::size_t i = 0; i < out.size() && i * 4 + 3 < px.size(); ++i)
            out[i] = {px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]};
        break;
    case PictureKind::Gif: {
        // The screen is black where the image does not reach; the image is cut
        // off where it reaches beyond the screen.
        const auto imageWidth = static_cast<std::size_t>(std::max(picture.imageWidth, 0));
        const auto imageHeight = static_cast<std::size_t>(std::max(picture.imageHeight, 0));
        // Source rows are imageWidth apart and output rows are width apart; only the overlap of
        // screen and image, from the top-left corner, is filled.
        const std::size_t rows = std::min(height, imageHeight);
        const std::size_t cols = std::min(width, imageWidth);
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < cols; ++x) {
                const std::size_t source = y * imageWidth + x;
                if (source >= px.size()) continue;
                const Rgb c = picture.palette[px[source]];
                out[y * width + x] = {c.r, c.g, c.b, 255};
            }
        break;
    }
    case PictureKind::Pcx8:
        for (std::size_t i = 0; i < out.size() && i < px.size(); ++i) {
            const Rgb c = picture.palette[px[i]];
            out[i] = {c.r, c.g, c.b, 255};
        }
        break;
    case PictureKind::Pcx1:
        // Averaged one-bit PCX pixels hold a 0..255 share of the way from pcxZero to pcxOne; plain
        // ones are 0 for pcxZero and any nonzero value for pcxOne.
        if (picture.averaged) {
            for (std::size_t i = 0; i < out.size() && i < px.size(); ++i)
                out[i] = {blend(pcxZero.r, pcxOne.r, px[i]), blend(pcxZero.g, pcxOne.g, px[i]),
                          blend(pcxZero.b, pcxOne.b, px[i]), 255};
            break;
        }
        for (std::size_t i = 0; i < out.size() && i < px.size(); ++i) {
            const Rgb c = px[i] ? pcxOne : pcxZero;
            out[i] = {c.r, c.g, c.b, 255};
        }
        break;
    }
    return out;
}

}  // namespace pictures
