#include "card/card_composer.h"

#include <QDate>

#include <algorithm>

#include <cstdint>

#include "card/card_layout.h"
#include "card/card_templates.h"
#include "card/text_fit.h"

namespace card {

CardDate CardDate::today() {
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

ComposeResult composeCardWithPhoto(Surface& surface, const CardInputs& inputs, const CardDate& date, int scale,
                                   const QImage& photoInFrame, ComposeResult photo) {
    const int s = std::clamp(scale, 1, kLargestCardScale);
    surface.clear();

    const CardTemplate* design = cardTemplate(inputs.templateIndex);
    if (design == nullptr) return ComposeResult::TemplateOutOfRange;
    surface.drawImage(templateBackground(inputs.templateIndex, s), 0, 0);

    const QRect area = scaledRect(design->photoBox, s);
    surface.drawImage(photoInFrame, area.left(), area.top(), area.width(), area.height());

    // The frame: the area's outermost s rings of pixels, one pen-wide ring each.
    surface.setBrushType(0);
    for (int ring = 0; ring < s; ++ring)
        surface.drawRectangle(area.left() + ring, area.top() + ring, area.left() + area.width() - ring,
                              area.top() + area.height() - ring);

    if (!inputs.drawTexts) return photo;

    useCardFont(surface, *design);
    surface.setTextColour(design->colour);
    surface.setTextScale(s);

    // Each text as the 1x card fits it into its blank (smaller, or cut, when
    // it is too long), at s times its size and point.
    const auto write = [&](CardText which, const QString& text) {
        const FittedText fitted = fitCardText(*design, which, text);
        surface.setTextPixelSize(fitted.pixelSize);
        surface.writeAt(fitted.at.x() * s, fitted.at.y() * s, {fitted.text});
    };
    write(CardText::Name, inputs.name);
    write(CardText::NameInSentence, inputs.name);
    write(CardText::Sex, inputs.sex);
    write(CardText::Age, inputs.age);
    write(CardText::Validity, QString::fromUtf16(kValidityYears));
    // One date for all three parts: three clock readings could straddle
    // midnight and print a day that never was.
    write(CardText::Year, QString::number(date.year));
    write(CardText::Month, QString::number(date.month));
    write(CardText::Day, QString::number(date.day));
    surface.setTextPixelSize(0);
    return photo;
}

}  // namespace card
