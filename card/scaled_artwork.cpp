#include "card/scaled_artwork.h"

#include <QString>

#include <array>
#include <mutex>

#include "pictures/assets.h"

namespace card {

namespace {

// Resource names as the artwork generator writes them, without "@Nx.png":
// the four templates in list order, then the default photo.
constexpr std::array<const char*, pictures::kTemplateCount + 1> kNames{
    "template-blue", "template-purple", "template-brown-a", "template-brown-b", "default-photo"};
constexpr int kScaledCount = kLargestCardScale - 1;  // the scales above 1

struct Kept {
    std::once_flag loaded;
    QImage image;
};

const QImage& kept(std::size_t picture, int scale) {
    static std::array<std::array<Kept, kScaledCount>, kNames.size()> images;
    static const QImage none;
    if (picture >= kNames.size() || scale < 2 || scale > kLargestCardScale) return none;
    Kept& entry = images[picture][static_cast<std::size_t>(scale - 2)];
    std::call_once(entry.loaded, [&] {
        const QString name = QStringLiteral(":/artwork/%1@%2x.png").arg(QLatin1String(kNames[picture])).arg(scale);
        // Opaque, in the canvas's own format: drawn unstretched it is a copy.
        entry.image = QImage(name).convertToFormat(QImage::Format_RGB32);
        // Qt reads "@3x" in a name as a device pixel ratio of 3, which would
        // have the painter draw the picture at a third of its size; the card
        // canvas counts pixels.
        entry.image.setDevicePixelRatio(1);
    });
    return entry.image;
}

}  // namespace

const QImage& scaledTemplate(int index, int scale) {
    static const QImage none;
    if (index < 0 || index >= pictures::kTemplateCount) return none;
    return kept(static_cast<std::size_t>(index), scale);
}

const QImage& scaledDefaultPhoto(int scale) { return kept(pictures::kTemplateCount, scale); }

}  // namespace card
