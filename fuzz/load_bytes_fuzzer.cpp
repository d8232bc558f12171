// Fuzzes loadPicture from bytes held in memory, the way the carried pictures
// are loaded, and draws whatever loads: at natural size, then to be drawn at
// 1 × 1, which decodes any JPEG of 16 pixels or more at 1/8 (a progressive
// one through the DC-scan walk) and averages other formats down.
#include <cstddef>
#include <cstdint>

#include "fuzz_drawing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const pictures::DrawSizeHint hint : {pictures::DrawSizeHint{}, pictures::DrawSizeHint{1, 1}})
        fuzzing::drawAndUnload(pictures::loadPicture(data, static_cast<std::int64_t>(size), hint));
    return 0;
}
