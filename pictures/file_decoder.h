// The one way a picture file is loaded: a decoder of files that remembers
// the last file it decoded, so that asking again for an unchanged file costs
// an fstat instead of a read and a decode.
//
// Each FileDecoder is independent: the card document owns one for its photo,
// and loadPicture(path) (picture.h) uses one of its own. One object is used
// from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "decode_result.h"
#include "picture.h"

namespace pictures {

class FileDecoder {
public:
    FileDecoder();
    ~FileDecoder();
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;

    // Decodes the file at `path` (UTF-8) for `hint`, as loadPicture(path,
    // hint) describes: only a regular file of at most kMaxFileBytes is read,
    // and an unchanged file's kept decode (or kept bytes) is reused.
    DecodeResult load(const std::string& path, DrawSizeHint hint) noexcept;

    // Whether the file at `path` is, without reading it, the one whose
    // decode is kept: it opens and examines the file (fstat) and answers yes
    // only when its key is the kept one and still vouches for the kept bytes.
    // No means "read it to know", not "it changed".
    bool unchanged(const std::string& path) const noexcept;

    FileDecodeCounts counts() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pictures
