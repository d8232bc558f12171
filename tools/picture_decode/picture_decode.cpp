// picture-decode FILE [OUT.ppm]
//
// Loads FILE the way the tool loads a photo (pictures::decodePictureFile, at
// natural size) and prints "KIND WIDTH HEIGHT". Given OUT, also writes the
// picture as drawn at its natural size onto a white surface, as a binary PPM
// (P6): icon transparency blends over white, a GIF's screen outside its image
// is black, and 1-bit PCX shows its 0 bits black and its 1 bits white.
// Whenever FILE does not load (a folder, a device and a pipe included) it
// exits 1 with one line on stderr, "picture-decode: FILE: KIND: REASON".
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "pictures/decoders.h"
#include "pictures/flatten.h"

namespace {

int failWith(const std::string& reason) {
    std::cerr << "picture-decode: " << reason << '\n';
    return 1;
}

std::uint8_t overWhite(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

bool writePpm(const std::string& path, const pictures::Picture& picture) {
    const auto rgba = pictures::flattenPicture(picture, pictures::Rgb{0, 0, 0}, pictures::Rgb{255, 255, 255});
    std::vector<char> bytes;
    const std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    bytes.reserve(header.size() + rgba.size() * 3);
    bytes.insert(bytes.end(), header.begin(), header.end());
    for (const auto& p : rgba) {
        bytes.push_back(static_cast<char>(overWhite(p.r, p.a)));
        bytes.push_back(static_cast<char>(overWhite(p.g, p.a)));
        bytes.push_back(static_cast<char>(overWhite(p.b, p.a)));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

int decode(int argc, char** argv) {
    if (argc < 2 || argc > 3) return failWith("usage: picture-decode FILE [OUT.ppm]");
    const std::string path = argv[1];
    const auto result = pictures::decodePictureFile(path);
    if (const auto* failure = std::get_if<pictures::Failure>(&result))
        return failWith(path + ": " + pictures::failureKindName(failure->kind) + ": " + failure->reason);
    const auto& picture = std::get<pictures::Picture>(result);
    std::cout << pictures::kindName(picture.kind) << ' ' << picture.width << ' ' << picture.height << '\n';
    if (argc == 3 && !writePpm(argv[2], picture)) return failWith(std::string(argv[2]) + ": cannot be written");
    return 0;
}

}  // namespace

// Nothing thrown gets past main: whatever goes wrong ends in exit status 1
// and one line.
int main(int argc, char** argv) {
    try {
        return decode(argc, argv);
    } catch (const std::bad_alloc&) {
        return failWith("out of memory");
    } catch (const std::exception& error) {
        return failWith(error.what());
    } catch (...) {
        return failWith("unexpected failure");
    }
}
