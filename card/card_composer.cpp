#include "card/card_composer.h"

#include <QDate>
#include <QFile>

#include <cstdint>

#include "card/card_layout.h"
#include "card/photo_path.h"
#include "pictures/assets.h"
#include "pictures/picture.h"

namespace card {

namespace {

pictures::PictureHandle loadBytes(std::span<const std::uint8_t> bytes) {
    return pictures::loadPicture(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void write(Surface& surface, QPoint at, TextValue value) { surface.writeAt(at.x(), at.y(), {std::move(value)}); }

}  // namespace

CardDate CardDate::today() {
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

ComposeResult composeCard(Surface& surface, const CardInputs& inputs, const CardDate& date) {
    surface.clear();

    if (inputs.templateIndex < 0 || inputs.templateIndex >= kTemplateCount) return ComposeResult::TemplateOutOfRange;
    const pictures::PictureHandle card = loadBytes(pictures::templatePicture(inputs.templateIndex + 1));
    surface.drawPicture(card, 0, 0);
    pictures::unloadPicture(card);

    // Only the existence test chooses between the file and the default photo;
    // a file that is no picture loads as 0 and leaves the template showing.
    const QString photoPath = trimPhotoPath(inputs.photoPath);
    ComposeResult result = ComposeResult::DefaultPhoto;
    pictures::PictureHandle photo = 0;
    if (photoPathExists(photoPath)) {
        // The photo is only ever drawn at the photo area's size, so a JPEG can
        // be decoded at a reduced scale, and an unchanged file is not decoded again.
        const pictures::DrawSizeHint photoSize{kPhotoArea.width(), kPhotoArea.height()};
        photo = pictures::loadPicture(QFile::encodeName(photoPath).toStdString(), photoSize);
        result = photo != 0 ? ComposeResult::PhotoLoaded : ComposeResult::PhotoNotAPicture;
    } else {
        photo = loadBytes(pictures::defaultPhoto());
    }
    surface.drawPicture(photo, kPhotoArea.left(), kPhotoArea.top(), kPhotoArea.width(), kPhotoArea.height());
    pictures::unloadPicture(photo);

    surface.setBrushType(0);
    surface.drawRectangle(kPhotoArea.left(), kPhotoArea.top(), kPhotoArea.left() + kPhotoArea.width(),
                          kPhotoArea.top() + kPhotoArea.height());

    // One field at a time, each write keeping the others.
    surface.setFontField(FontField::FaceName, QString::fromUtf16(kTextFace));
    surface.setFontField(FontField::Size, kTextPoints);
    surface.setFontField(FontField::Bold, kTextBold ? 1 : 0);
    surface.setTextColour(kTextColour);

    write(surface, kNameAt, inputs.name);
    write(surface, kNameInSentenceAt, inputs.name);
    write(surface, kSexAt, inputs.sex);
    write(surface, kAgeAt, inputs.age);
    write(surface, kValidityAt, QString::fromUtf16(kValidityYears));
    // One date for all three parts: three clock readings could straddle
    // midnight and print a day that never was.
    write(surface, kYearAt, std::int64_t{date.year});
    write(surface, kMonthAt, std::int64_t{date.month});
    write(surface, kDayAt, std::int64_t{date.day});
    return result;
}

}  // namespace card
