// The decoders behind loadPicture, one per format family. Each takes the
// complete data from byte 0 and yields a Picture or a Failure; none throws.
// Each lists the ways it can fail at the top of its file.
#pragma once

#include <optional>

#include "decode_result.h"

namespace pictures {

// The kind the first bytes announce (six for the older formats, twelve for
// WebP and HEIF), or nothing when they match no format.
std::optional<PictureKind> detectPictureFormat(Bytes data) noexcept;

DecodeResult decodeBmp(Bytes data) noexcept;
DecodeResult decodeJpeg(Bytes data, DrawSizeHint hint = {}) noexcept;
// The same reading every scan of a progressive file, where decodeJpeg reads
// only the DC scans for a picture drawn at 1/8: the pixels must not differ.
DecodeResult decodeJpegWholeFile(Bytes data, DrawSizeHint hint = {}) noexcept;
DecodeResult decodeGif(Bytes data) noexcept;
DecodeResult decodeIcon(Bytes data) noexcept;  // icons and cursors
DecodeResult decodePcx(Bytes data) noexcept;   // Pcx8 and Pcx1
DecodeResult decodePng(Bytes data, DrawSizeHint hint = {}) noexcept;
DecodeResult decodeWebp(Bytes data, DrawSizeHint hint = {}) noexcept;
DecodeResult decodeHeif(Bytes data, DrawSizeHint hint = {}) noexcept;  // HEIF, HEIC, AVIF

// Detects and decodes in one step; what loadPicture uses before registering.
// The hint reaches the JPEG, PNG, WebP and HEIF decoders; pictures of the
// other kinds are reduced for it right after decoding (reduceDecodedPicture).
DecodeResult decodePicture(Bytes data, DrawSizeHint hint = {}) noexcept;

// The same for a file, through the one file-loading path behind
// loadPicture(path, hint), last-decode reuse included (picture.h). An empty
// path, a file that cannot be opened and anything that is not a regular file
// give FailureKind::Unreadable; a file larger than kMaxFileBytes gives
// FailureKind::TooLarge unread.
DecodeResult decodePictureFile(const std::string& path, DrawSizeHint hint = {}) noexcept;

}  // namespace pictures
