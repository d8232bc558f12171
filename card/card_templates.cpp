/*
 * Builds the fixed table of four card templates and serves it by list index. Every entry comes
 * from design(), so all four share the photo area, the text slots, the font and the colour, and
 * differ only in number, list name and artwork name. The 1x backgrounds are decoded from the
 * carried pictures once per index and kept in function statics. Other scales are handed to
 * scaledTemplate.
 */
#include "card/card_templates.h"

#include <mutex>

#include "card/scaled_artwork.h"
#include "pictures/assets.h"
#include "pictures/decoders.h"

namespace card {

namespace {

// The slots must stay in CardText's order, because CardTemplate::text indexes this array by the
// enum's value.
constexpr std::array<TextSlot, kCardTextCount> kSharedTexts{{
    {kNameAt, kNameBlank},
    {kNameInSentenceAt, kNameInSentenceBlank},
    {kSexAt, kSexBlank},
    {kAgeAt, kAgeBlank},
    {kValidityAt, kValidityBlank},
    {kYearAt, kYearBlank},
    {kMonthAt, kMonthBlank},
    {kDayAt, kDayBlank},
}};

CardTemplate design(int number, const char16_t* listName, const char* artworkName) {
    return CardTemplate{number,    listName,    artworkName, kPhotoArea, kSharedTexts,
                        kTextFace, kTextPoints, kTextBold,   kTextColour};
}

// The carried 1x BMP as the canvas draws it, decoded without the handle
// registry (which belongs to one thread).
QImage decodeOneX(int index) {
    // Pictures are numbered from 1, hence index + 1. A decode that yields no Picture gives a null
    // image.
    const pictures::DecodeResult result = pictures::decodePicture(pictures::templatePicture(index + 1));
    const auto* picture = std::get_if<pictures::Picture>(&result);
    if (picture == nullptr) return QImage();
    QImage image(picture->width, picture->height, QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(picture->width);
    for (int y = 0; y < picture->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Source rows are packed at three bytes a pixel (red, green, blue), with no row padding.
        const std::uint8_t* source = picture->pixels.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::size_t x = 0; x < width; ++x, source += 3) row[x] = qRgb(source[0], source[1], source[2]);
    }
    return image;
}

}  // namespace

const std::array<CardTemplate, kTemplateCount>& cardTemplates() {
    // Built on the first call and kept; list index i holds the design numbered i + 1.
    static const std::array<CardTemplate, kTemplateCount> table{
        design(1, u"灌水证(蓝色)", "template-blue"),
        design(2, u"灌水证(紫色)", "template-purple"),
        design(3, u"灌水证(绿色)", "template-brown-a"),
        design(4, u"忽悠证", "template-brown-b"),
    };
    return table;
}

QStringList templateListItems() {
    QStringList items;
    for (const CardTemplate& design : cardTemplates()) items << design.name();
    return items;
}

const CardTemplate* cardTemplate(int index) {
    if (index < 0 || index >= kTemplateCount) return nullptr;
    return &cardTemplates()[static_cast<std::size_t>(index)];
}

const QImage& templateBackground(int index, int scale) {
    static const QImage none;
    if (index < 0 || index >= kTemplateCount) return none;
    // Other scales return before the 1x statics are touched.
    if (scale != 1) return scaledTemplate(index, scale);
    static std::array<std::once_flag, kTemplateCount> decoded;
    static std::array<QImage, kTemplateCount> images;
    const auto i = static_cast<std::size_t>(index);
    // Each index has its own once flag, so concurrent first calls decode a background once and
    // every later call returns the kept image.
    std::call_once(decoded[i], [&] { images[i] = decodeOneX(index); });
    return images[i];
}

}  // namespace card
