#include "file_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "decoders.h"
#include "limits.h"
#include "picture_file.h"

namespace pictures {

namespace {

// How a load can fail before any decoder sees the bytes.
constexpr FailureCode kNoPath{FailureKind::Unreadable, "empty file name"};
constexpr FailureCode kCannotOpen{FailureKind::Unreadable, "cannot be opened"};
constexpr FailureCode kNotRegularFile{FailureKind::Unreadable, "not a regular file"};
constexpr FailureCode kFileTooLarge{FailureKind::TooLarge, "file larger than any picture the tool reads"};
constexpr FailureCode kOutOfMemory{FailureKind::OutOfMemory, "out of memory while loading the file"};

}  // namespace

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
struct FileDecoder::Impl {
    static constexpr std::size_t kComparePiece = 256 * 1024;

    DecodeResult load(const std::string& path, DrawSizeHint hint) {
        if (path.empty()) return fail(kNoPath);
        const FileTime now = fileClockNow();  // before the file is opened: see keyStillVouches
        FileStatus status = FileStatus::Ok;
        auto file = PictureFile::open(path, status);
        if (!file) {
            const int error = errno;
            Failure failure = fail(status == FileStatus::NotRegular ? kNotRegularFile : kCannotOpen);
            if (status == FileStatus::CannotOpen) failure.systemError = error;
            return failure;
        }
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

FileDecoder::FileDecoder() : impl_(std::make_unique<Impl>()) {}
FileDecoder::~FileDecoder() = default;

DecodeResult FileDecoder::load(const std::string& path, DrawSizeHint hint) noexcept {
    try {
        return impl_->load(path, hint);
    } catch (...) {  // std::bad_alloc from a copy of the remembered picture
        return fail(kOutOfMemory);
    }
}

bool FileDecoder::unchanged(const std::string& path) const noexcept {
    if (path.empty() || !impl_->key_) return false;
    const FileTime now = fileClockNow();
    FileStatus status = FileStatus::Ok;
    const auto file = PictureFile::open(path, status);
    return file && file->key() == *impl_->key_ && keyStillVouches(*impl_->key_, impl_->readAt_, now);
}

FileDecodeCounts FileDecoder::counts() const noexcept { return impl_->counts(); }

}  // namespace pictures
