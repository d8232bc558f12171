#include "card_renderer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "card/card_layout.h"
#include "card/photo_path.h"
#include "card/card_image.h"
#include "files/write_file.h"
#include "job_fields.h"
#include "photo_problem.h"

namespace render {

namespace {

QString written(const QString& path, std::span<const std::uint8_t> bytes) {
    const files::WriteResult result = files::writeFile(path, {bytes}, files::WriteMode::Batch);
    if (result.ok) return {};
    return QStringLiteral("cannot write %1: %2").arg(path, result.reason);
}

}  // namespace

CardRenderer::CardRenderer() = default;

QString CardRenderer::render(const CardJob& job) {
    if (job.scale < 1 || job.scale > card::kLargestCardScale)
        return QStringLiteral("scale must be 1 to %1").arg(card::kLargestCardScale);
    if (job.scale > 1 && card::imageTypeOf(job.outputPath) == card::ImageType::Bmp)
        return QStringLiteral("a card at scale %1 is written only as PNG or JPEG (a BMP card is always %2 x %3)")
            .arg(job.scale)
            .arg(card::kCardWidth)
            .arg(card::kCardHeight);
    document_.setInputs(job.inputs);
    document_.setDate(job.date);
    document_.loadPhotoNow();  // the renderer waits for its photo
    lastScale_ = job.scale;
    const QImage& picture = document_.card(job.scale);
    if (document_.result() == card::ComposeResult::TemplateOutOfRange)
        return QStringLiteral("template must be 1 to %1").arg(card::kTemplateCount);
    const QString photo = card::trimPhotoPath(job.inputs.photoPath);
    if (!photo.isEmpty() && document_.photoState() != card::PhotoState::Loaded)
        return QStringLiteral("photo ") + photo + QLatin1Char(' ') + photoProblem(document_.photoFailure());
    // The file's type follows its name's extension, as the window saves it.
    const std::vector<std::uint8_t> bytes = card::encodeImage(picture, card::imageTypeOf(job.outputPath));
    if (bytes.empty()) return QStringLiteral("the card canvas gave no picture");
    return written(job.outputPath, bytes);
}

}  // namespace render
