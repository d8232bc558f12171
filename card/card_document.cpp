#include "card/card_document.h"

#include <QDir>
#include <QFile>

#include <mutex>

#include <sys/stat.h>
#include <utility>

#include "card/card_templates.h"
#include "card/face_finder.h"
#include "card/photo_framing.h"
#include "card/photo_path.h"
#include "card/scaled_artwork.h"
#include "pictures/assets.h"
#include "pictures/decoders.h"
#include "pictures/file_decoder.h"

namespace card {

namespace {

constexpr std::size_t kScales = kLargestCardScale;

std::size_t slot(int scale) { return static_cast<std::size_t>(std::clamp(scale, 1, kLargestCardScale) - 1); }

// The photo box of the template in use (every template's, when the index is
// out of range: the card then shows no photo anyway).
QRect photoBoxOf(int templateIndex) {
    const CardTemplate* design = cardTemplate(templateIndex);
    return design != nullptr ? design->photoBox : kPhotoArea;
}

// The carried placeholder as the canvas draws it at `scale`: at 1x the
// carried BMP, above it the artwork drawn at that scale.
QImage defaultPhoto(int scale) {
    if (scale > 1) return scaledDefaultPhoto(scale);
    static const QImage oneX = [] {
        const pictures::DecodeResult result = pictures::decodePicture(pictures::defaultPhoto());
        const auto* picture = std::get_if<pictures::Picture>(&result);
        return picture != nullptr ? pictureImage(*picture, DrawingState::cardCanvas()) : QImage();
    }();
    return oneX;
}

// What stat says of an entry that changes whenever its content does:
// device, inode, size, and the modification and status-change times.
std::optional<std::array<std::int64_t, 7>> entryKey(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return std::array<std::int64_t, 7>{static_cast<std::int64_t>(info.st_dev),
                                       static_cast<std::int64_t>(info.st_ino),
                                       static_cast<std::int64_t>(info.st_size),
                                       info.st_mtim.tv_sec,
                                       info.st_mtim.tv_nsec,
                                       info.st_ctim.tv_sec,
                                       info.st_ctim.tv_nsec};
}

// The photo's decoder, shared with decodes still running on a worker when
// the document goes.
struct Decoder {
    std::mutex busy;
    pictures::FileDecoder files;
};

}  // namespace

struct CardDocument::Impl {
    Clock clock;
    CardInputs inputs;
    QString baseFolder;
    std::optional<CardDate> fixedDate;
    CardDate clockDate;

    // The photo: the entry the box names, the request the card waits for
    // (0 for none), and the decode it shows.
    QString file;
    PhotoState state = PhotoState::Default;
    bool pathChecked = false;
    std::uint64_t request = 0;
    std::uint64_t lastRequest = 0;
    std::shared_ptr<const PhotoDecode> shown;
    std::optional<pictures::Failure> failure;
    std::shared_ptr<Decoder> decoder = std::make_shared<Decoder>();
    bool fullSize = false;

    // What was composed: the photo drawn into its frame, and the card, at
    // each scale. While a decode is pending the photo frames stay as they
    // were, so the card keeps the photo it showed.
    std::array<std::optional<QImage>, kScales> framed;
    std::array<std::optional<Surface>, kScales> surfaces;
    std::array<bool, kScales> composed{};
    ComposeResult result = ComposeResult::DefaultPhoto;
    std::uint64_t compositions = 0;

    void cardChanged() { composed.fill(false); }
    void photoChanged() {
        for (auto& frame : framed) frame.reset();
        cardChanged();
    }

    ComposeResult photoResult() const {
        switch (state) {
        case PhotoState::Default: return ComposeResult::DefaultPhoto;
        case PhotoState::Pending: return ComposeResult::PhotoPending;
        case PhotoState::Loaded: return ComposeResult::PhotoLoaded;
        case PhotoState::Failed: return ComposeResult::PhotoNotAPicture;
        }
        return ComposeResult::DefaultPhoto;
    }

    bool photoShown() const { return state == PhotoState::Loaded && shown && !shown->picture.isNull(); }

    // The crop of the photo shown, in its pixels: the hand framing, else the
    // fit's own (the whole photo when stretched).
    QRectF crop() const {
        const QSize photo = shown->picture.size();
        const QSize frame = photoBoxOf(inputs.templateIndex).size();
        if (inputs.fit == PhotoFit::Stretch) return QRectF(QPointF(0, 0), QSizeF(photo));
        if (inputs.crop) return fitCrop(photo, frame, *inputs.crop);
        return automaticFraming(photo, frame, shown->faces, inputs.fit).crop;
    }

    // The photo as drawn into its frame at `scale`: the crop scaled into the
    // area, or, stretched, the whole picture squeezed in as the canvas
    // stretches a picture (as the placeholder always is).
    const QImage& framedPhoto(int scale, bool smooth) {
        std::optional<QImage>& frame = framed[slot(scale)];
        if (frame) return *frame;
        const QRect area = scaledRect(photoBoxOf(inputs.templateIndex), scale);
        if (photoShown() && inputs.fit != PhotoFit::Stretch) {
            frame = framePhoto(shown->picture, crop(), area.size());
            return *frame;
        }
        QImage source;
        if (state == PhotoState::Default) source = defaultPhoto(scale);
        else if (photoShown()) source = shown->picture;
        // Pending with no frame kept at this scale shows an empty frame.
        if (!source.isNull() && source.size() != area.size())
            source = source.scaled(area.size(), Qt::IgnoreAspectRatio,
                                   smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        frame = source;
        return *frame;
    }

    Surface& surface(int scale) {
        std::optional<Surface>& kept = surfaces[slot(scale)];
        if (!kept) kept.emplace(cardSize(scale).width(), cardSize(scale).height(), DrawingState::cardCanvas());
        return *kept;
    }
};

CardDocument::CardDocument(Clock clock) : impl_(std::make_unique<Impl>()) {
    impl_->clock = clock ? std::move(clock) : Clock(&CardDate::today);
    impl_->clockDate = impl_->clock();
}

CardDocument::~CardDocument() = default;

void CardDocument::setTemplateIndex(int index) {
    if (impl_->inputs.templateIndex == index) return;
    const bool sameBox = photoBoxOf(index) == photoBoxOf(impl_->inputs.templateIndex);
    impl_->inputs.templateIndex = index;
    if (sameBox) impl_->cardChanged();
    else impl_->photoChanged();
}

void CardDocument::setPhotoText(const QString& text) {
    if (impl_->inputs.photoPath == text && impl_->pathChecked) return;
    impl_->inputs.photoPath = text;
    checkPhoto();
}

void CardDocument::setBaseFolder(const QString& folder) {
    if (impl_->baseFolder == folder) return;
    impl_->baseFolder = folder;
    if (impl_->pathChecked) checkPhoto();
}

void CardDocument::setName(const QString& name) {
    if (impl_->inputs.name == name) return;
    impl_->inputs.name = name;
    impl_->cardChanged();
}

void CardDocument::setSex(const QString& sex) {
    if (impl_->inputs.sex == sex) return;
    impl_->inputs.sex = sex;
    impl_->cardChanged();
}

void CardDocument::setAge(const QString& age) {
    if (impl_->inputs.age == age) return;
    impl_->inputs.age = age;
    impl_->cardChanged();
}

void CardDocument::setInputs(const CardInputs& inputs) {
    setFit(inputs.fit);
    setCrop(inputs.crop);
    setTemplateIndex(inputs.templateIndex);
    setName(inputs.name);
    setSex(inputs.sex);
    setAge(inputs.age);
    setPhotoText(inputs.photoPath);
    if (impl_->inputs.drawTexts != inputs.drawTexts) {
        impl_->inputs.drawTexts = inputs.drawTexts;
        impl_->cardChanged();
    }
}

void CardDocument::setDate(std::optional<CardDate> date) {
    if (impl_->fixedDate == date) return;
    const CardDate before = this->date();
    impl_->fixedDate = date;
    if (!date) impl_->clockDate = impl_->clock();
    if (this->date() != before) impl_->cardChanged();
}

const CardInputs& CardDocument::inputs() const { return impl_->inputs; }
const QString& CardDocument::baseFolder() const { return impl_->baseFolder; }

CardDate CardDocument::date() const { return impl_->fixedDate.value_or(impl_->clockDate); }

bool CardDocument::refreshDate() {
    if (impl_->fixedDate) return false;
    const CardDate now = impl_->clock();
    if (now == impl_->clockDate) return false;
    impl_->clockDate = now;
    impl_->cardChanged();
    return true;
}

bool CardDocument::checkPhoto() {
    Impl& d = *impl_;
    d.pathChecked = true;
    // Only the existence test chooses between the file and the placeholder;
    // a file that is no picture fails to decode and leaves the template showing.
    const QString resolved = resolvePhotoPath(trimPhotoPath(d.inputs.photoPath), d.baseFolder);
    const QString file = photoPathExists(resolved) ? resolved : QString();
    if (file.isEmpty()) {
        if (d.state != PhotoState::Default || !d.file.isEmpty()) {
            d.file.clear();
            d.state = PhotoState::Default;
            d.request = 0;
            d.failure.reset();
            d.photoChanged();
        }
        return false;
    }
    if (file != d.file || d.state == PhotoState::Default) {
        // A different photo gets its own automatic framing.
        if (file != d.file) d.inputs.crop.reset();
        d.file = file;
        d.state = PhotoState::Pending;
        d.failure.reset();
        d.request = ++d.lastRequest;
        d.cardChanged();
        return true;
    }
    if (d.request != 0) return true;
    // The file decoded last: unchanged when its key still vouches for the
    // bytes read. While a decode runs the decoder is busy and its answer
    // comes with that decode.
    bool unchanged = true;
    if (d.state == PhotoState::Failed) {
        // A file that did not load is not read again while it looks the same.
        unchanged = d.shown && d.shown->entry && entryKey(d.file) == d.shown->entry;
    } else if (std::unique_lock lock(d.decoder->busy, std::try_to_lock); lock.owns_lock()) {
        unchanged = d.decoder->files.unchanged(QFile::encodeName(d.file).toStdString());
    }
    if (unchanged) return false;
    d.request = ++d.lastRequest;
    return true;
}

PhotoState CardDocument::photoState() const { return impl_->state; }
const std::optional<pictures::Failure>& CardDocument::photoFailure() const { return impl_->failure; }
const QString& CardDocument::photoFile() const { return impl_->file; }

PhotoRequest CardDocument::photoRequest() const {
    if (impl_->request == 0) return {};
    return {impl_->file, impl_->request};
}

CardDocument::PhotoJob CardDocument::photoJob(const PhotoRequest& request) const {
    // Decoded for the largest card: the smaller ones are drawn from it.
    const QRect largest = scaledRect(photoBoxOf(impl_->inputs.templateIndex), kLargestCardScale);
    const pictures::DrawSizeHint hint =
        impl_->fullSize ? pictures::DrawSizeHint{} : pictures::DrawSizeHint{largest.width(), largest.height()};
    // Faces are looked for once per photo, here, off the owner's thread;
    // the renderer skips them when its fit does not use them.
    const bool wantFaces = !impl_->fullSize || impl_->inputs.fit == PhotoFit::Face;
    return [decoder = impl_->decoder, request, hint, wantFaces] {
        auto decode = std::make_shared<PhotoDecode>();
        decode->path = request.path;
        decode->request = request.number;
        decode->entry = entryKey(request.path);
        const std::lock_guard lock(decoder->busy);
        pictures::DecodeResult result = decoder->files.load(QFile::encodeName(request.path).toStdString(), hint);
        if (auto* failure = std::get_if<pictures::Failure>(&result)) {
            decode->failure = std::move(*failure);
        } else {
            decode->picture = pictureImage(std::get<pictures::Picture>(result), DrawingState::cardCanvas());
            if (wantFaces && !decode->picture.isNull()) decode->faces = findFaces(decode->picture);
            if (decode->picture.isNull())
                decode->failure =
                    pictures::Failure{pictures::FailureKind::OutOfMemory, "out of memory drawing the picture", 0};
        }
        return std::shared_ptr<const PhotoDecode>(std::move(decode));
    };
}

bool CardDocument::acceptPhoto(const std::shared_ptr<const PhotoDecode>& decode) {
    Impl& d = *impl_;
    if (!decode || decode->request == 0 || decode->request != d.request) return false;
    d.request = 0;
    d.shown = decode;
    d.failure = decode->failure;
    d.state = decode->picture.isNull() ? PhotoState::Failed : PhotoState::Loaded;
    d.photoChanged();
    return true;
}

void CardDocument::loadPhotoNow() {
    checkPhoto();
    if (const PhotoRequest request = photoRequest(); request.valid()) acceptPhoto(decodePhoto(request));
}

pictures::FileDecodeCounts CardDocument::photoDecodeCounts() const {
    const std::lock_guard lock(impl_->decoder->busy);
    return impl_->decoder->files.counts();
}

ComposeResult CardDocument::composeOn(Surface& surface, int scale) {
    const int s = std::clamp(scale, 1, kLargestCardScale);
    ++impl_->compositions;
    impl_->result = composeCardWithPhoto(surface, impl_->inputs, date(), s,
                                         impl_->framedPhoto(s, surface.smoothStretching()), impl_->photoResult());
    return impl_->result;
}

const QImage& CardDocument::card(int scale) {
    const std::size_t i = slot(scale);
    Surface& surface = impl_->surface(scale);
    if (!impl_->composed[i]) {
        composeOn(surface, scale);
        impl_->composed[i] = true;
    }
    return surface.memoryPicture();
}

void CardDocument::setFit(PhotoFit fit) {
    if (impl_->inputs.fit == fit) return;
    impl_->inputs.fit = fit;
    impl_->inputs.crop.reset();
    impl_->photoChanged();
}

void CardDocument::setCrop(std::optional<QRectF> crop) {
    if (impl_->inputs.crop == crop) return;
    impl_->inputs.crop = crop;
    impl_->photoChanged();
}

void CardDocument::panPhoto(QPointF delta) {
    if (!impl_->photoShown() || impl_->inputs.fit == PhotoFit::Stretch) return;
    const QSize photo = impl_->shown->picture.size();
    const QSize frame = photoBoxOf(impl_->inputs.templateIndex).size();
    const QRectF crop = impl_->crop();
    // The photo follows the pointer: the crop moves the other way.
    const double perCardPixel = crop.width() / frame.width();
    setCrop(panCrop(photo, frame, crop, -delta * perCardPixel));
}

void CardDocument::zoomPhoto(QPointF at, double factor) {
    if (!impl_->photoShown() || impl_->inputs.fit == PhotoFit::Stretch || factor <= 0) return;
    const QSize photo = impl_->shown->picture.size();
    const QRect box = photoBoxOf(impl_->inputs.templateIndex);
    const QRectF crop = impl_->crop();
    const double perCardPixel = crop.width() / box.width();
    const QPointF onPhoto = crop.topLeft() + (at - QPointF(box.topLeft())) * perCardPixel;
    setCrop(zoomCrop(photo, box.size(), crop, onPhoto, factor));
}

std::optional<PhotoFraming> CardDocument::framing() const {
    if (!impl_->photoShown()) return std::nullopt;
    const QSize photo = impl_->shown->picture.size();
    return PhotoFraming{impl_->crop(), chooseFace(photo, impl_->shown->faces)};
}

QSize CardDocument::photoSize() const { return impl_->photoShown() ? impl_->shown->picture.size() : QSize(); }

void CardDocument::setFullSizePhoto(bool full) {
    if (impl_->fullSize == full) return;
    impl_->fullSize = full;
    // A photo already decoded at the other size is decoded again.
    if (!impl_->file.isEmpty()) impl_->request = ++impl_->lastRequest;
}

ComposeResult CardDocument::result() const { return impl_->result; }

std::uint64_t CardDocument::compositions() const { return impl_->compositions; }

ComposeResult composeCard(Surface& surface, const CardInputs& inputs, const CardDate& date, int scale) {
    CardDocument document([date] { return date; });
    document.setInputs(inputs);
    document.loadPhotoNow();
    return document.composeOn(surface, scale);
}

}  // namespace card
