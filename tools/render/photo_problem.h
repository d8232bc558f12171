// Why a photo the card could not show did not load, for the one-line message
// tessivanev-render gives where the window would silently leave the default
// photo or the template showing.
#pragma once

#include <QString>

namespace render {

// `path` is a photo path the card did not draw: it names nothing, or what it
// names does not load. The reason: the file cannot be opened or read, or
// what the decoder says of its bytes.
QString photoProblem(const QString& path);

}  // namespace render
