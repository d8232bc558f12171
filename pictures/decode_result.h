// What a decoder gives back: a picture, or a failure with a category and a
// short reason meant for developers and command-line tools (the tool itself
// only ever sees handle 0).
//
// Every way a decoder can fail is a named FailureCode listed at the top of
// its file, its reason starting with the decoder's name ("gif: …"), so each
// reason is written once and says where it came from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "picture.h"

namespace pictures {

enum class FailureKind : std::uint8_t { Malformed, Unsupported, TooLarge, Truncated, OutOfMemory, Unreadable };

// The kind in a few lowercase words ("too large"), for messages.
const char* failureKindName(FailureKind kind) noexcept;

struct FailureCode {
    FailureKind kind;
    const char* reason;
};

struct Failure {
    FailureKind kind = FailureKind::Malformed;
    std::string reason;
    int systemError = 0;  // errno, when the system refused to open the file
};

using DecodeResult = std::variant<Picture, Failure>;

// The one way to make a Failure. It never throws: when even the reason cannot
// be copied (memory is exhausted) the failure keeps its kind without it.
inline Failure fail(const FailureCode& code) noexcept {
    try {
        return Failure{code.kind, code.reason};
    } catch (...) {
        return Failure{code.kind, {}};
    }
}

using Bytes = std::span<const std::uint8_t>;

}  // namespace pictures
