#include "card/card_sheet.h"

#include <QBuffer>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include "card/canvas_font.h"
#include "card/card_templates.h"
#include "card/text_fit.h"

namespace card {

namespace {

constexpr int kPrintScale = kLargestCardScale;  // the pictures are drawn from the 3x card
constexpr double kMmPerInch = 25.4;

// Radicals whose glyph in the card fonts is an ideograph's: radical →
// ideograph. CJK fonts draw the Kangxi radicals (U+2F00 to U+2FD5) and most
// of the supplement's (U+2E80 to U+2EF3) with the very glyph of the
// ideograph they stand for, "⼥" (U+2F25) with that of "女", "⻢" (U+2EE2)
// with that of "马".
using RadicalMap = QHash<char16_t, char16_t>;

// The face a font draws with, whatever its size: glyph numbers do not
// change with the size.
QString faceKey(const QFont& font) {
    return QStringLiteral("%1/%2/%3").arg(font.family()).arg(font.weight()).arg(font.style());
}

RadicalMap radicalIdeographs(const QFont& font) {
    static std::mutex mutex;
    static QHash<QString, RadicalMap> kept;
    const std::lock_guard lock(mutex);
    const QString key = faceKey(font);
    if (const auto found = kept.constFind(key); found != kept.constEnd()) return *found;
    RadicalMap map;
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        QString radicals;
        for (char16_t c = 0x2E80; c <= 0x2FDF; ++c) radicals += QChar(c);
        QHash<quint32, char16_t> radicalOfGlyph;
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
        for (qsizetype i = 0; i < radicalGlyphs.size() && i < radicals.size(); ++i)
            if (radicalGlyphs[i] != 0) radicalOfGlyph.insert(radicalGlyphs[i], radicals.at(i).unicode());
        QString ideographs;  // the unified ideographs of the Basic Multilingual Plane
        for (char16_t c = 0x3400; c <= 0x4DBF; ++c) ideographs += QChar(c);
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c) ideographs += QChar(c);
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i) {
            const auto radical = radicalOfGlyph.constFind(glyphs[i]);
            if (radical != radicalOfGlyph.constEnd() && !map.contains(*radical))
                map.insert(*radical, ideographs.at(i).unicode());
        }
    }
    kept.insert(key, map);
    return map;
}

// Qt's PDF writer maps each glyph back to the lowest code point the font
// gives it, so an ideograph drawn with a radical's glyph would be extracted
// and searched as the radical: "女" as "⼥", "小" as "⼩", "马" as "⻢". This
// puts the ideograph in the ToUnicode maps instead: the one `radicals`
// gives, else the radical's compatibility decomposition. Both are four hex
// digits, so the file's offsets and lengths stay as they are. A range
// mapping several codes from a radical on is left alone.
void mendRadicalsInToUnicode(std::vector<std::uint8_t>& pdf, const RadicalMap& radicals) {
    const auto text = [&](std::size_t at, std::size_t length) {
        return std::string_view(reinterpret_cast<const char*>(pdf.data()) + at, length);
    };
    const std::string_view all = text(0, pdf.size());
    const auto mendHex = [&](std::size_t at) {  // `at`: a "<XXXX>" destination
        if (at + 6 > pdf.size() || pdf[at] != '<' || pdf[at + 5] != '>') return;
        bool ok = false;
        const uint code = QString::fromLatin1(text(at + 1, 4).data(), 4).toUInt(&ok, 16);
        if (!ok || code < 0x2E80 || code > 0x2FDF) return;
        char16_t ideograph = radicals.value(char16_t(code), 0);
        if (ideograph == 0) {
            const QString decomposed = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
            if (decomposed.size() != 1 || decomposed.at(0).unicode() == code) return;
            ideograph = decomposed.at(0).unicode();
        }
        const QByteArray hex = QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0');
        std::copy(hex.begin(), hex.end(), pdf.begin() + std::ptrdiff_t(at + 1));
    };
    for (const bool ranges : {true, false}) {
        const std::string_view begin = ranges ? "beginbfrange" : "beginbfchar";
        const std::string_view end = ranges ? "endbfrange" : "endbfchar";
        for (std::size_t from = all.find(begin); from != std::string_view::npos; from = all.find(begin, from)) {
            const std::size_t stop = all.find(end, from);
            if (stop == std::string_view::npos) return;
            std::size_t line = all.find('\n', from);
            while (line != std::string_view::npos && line < stop) {
                const std::size_t next = std::min(all.find('\n', line + 1), stop);
                // The hex strings of one line: sources first, then destinations.
                std::vector<std::size_t> hexes;
                for (std::size_t at = line; at < next; ++at)
                    if (pdf[at] == '<') hexes.push_back(at);
                const std::size_t sources = ranges ? 2 : 1;
                const bool array = all.substr(line, next - line).find('[') != std::string_view::npos;
                const bool single = !ranges || array || (hexes.size() >= 2 && text(hexes[0], 6) == text(hexes[1], 6));
                if (single)
                    for (std::size_t i = sources; i < hexes.size(); ++i) mendHex(hexes[i]);
                line = next < stop ? next : std::string_view::npos;
            }
            from = stop;
        }
    }
}

// The smallest rectangle holding every pixel where the two images (of one
// size and 32-bit format) differ; empty when they are equal.
QRect differingBox(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) return a.rect();
    const int width = a.width();
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (std::memcmp(rowA, rowB, rowBytes) == 0) continue;
        int first = 0;
        while (rowA[first] == rowB[first]) ++first;
        int last = width - 1;
        while (rowA[last] == rowB[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

QSizeF paperSizeMm(Paper paper) { return pageSizeOf(paper).size(QPageSize::Millimeter); }

QPageSize pageSizeOf(Paper paper) { return QPageSize(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4); }

bool hasCardProportions(const QSizeF& cardMm) {
    if (cardMm.width() <= 0 || cardMm.height() <= 0) return false;
    const double want = cardHeightForWidthMm(cardMm.width());
    return std::abs(cardMm.height() - want) <= want * 0.01;
}

QPointF SheetGeometry::gridOriginMm() const {
    return {(paperMm.width() - columns * cardMm.width()) / 2, (paperMm.height() - rows * cardMm.height()) / 2};
}

QRectF SheetGeometry::cardRectMm(int slot) const {
    const QPointF origin = gridOriginMm();
    const int column = columns > 0 ? slot % columns : 0;
    const int row = columns > 0 ? slot / columns : 0;
    return {origin.x() + column * cardMm.width(), origin.y() + row * cardMm.height(), cardMm.width(), cardMm.height()};
}

std::vector<QLineF> SheetGeometry::cutMarksMm(int filled) const {
    std::vector<QLineF> marks;
    filled = std::clamp(filled, 0, cardsPerSheet());
    if (filled == 0) return marks;
    // The edges of the filled cards: the columns they take, and their rows.
    std::set<double> xs;
    std::set<double> ys;
    for (int slot = 0; slot < filled; ++slot) {
        const QRectF card = cardRectMm(slot);
        xs.insert(card.left());
        xs.insert(card.right());
        ys.insert(card.top());
        ys.insert(card.bottom());
    }
    // The marks stay in the margins around the whole grid: above and below it
    // for the vertical cuts, left and right of it for the horizontal ones.
    const QPointF origin = gridOriginMm();
    const QRectF grid(origin, QSizeF(columns * cardMm.width(), rows * cardMm.height()));
    const double topRoom = std::min(kCutMarkMm, grid.top() - kCutMarkGapMm);
    const double sideRoom = std::min(kCutMarkMm, grid.left() - kCutMarkGapMm);
    for (const double x : xs) {
        marks.emplace_back(x, grid.top() - kCutMarkGapMm, x, grid.top() - kCutMarkGapMm - topRoom);
        marks.emplace_back(x, grid.bottom() + kCutMarkGapMm, x, grid.bottom() + kCutMarkGapMm + topRoom);
    }
    for (const double y : ys) {
        marks.emplace_back(grid.left() - kCutMarkGapMm, y, grid.left() - kCutMarkGapMm - sideRoom, y);
        marks.emplace_back(grid.right() + kCutMarkGapMm, y, grid.right() + kCutMarkGapMm + sideRoom, y);
    }
    return marks;
}

std::optional<SheetGeometry> sheetGeometry(Paper paper, const QSizeF& cardMm) {
    return sheetGeometry(pageSizeOf(paper), cardMm);
}

std::optional<SheetGeometry> sheetGeometry(const QPageSize& pageSize, const QSizeF& cardMm) {
    if (!(cardMm.width() > 0) || !(cardMm.height() > 0)) return std::nullopt;
    SheetGeometry geometry;
    if (!pageSize.isValid()) return std::nullopt;
    geometry.pageSize = pageSize;
    geometry.paperMm = pageSize.size(QPageSize::Millimeter);
    geometry.cardMm = cardMm;
    const auto fitting = [](double room, double size) {
        return static_cast<int>(std::floor((room - 2 * kLeastMarginMm) / size + 1e-9));
    };
    geometry.columns = fitting(geometry.paperMm.width(), cardMm.width());
    geometry.rows = fitting(geometry.paperMm.height(), cardMm.height());
    if (geometry.columns < 1 || geometry.rows < 1) return std::nullopt;
    return geometry;
}

PrintedCard printedCard(CardDocument& document) {
    const CardInputs inputs = document.inputs();
    const CardDate date = document.date();
    CardInputs pictureInputs = inputs;
    pictureInputs.drawTexts = false;
    document.setInputs(pictureInputs);
    document.loadPhotoNow();
    PrintedCard card;
    const QImage composed = document.card(kPrintScale).convertToFormat(QImage::Format_RGB32);
    card.result = document.result();
    document.setInputs(inputs);
    const CardTemplate* design = cardTemplate(inputs.templateIndex);
    if (design == nullptr || card.result == ComposeResult::TemplateOutOfRange) return card;
    card.background = templateBackground(inputs.templateIndex, kPrintScale);
    card.overlayAt = differingBox(composed, card.background);
    if (card.overlayAt.isEmpty() || card.background.size() != composed.size()) {
        // Nothing of the template to share: the composed card whole.
        card.overlayAt = composed.rect();
    }
    card.overlay = composed.copy(card.overlayAt);

    // The font the canvas writes the card's texts in (see composeCard), and
    // each text as the 1x card fits it into its blank (text_fit.h): its
    // words, its em height and its point, the cell measured at 1x as the
    // canvas measures it, so the baseline is where the composed card has it.
    FontRecord record = defaultFontRecord();
    record.faceName = QString::fromUtf16(design->face);
    record.size = design->points;
    record.bold = design->bold;
    const QFont designFont = buildFont(record, screenVerticalDpi());

    const auto add = [&](CardText which, const QString& text) {
        const FittedText fitted = fitCardText(*design, which, text);
        QFont oneX = designFont;
        if (fitted.pixelSize > 0) oneX.setPixelSize(fitted.pixelSize);
        const TextCell cell = textCell(record, oneX);
        QFont font = oneX;
        if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * kPrintScale);
        // Outlines, not hinted pixels: the text is drawn at whatever size the
        // paper asks, so the glyphs keep their design widths.
        font.setHintingPreference(QFont::PreferNoHinting);
        card.texts.push_back(PrintedText{fitted.text, QPointF(fitted.at), font, double(cell.ascent),
                                         double(cell.height + 2), toQColor(design->colour)});
    };
    add(CardText::Name, inputs.name);
    add(CardText::NameInSentence, inputs.name);
    add(CardText::Sex, inputs.sex);
    add(CardText::Age, inputs.age);
    add(CardText::Validity, QString::fromUtf16(kValidityYears));
    add(CardText::Year, QString::number(date.year));
    add(CardText::Month, QString::number(date.month));
    add(CardText::Day, QString::number(date.day));
    return card;
}

PrintedCard printedCard(const CardInputs& inputs, const CardDate& date) {
    CardDocument document([date] { return date; });
    document.setInputs(inputs);
    return printedCard(document);
}

QImage PrintedCard::pictures() const {
    if (background.isNull()) return {};
    QImage whole = background.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&whole);
    painter.drawImage(overlayAt.topLeft(), overlay);
    return whole;
}

void paintCard(QPainter& painter, const QRectF& target, const PrintedCard& card) {
    if (card.isNull()) return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / kCardWidth, target.height() / kCardHeight);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QRectF(0, 0, kCardWidth, kCardHeight), card.background);
    const QRectF overlay(QPointF(card.overlayAt.topLeft()) / kPrintScale, QSizeF(card.overlayAt.size()) / kPrintScale);
    if (!card.overlay.isNull()) painter.drawImage(overlay, card.overlay);
    // The texts in 3x pixels, the size their font is made for.
    painter.scale(1.0 / kPrintScale, 1.0 / kPrintScale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PrintedText& text : card.texts) {
        painter.setFont(text.font);
        painter.setPen(text.colour);
        const QStringList lines = QString(text.text)
                                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                      .split(QLatin1Char('\n'));
        double y = text.at.y() + text.ascent;
        for (const QString& line : lines) {
            if (!line.isEmpty()) painter.drawText(QPointF(text.at.x() * kPrintScale, y * kPrintScale), line);
            y += text.lineStep;
        }
    }
    painter.restore();
}

QPageLayout fullPageLayout(const QPageSize& pageSize) {
    return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

SheetPainter::SheetPainter(QPagedPaintDevice& device, const SheetGeometry& geometry)
    : device_(device), geometry_(geometry), painter_(&device) {
    dotsPerInch_ = device.logicalDpiX();
}

SheetPainter::~SheetPainter() { finish(); }

bool SheetPainter::isActive() const { return painter_.isActive(); }

void SheetPainter::add(const PrintedCard& card) {
    if (finished_ || !painter_.isActive()) return;
    if (onPage_ == geometry_.cardsPerSheet()) {
        closePage();
        device_.newPage();
    }
    const double dots = dotsPerInch_ / kMmPerInch;
    const QRectF mm = geometry_.cardRectMm(onPage_);
    paintCard(painter_, QRectF(mm.left() * dots, mm.top() * dots, mm.width() * dots, mm.height() * dots), card);
    ++onPage_;
    ++added_;
}

void SheetPainter::closePage() {
    const double dots = dotsPerInch_ / kMmPerInch;
    painter_.save();
    QPen pen(Qt::black);
    pen.setWidthF(kCutMarkWidthMm * dots);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    for (const QLineF& mark : geometry_.cutMarksMm(onPage_))
        painter_.drawLine(QLineF(mark.p1() * dots, mark.p2() * dots));
    painter_.restore();
    onPage_ = 0;
}

void SheetPainter::finish() {
    if (finished_) return;
    finished_ = true;
    if (!painter_.isActive()) return;
    closePage();
    painter_.end();
}

struct PdfSheets::Impl {
    SheetGeometry geometry;
    RadicalMap radicals;  // for the fonts of the cards added
    QSet<QString> fonts;
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<SheetPainter> sheets;
};

PdfSheets::PdfSheets(const SheetGeometry& geometry, const QString& title) : impl_(std::make_unique<Impl>()) {
    impl_->geometry = geometry;
    impl_->buffer.open(QIODevice::WriteOnly);
    impl_->writer = std::make_unique<QPdfWriter>(&impl_->buffer);
    impl_->writer->setPageLayout(fullPageLayout(geometry.pageSize));
    impl_->writer->setTitle(title);
    impl_->writer->setCreator(QStringLiteral("Tessivanev"));
}

PdfSheets::~PdfSheets() = default;

void PdfSheets::add(const PrintedCard& card) {
    if (card.isNull()) return;
    for (const PrintedText& text : card.texts) {
        if (impl_->fonts.contains(faceKey(text.font))) continue;
        impl_->fonts.insert(faceKey(text.font));
        const RadicalMap more = radicalIdeographs(text.font);
        for (auto it = more.begin(); it != more.end(); ++it)
            if (!impl_->radicals.contains(it.key())) impl_->radicals.insert(it.key(), it.value());
    }
    // The painter begins the document, so it is made with the first card.
    if (!impl_->sheets) impl_->sheets = std::make_unique<SheetPainter>(*impl_->writer, impl_->geometry);
    impl_->sheets->add(card);
}

int PdfSheets::cards() const { return impl_->sheets ? impl_->sheets->cards() : 0; }

std::vector<std::uint8_t> PdfSheets::finish() {
    if (!impl_->sheets || impl_->sheets->cards() == 0) return {};
    impl_->sheets->finish();
    impl_->sheets.reset();
    impl_->writer.reset();  // writes the document's end
    const QByteArray& bytes = impl_->buffer.data();
    std::vector<std::uint8_t> pdf(bytes.begin(), bytes.end());
    mendRadicalsInToUnicode(pdf, impl_->radicals);
    impl_->buffer.close();
    impl_->buffer.setData(QByteArray());
    return pdf;
}

std::vector<const PrintedCard*> cardsFor(PrintChoice choice, const SheetGeometry& geometry, const PrintedCard& card) {
    const int copies = choice == PrintChoice::FullSheet ? std::max(1, geometry.cardsPerSheet()) : 1;
    return std::vector<const PrintedCard*>(static_cast<std::size_t>(copies), &card);
}

std::vector<std::uint8_t> cardsPdf(const SheetGeometry& geometry, std::span<const PrintedCard* const> cards,
                                   const QString& title) {
    PdfSheets pdf(geometry, title);
    for (const PrintedCard* card : cards)
        if (card != nullptr) pdf.add(*card);
    return pdf.finish();
}

}  // namespace card
