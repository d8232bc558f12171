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
#include "limits.h"
#include "picture.h"
#include "picture_file.h"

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

// How a load can fail before any decoder sees the bytes.
constexpr FailureCode kNoPath{FailureKind::Unreadable, "empty file name"};
constexpr FailureCode kCannotOpen{FailureKind::Unreadable, "cannot be opened"};
constexpr FailureCode kNotRegularFile{FailureKind::Unreadable, "not a regular file"};
constexpr FailureCode kFileTooLarge{FailureKind::TooLarge, "file larger than any picture the tool reads"};
constexpr FailureCode kNoSignature{FailureKind::Unsupported, "first bytes match no picture format"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "out of memory while loading the file"};

// The one way a file is loaded. The file is opened without blocking and
// refused unless it is a regular file (a folder, a device or a pipe holds no
// picture, and reading one could block or never end); one larger than
// kMaxFileBytes is refused unread. Otherwise it is decoded from memory as it
// stands at that moment.
//
// The card is redrawn on every keystroke and loads the photo each time, but
// the file rarely changes between two keystrokes. So the last file's decodes
// are kept (one per hint, up to three), with its bytes when they are within
// kMaxRememberedFileBytes, and with the key fstat gave for the opened file
// just before they were read (picture_file.h). A load whose key matches and
// still vouches for the kept bytes (keyStillVouches: the file's times were
// settled when it was read) reuses the decode for its hint, or decodes the
// kept bytes, without reading the file. Any other load reads the file whole;
// bytes equal to the kept ones, byte for byte, are the same file whatever
// its name or times say (the key is then renewed), and anything else is a
// new file: every kept decode goes. A file whose bytes are too large to keep
// keeps only its decodes, reused while its key vouches for them and decoded
// afresh otherwise. So any change to the file shows at the next load.
class LastFileDecode {
    static constexpr std::size_t kComparePiece = 256 * 1024;

public:
    DecodeResult load(const std::string& path, DrawSizeHint hint) {
        if (path.empty()) return fail(kNoPath);
        const FileTime now = fileClockNow();  // before the file is opened: see keyStillVouches
        FileStatus status = FileStatus::Ok;
        auto file = PictureFile::open(path, status);
        if (!file) return fail(status == FileStatus::NotRegular ? kNotRegularFile : kCannotOpen);
        if (file->size() > kMaxFileBytes) return fail(kFileTooLarge);
        const FileKey key = file->key();
        const bool vouched = key_ && *key_ == key && keyStillVouches(*key_, readAt_, now);
        if (vouched) {
            if (const Picture* kept = find(hint)) {
                ++counts_.reused;
                return *kept;
            }
            if (bytesKept_) return decodeAndKeep(bytes_, hint);
        }

        // The bytes land in a buffer kept between loads (a large photo then
        // costs a copy from the page cache, not fresh pages), and are
        // compared piece by piece while each piece is still in the cache.
        const auto size = static_cast<std::size_t>(file->size());
        try {
            incoming_.resize(size);
        } catch (const std::bad_alloc&) {
            return fail(kOutOfMemory);
        }
        ++counts_.read;
        bool same = bytesKept_ && size == bytes_.size();
        std::size_t got = 0;
        while (got < size) {
            const std::size_t piece = std::min(kComparePiece, size - got);
            const std::size_t n = file->read(std::span<std::uint8_t>(incoming_.data() + got, piece));
            if (n == 0) break;  // the file shrank since it was opened
            same = same && std::memcmp(incoming_.data() + got, bytes_.data() + got, n) == 0;
            got += n;
        }
        file.reset();
        incoming_.resize(got);
        same = same && got == bytes_.size();

        if (same) {
            key_ = key;  // the kept bytes were read again: the key now stands for them
            readAt_ = now;
            if (const Picture* kept = find(hint)) {
                ++counts_.reused;
                return *kept;
            }
            return decodeAndKeep(bytes_, hint);
        }
        // When the key vouched, this is the kept file, too large to keep its
        // bytes: its other decodes still stand. Otherwise it is a new file.
        if (!vouched) forget();  // the old pictures go before a new copy is made
        DecodeResult result = decodeAndKeep(incoming_, hint);
        if (!vouched && !kept_.empty()) {
            key_ = key;
            readAt_ = now;
            if (incoming_.size() <= kMaxRememberedFileBytes) {
                bytes_.swap(incoming_);
                bytesKept_ = true;
            }
        }
        // A buffer larger than kMaxRememberedFileBytes is let go rather than held between loads.
        if (incoming_.size() > kMaxRememberedFileBytes) std::vector<std::uint8_t>().swap(incoming_);
        return result;
    }

    FileDecodeCounts counts() const noexcept { return counts_; }

private:
    // One decode per hint of the same bytes: the window composes the card at
    // more than one scale on each redraw, each asking with its own hint.
    struct Kept {
        DrawSizeHint hint;
        Picture picture;
    };
    static constexpr std::size_t kKeptHints = 3;

    const Picture* find(DrawSizeHint hint) const noexcept {
        for (const Kept& kept : kept_)
            if (kept.hint == hint) return &kept.picture;
        return nullptr;
    }

    // Decodes bytes of the kept file (or of the file just read) and keeps the picture.
    DecodeResult decodeAndKeep(Bytes bytes, DrawSizeHint hint) {
        ++counts_.decoded;
        DecodeResult result = decodePicture(bytes, hint);
        if (const auto* picture = std::get_if<Picture>(&result)) keep(hint, *picture);
        return result;
    }

    // Only pictures within kMaxRememberedFileBytes, together, are kept.
    void keep(DrawSizeHint hint, const Picture& picture) {
        if (picture.pixels.size() > kMaxRememberedFileBytes) return;
        if (kept_.size() >= kKeptHints) kept_.erase(kept_.begin());
        std::size_t total = picture.pixels.size();
        for (const Kept& kept : kept_) total += kept.picture.pixels.size();
        while (!kept_.empty() && total > kMaxRememberedFileBytes) {
            total -= kept_.front().picture.pixels.size();
            kept_.erase(kept_.begin());
        }
        kept_.push_back(Kept{hint, picture});
    }

    void forget() noexcept {
        kept_.clear();
        bytesKept_ = false;
        key_.reset();
    }

    std::vector<std::uint8_t> bytes_;  // the kept file, as it was read, when bytesKept_
    bool bytesKept_ = false;
    std::optional<FileKey> key_;          // the kept file's key, when anything is kept
    FileTime readAt_;                     // when the kept file was last read (fileClockNow)
    std::vector<std::uint8_t> incoming_;  // the file being loaded now
    std::vector<Kept> kept_;              // oldest first
    FileDecodeCounts counts_;
};

LastFileDecode& lastFileDecode() noexcept {
    static LastFileDecode instance;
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
    try {
        return lastFileDecode().load(path, hint);
    } catch (...) {  // std::bad_alloc from a copy of the remembered picture
        return fail(kOutOfMemory);
    }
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
