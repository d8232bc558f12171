#include "card/text_fit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "card/canvas_font.h"

namespace card {

namespace {

// The text is written for measuring on a white surface this many full em
// heights larger than the blank on every side: enough to see any glyph
// that overhangs the blank or a second line below it.
constexpr int kMeasuringMarginEms = 2;

// The cut is looked for among at most this many characters per pixel of the
// blank's width: at the floor no visible character is narrower than a pixel,
// and a pasted book is not shaped a dozen times on each keystroke.
constexpr int kLongestCutPerPixel = 2;

// The lines writeAt makes of a text: split at each CR or LF, a CR or LF
// directly followed by LF being one break.
std::vector<QString> writtenLines(const QString& text) {
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0;; ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text.at(i) != u'\r' && text.at(i) != u'\n') continue;
        lines.push_back(text.mid(start, i - start));
        if (atEnd) break;
        if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    return lines;
}

// Where each grapheme cluster ends: [0, end of the first, ..., text.size()].
std::vector<qsizetype> clusterBounds(const QString& text) {
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) bounds.push_back(at);
    if (bounds.back() != text.size()) bounds.push_back(text.size());
    return bounds;
}

// Advances of single grapheme clusters by font, kept for the program's life
// (a few thousand distinct characters at most in a session): a colour
// emoji's advance costs a PNG decode each time the font engine is asked.
class Advances {
public:
    // `fontKey` is the font's key() and a line break.
    int of(const QFont& font, const QString& fontKey, const QString& cluster) {
        const QString key = fontKey + cluster;
        const std::lock_guard lock(mutex_);
        if (const auto known = known_.constFind(key); known != known_.cend()) return *known;
        if (known_.size() >= kKept) known_.clear();
        const int advance = QFontMetrics(font).horizontalAdvance(cluster);
        known_.insert(key, advance);
        return advance;
    }

private:
    static constexpr qsizetype kKept = 8192;
    std::mutex mutex_;
    QHash<QString, int> known_;
};

Advances& advances() {
    static Advances kept;
    return kept;
}

// Measures texts for one place of one design.
class Fitter {
public:
    Fitter(const CardTemplate& design, CardText which) : slot_(design.text(which)) {
        Surface probe(1, 1, DrawingState::cardCanvas());
        useCardFont(probe, design);
        record_ = *probe.state().canvasFont;
        full_ = buildFont(record_, screenVerticalDpi()).pixelSize();
        if (full_ <= 0) return;
        baseline_ = slot_.at.y() + size(full_).cell.ascent;
        const int margin = kMeasuringMarginEms * full_;
        window_ = slot_.blank.adjusted(-margin, -margin, margin, margin);
    }

    int fullPixels() const { return full_; }
    int baseline() const { return baseline_; }

    // The text cell point that puts the baseline of a `pixels` high text on
    // the full-size baseline.
    QPoint pointAt(int pixels) { return QPoint(slot_.at.x(), baseline_ - size(pixels).cell.ascent); }

    // Whether the text at that size is written inside the blank: its pen
    // ends no further than one em past the blank (farther means trailing
    // white space or a glyph with a wide advance), and every pixel it inks
    // lies inside the blank.
    bool fits(const QString& text, int pixels) { return penFits(text, pixels) && inkFits(text, pixels); }

    // The first half of fits, from the characters' advances alone: cheap,
    // and true for every head of a text up to the longest that fits. The pen
    // is taken as the sum of the advances of the line's grapheme clusters.
    bool penFits(const QString& text, int pixels) {
        const Size& at = size(pixels);
        const std::int64_t limit = slot_.blank.right() + 1 + pixels - slot_.at.x();
        const std::vector<QString> lines = writtenLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].isEmpty()) continue;
            // A line below the measuring window would not be seen.
            const int top = pointAt(pixels).y() + static_cast<int>(i) * (at.cell.height + 2);
            if (top + at.cell.height > window_.bottom() + 1) return false;
            std::int64_t pen = 0;
            const std::vector<qsizetype> bounds = clusterBounds(lines[i]);
            for (std::size_t c = 0; c + 1 < bounds.size() && pen <= limit; ++c)
                pen += advances().of(at.font, at.fontKey, lines[i].mid(bounds[c], bounds[c + 1] - bounds[c]));
            if (pen > limit) return false;
        }
        return true;
    }

    // The second half: the text written as the card writes it, on white, at
    // every scale the card is composed at. The larger cards follow the 1x
    // card's choice, and their glyphs are not exactly s times the 1x ones
    // (an emoji's advance rounds differently), so they are checked too.
    bool inkFits(const QString& text, int pixels) {
        for (int scale = 1; scale <= kLargestCardScale; ++scale)
            if (!inkFitsAt(text, pixels, scale)) return false;
        return true;
    }

private:
    bool inkFitsAt(const QString& text, int pixels, int scale) {
        const QRect window = scaledRect(window_, scale);
        const QPoint at = pointAt(pixels) * scale;
        Surface& surface = surfaces_[static_cast<std::size_t>(scale - 1)];
        if (surface.width() != window.width()) {
            surface = Surface(window.width(), window.height(), DrawingState::cardCanvas());
            surface.setFontField(FontField::FaceName, record_.faceName);
            surface.setFontField(FontField::Size, record_.size);
            surface.setFontField(FontField::Bold, record_.bold ? 1 : 0);
            surface.setTextColour(0x000000);
            surface.setTextScale(scale);
        } else {
            surface.clear();
        }
        surface.setTextPixelSize(pixels);
        surface.writeAt(at.x() - window.left(), at.y() - window.top(), {text});
        const QImage& ink = surface.memoryPicture();
        const QRect blank = scaledRect(slot_.blank, scale).translated(-window.topLeft());
        for (int y = 0; y < ink.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
            const bool rowInBlank = y >= blank.top() && y <= blank.bottom();
            for (int x = 0; x < ink.width(); ++x) {
                if ((row[x] & 0xFFFFFFu) == 0xFFFFFFu) continue;
                if (!rowInBlank || x < blank.left() || x > blank.right()) return false;
            }
        }
        return true;
    }

    // The font at one em height and what follows from it, made once.
    struct Size {
        QFont font;
        QString fontKey;
        TextCell cell;
    };
    const Size& size(int pixels) {
        auto found = sizes_.find(pixels);
        if (found == sizes_.end()) {
            QFont font = buildFont(record_, screenVerticalDpi());
            font.setPixelSize(pixels);
            const TextCell cell = textCell(record_, font);
            found = sizes_.emplace(pixels, Size{font, font.key() + u'\n', cell}).first;
        }
        return found->second;
    }

    const TextSlot& slot_;
    FontRecord record_;
    int full_ = 0;
    int baseline_ = 0;
    QRect window_;
    std::map<int, Size> sizes_;
    // The text is written on these to be measured, one for each scale.
    std::array<Surface, kLargestCardScale> surfaces_{Surface(1, 1), Surface(1, 1), Surface(1, 1)};
};

// `text` cut after `clusters` grapheme clusters, ending in "…".
QString cutAfter(const QString& text, const std::vector<qsizetype>& bounds, std::size_t clusters) {
    QString head = text.left(bounds[clusters]);
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    return head + kEllipsis;
}

}  // namespace

void useCardFont(Surface& surface, const CardTemplate& design) {
    surface.setFontField(FontField::FaceName, QString::fromUtf16(design.face));
    surface.setFontField(FontField::Size, design.points);
    surface.setFontField(FontField::Bold, design.bold ? 1 : 0);
}

namespace {

FittedText fit(const CardTemplate& design, CardText which, const QString& text) {
    FittedText fitted{text, 0, design.text(which).at, 0, false, false};
    Fitter fitter(design, which);
    fitted.pixelSize = fitter.fullPixels();
    fitted.baseline = fitter.baseline();
    if (fitted.pixelSize <= 0 || fitter.fits(text, fitted.pixelSize)) return fitted;

    const int floor = std::min(kSmallestTextPixels, fitted.pixelSize);
    for (int pixels = fitted.pixelSize - 1; pixels >= floor; --pixels) {
        if (!fitter.fits(text, pixels)) continue;
        fitted.pixelSize = pixels;
        fitted.at = fitter.pointAt(pixels);
        fitted.shrunk = true;
        return fitted;
    }

    // At the floor, the most whole clusters that leave room for "…". Longer
    // heads are wider, so the longest whose pen fits is found by halving on
    // the advances alone; its ink nearly always fits too, and when it does
    // not the longest head that fits whole is halved for among the shorter.
    fitted.pixelSize = floor;
    fitted.at = fitter.pointAt(floor);
    fitted.shrunk = floor < fitter.fullPixels();
    fitted.cut = true;
    const std::vector<qsizetype> bounds = clusterBounds(text);
    const std::size_t clusters = bounds.size() - 1;
    const auto longest = static_cast<std::size_t>(kLongestCutPerPixel * design.text(which).blank.width());
    const auto longestThat = [&](std::size_t from, std::size_t to, auto&& holds) {
        while (from < to) {
            const std::size_t middle = (from + to + 1) / 2;
            if (holds(cutAfter(text, bounds, middle))) from = middle;
            else to = middle - 1;
        }
        return from;
    };
    std::size_t low = longestThat(0, std::min(clusters == 0 ? 0 : clusters - 1, longest),
                                  [&](const QString& head) { return fitter.penFits(head, floor); });
    if (low > 0 && !fitter.inkFits(cutAfter(text, bounds, low), floor))
        low = longestThat(0, low - 1, [&](const QString& head) { return fitter.fits(head, floor); });
    fitted.text = cutAfter(text, bounds, low);
    // Not even "…" alone: nothing is written.
    if (low == 0 && !fitter.fits(fitted.text, floor)) fitted.text.clear();
    return fitted;
}

// The last texts fitted. A keystroke changes one text, and the window
// composes the same card at 1x and at its screen's scale, so nearly every
// text was fitted a moment before.
class FitCache {
public:
    std::optional<FittedText> find(const CardTemplate& design, CardText which, const QString& text, double dpi) {
        const std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_)
            if (entry.design == &design && entry.which == which && entry.dpi == dpi &&
                entry.slot == design.text(which) && entry.text == text)
                return entry.fitted;
        return std::nullopt;
    }
    void add(const CardTemplate& design, CardText which, const QString& text, double dpi, const FittedText& fitted) {
        const std::lock_guard lock(mutex_);
        if (entries_.size() == kKept) entries_.pop_front();
        entries_.push_back({&design, which, design.text(which), dpi, text, fitted});
    }

private:
    static constexpr std::size_t kKept = 64;
    struct Entry {
        const CardTemplate* design;
        CardText which;
        TextSlot slot;
        double dpi;
        QString text;
        FittedText fitted;
    };
    std::mutex mutex_;
    std::deque<Entry> entries_;
};

}  // namespace

FittedText fitCardText(const CardTemplate& design, CardText which, const QString& text) {
    if (!QGuiApplication::instance()) return FittedText{text, 0, design.text(which).at, 0, false, false};
    static FitCache cache;
    const double dpi = screenVerticalDpi();
    if (std::optional<FittedText> known = cache.find(design, which, text, dpi)) return *std::move(known);
    FittedText fitted = fit(design, which, text);
    cache.add(design, which, text, dpi, fitted);
    return fitted;
}

}  // namespace card
