#include "card_renderer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "card/card_image.h"
#include "card/card_layout.h"
#include "card/photo_path.h"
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

bool hasHandFraming(const CardJob& job) {
    return job.inputs.crop.has_value() && job.inputs.fit != card::PhotoFit::Stretch;
}

bool isPdfPath(const QString& path) { return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

const card::SheetGeometry& CardRenderer::defaultSheet() {
    static const card::SheetGeometry sheet = *card::sheetGeometry(card::Paper::A4);
    return sheet;
}

CardRenderer::CardRenderer() = default;

QString CardRenderer::render(const CardJob& job, const card::SheetGeometry& sheet) {
    if (isPdfPath(job.outputPath)) {
        card::PrintedCard printed;
        if (QString problem = composePrinted(job, printed); !problem.isEmpty()) return problem;
        const card::PrintedCard* cards[] = {&printed};
        const std::vector<std::uint8_t> pdf = card::cardsPdf(sheet, cards, job.inputs.name);
        if (pdf.empty()) return QStringLiteral("the card gave no PDF");
        return written(job.outputPath, pdf);
    }
    if (QString problem = compose(job); !problem.isEmpty()) return problem;
    return write(job);
}

// What became of the job's card in the document: nothing when it is as
// asked, else why not.
QString CardRenderer::problem(const CardJob& job) const {
    if (document_.result() == card::ComposeResult::TemplateOutOfRange)
        return QStringLiteral("template must be 1 to %1").arg(card::kTemplateCount);
    const QString photo = card::trimPhotoPath(job.inputs.photoPath);
    if (!photo.isEmpty() && document_.photoState() != card::PhotoState::Loaded)
        return QStringLiteral("photo ") + photo + QLatin1Char(' ') + photoProblem(document_.photoFailure());
    return {};
}

void CardRenderer::prepare(const CardJob& job) {
    // A hand framing is given in the photo's own pixels, so its photo is
    // decoded whole. Without one the photo is decoded as the window decodes
    // it, for the largest card, and the card is the window's exactly.
    if (const bool fullSize = hasHandFraming(job); fullSize != fullSize_) {
        fullSize_ = fullSize;
        document_.setFullSizePhoto(fullSize);
        // The decode made for the other size is not reused.
        document_.setPhotoText(QString());
        document_.loadPhotoNow();
    }
    document_.setInputs(job.inputs);
    document_.setDate(job.date);
    document_.loadPhotoNow();  // the renderer waits for its photo
    // A different photo drops the hand framing, as in the window; the job's
    // framing belongs to the job's photo.
    document_.setCrop(job.inputs.crop);
}

std::optional<PhotoPixelsFraming> CardRenderer::framing(const CardJob& job) {
    if (hasHandFraming(job) == fullSize_ && fullSize_) {
        if (const auto shown = document_.framing()) return PhotoPixelsFraming{*shown, document_.photoSize()};
        return std::nullopt;
    }
    // The card's photo was decoded for the card: the same framing is found
    // again on the whole photo.
    card::CardDocument whole;
    whole.setFullSizePhoto(true);
    whole.setInputs(job.inputs);
    whole.loadPhotoNow();
    whole.setCrop(job.inputs.crop);
    if (const auto shown = whole.framing()) return PhotoPixelsFraming{*shown, whole.photoSize()};
    return std::nullopt;
}

QString CardRenderer::compose(const CardJob& job) {
    if (job.scale < 1 || job.scale > card::kLargestCardScale)
        return QStringLiteral("scale must be 1 to %1").arg(card::kLargestCardScale);
    if (job.scale > 1 && card::imageTypeOf(job.outputPath) == card::ImageType::Bmp)
        return QStringLiteral("a card at scale %1 is written only as PNG or JPEG (a BMP card is always %2 x %3)")
            .arg(job.scale)
            .arg(card::kCardWidth)
            .arg(card::kCardHeight);
    prepare(job);
    lastScale_ = job.scale;
    document_.card(job.scale);
    return problem(job);
}

QString CardRenderer::write(const CardJob& job) {
    // The file's type follows its name's extension, as the window saves it.
    const std::vector<std::uint8_t> bytes = card::encodeImage(card(), card::imageTypeOf(job.outputPath));
    if (bytes.empty()) return QStringLiteral("the card canvas gave no picture");
    return written(job.outputPath, bytes);
}

QString CardRenderer::composePrinted(const CardJob& job, card::PrintedCard& printed) {
    prepare(job);
    printed = card::printedCard(document_);
    return problem(job);
}

}  // namespace render
