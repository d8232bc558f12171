// Why a photo the card could not show did not load, for the one-line message
// tessivanev-render gives where the window would silently leave the default
// photo or the template showing.
#pragma once

#include <QString>

#include <optional>

#include "pictures/decode_result.h"

namespace render {

// Why a photo path the card did not draw failed: `failure` is what its
// decode said (the file cannot be opened or read, or what the decoder says
// of its bytes), or nothing when the path names nothing.
QString photoProblem(const std::optional<pictures::Failure>& failure);

}  // namespace render
