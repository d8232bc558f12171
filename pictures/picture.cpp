// The registry of loaded pictures and the two ways of loading one: from
// bytes in memory, and from a file through the last-decode reuse.
//
// Handles come from a counter that runs 1, 2, … up to the largest 32-bit
// value and then starts again at 1, skipping any value still in use. So 0 is
// never issued, and a value is given out again only after its picture was
// unloaded (and only after some two thousand million other loads).
//
// Everything here runs on the GUI thread; the registry has no lock. Nothing
// throws out of pictures/: running out of memory anywhere in a load gives 0.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "block_average.h"
#include "decoders.h"
#include "file_decoder.h"
#include "limits.h"
#include "picture.h"

namespace pictures {
namespace {

class Registry {
public:
    PictureHandle add(Picture&& picture) {
        auto owned = std::make_unique<Picture>(std::move(picture));
        const PictureHandle handle = freeHandle();
        pictures_.emplace(handle, std::move(owned));
        return handle;
    }
    void remove(PictureHandle handle) noexcept {
        const auto found = pictures_.find(handle);
        if (found == pictures_.end()) return;
        // Out of the registry first, then freed.
        std::unique_ptr<Picture> picture = std::move(found->second);
        pictures_.erase(found);
        picture.reset();
    }
    const Picture* find(PictureHandle handle) const noexcept {
        const auto found = pictures_.find(handle);
        return found == pictures_.end() ? nullptr : found->second.get();
    }

private:
    PictureHandle freeHandle() noexcept {
        // At most size() values are taken, far below the 2^31 − 1 available,
        // so this ends within size() + 1 steps.
        for (;;) {
            const PictureHandle candidate = next_;
            next_ = next_ == std::numeric_limits<PictureHandle>::max() ? 1 : next_ + 1;
            if (!pictures_.contains(candidate)) return candidate;
        }
    }

    std::unordered_map<PictureHandle, std::unique_ptr<Picture>> pictures_;
    PictureHandle next_ = 1;
};

Registry& registry() noexcept {
    static Registry instance;
    return instance;
}

PictureHandle registerResult(DecodeResult&& result) noexcept {
    auto* picture = std::get_if<Picture>(&result);
    if (picture == nullptr) return 0;
    try {
        return registry().add(std::move(*picture));
    } catch (...) {  // std::bad_alloc from the registry's own storage
        return 0;
    }
}

constexpr FailureCode kNoSignature{FailureKind::Unsupported, "first bytes match no picture format"};

// The decodes behind loadPicture(path): one for the whole process, as the
// picture handles are.
FileDecoder& lastFileDecode() noexcept {
    static FileDecoder instance;
    return instance;
}

}  // namespace

const char* kindName(PictureKind kind) noexcept {
    switch (kind) {
    case PictureKind::Jpeg: return "Jpeg";
    case PictureKind::Bmp: return "Bmp";
    case PictureKind::Icon: return "Icon";
    case PictureKind::Cursor: return "Cursor";
    case PictureKind::Gif: return "Gif";
    case PictureKind::Pcx8: return "Pcx8";
    case PictureKind::Pcx1: return "Pcx1";
    case PictureKind::Png: return "Png";
    case PictureKind::Webp: return "Webp";
    case PictureKind::Heif: return "Heif";
    }
    return "Unknown";
}

const char* failureKindName(FailureKind kind) noexcept {
    switch (kind) {
    case FailureKind::Malformed: return "malformed";
    case FailureKind::Unsupported: return "unsupported";
    case FailureKind::TooLarge: return "too large";
    case FailureKind::Truncated: return "truncated";
    case FailureKind::OutOfMemory: return "out of memory";
    case FailureKind::Unreadable: return "unreadable";
    }
    return "unknown";
}

namespace {

constexpr FailureCode kReduceOutOfMemory{FailureKind::OutOfMemory, "out of memory while reducing the picture"};

// A picture from a decoder that ignores the hint, reduced for it right after
// decoding (block_average.h).
DecodeResult reducedFor(DecodeResult&& result, DrawSizeHint hint) noexcept {
    if (auto* picture = std::get_if<Picture>(&result)) {
        try {
            reduceDecodedPicture(*picture, hint);
        } catch (const std::bad_alloc&) {
            return fail(kReduceOutOfMemory);
        }
    }
    return std::move(result);
}

}  // namespace

DecodeResult decodePicture(Bytes data, DrawSizeHint hint) noexcept {
    const auto kind = detectPictureFormat(data);
    if (!kind) return fail(kNoSignature);
    switch (*kind) {
    case PictureKind::Bmp: return reducedFor(decodeBmp(data), hint);
    case PictureKind::Jpeg: return decodeJpeg(data, hint);
    case PictureKind::Icon:
    case PictureKind::Cursor: return reducedFor(decodeIcon(data), hint);
    case PictureKind::Gif: return reducedFor(decodeGif(data), hint);
    case PictureKind::Pcx8:
    case PictureKind::Pcx1: return reducedFor(decodePcx(data), hint);
    case PictureKind::Png: return decodePng(data, hint);
    case PictureKind::Webp: return decodeWebp(data, hint);
    case PictureKind::Heif: return decodeHeif(data, hint);
    }
    return fail(kNoSignature);
}

DecodeResult decodePictureFile(const std::string& path, DrawSizeHint hint) noexcept {
    return lastFileDecode().load(path, hint);
}

PictureHandle loadPicture(const std::uint8_t* bytes, std::int64_t length) noexcept {
    return loadPicture(bytes, length, DrawSizeHint{});
}

PictureHandle loadPicture(const std::string& path) noexcept { return loadPicture(path, DrawSizeHint{}); }

PictureHandle loadPicture(const std::uint8_t* bytes, std::int64_t length, const DrawSizeHint& hint) noexcept {
    if (bytes == nullptr || length <= 0) return 0;
    if (static_cast<std::uint64_t>(length) > std::numeric_limits<std::size_t>::max()) return 0;
    return registerResult(decodePicture(Bytes(bytes, static_cast<std::size_t>(length)), hint));
}

PictureHandle loadPicture(const std::string& path, const DrawSizeHint& hint) noexcept {
    if (path.empty()) return 0;
    return registerResult(decodePictureFile(path, hint));
}

FileDecodeCounts fileDecodeCounts() noexcept { return lastFileDecode().counts(); }

void unloadPicture(PictureHandle handle) noexcept { registry().remove(handle); }

bool isPictureLoaded(PictureHandle handle) noexcept { return registry().find(handle) != nullptr; }

const Picture* findPicture(PictureHandle handle) noexcept { return registry().find(handle); }

}  // namespace pictures
