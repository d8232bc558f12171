// tessivanev-render: makes the tool's cards without its window, one card from
// the command line or one card per row of a CSV list. Runs headless on Qt's
// offscreen platform, whatever display there is.
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <optional>

#include "card/card_image.h"
#include "card/card_layout.h"
#include "card/card_sheet.h"
#include "card/card_templates.h"
#include "card/photo_path.h"
#include "card_batch.h"
#include "card_renderer.h"
#include "files/write_file.h"
#include "job_fields.h"

namespace {

// These are the codes the run ends with. kExitUsage covers any option problem found before a card
// is drawn, so a wrong command line can be told apart from a card that failed.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a card (or a row of the list) could not be made
constexpr int kExitUsage = 2;   // the command line itself is wrong

// The card's size, the lists and the photo area come from the card layout.
const char16_t kHelp[] =
    uR"(Usage:
  tessivanev-render --template N --name TEXT --sex TEXT --age TEXT
                    [--photo PATH [--fit F] [--crop X,Y,W,H]]
                    [--date YYYY-MM-DD] [--scale S] [--show-framing] -o FILE
  tessivanev-render --template N ... -o FILE.pdf [--paper P] [--card-mm WxH]
  tessivanev-render --csv FILE [--out-dir DIR] [--pdf FILE] [--paper P]
                    [--card-mm WxH] [--jobs N]
  tessivanev-render --help

Makes the same %1 x %2 card as the Tessivanev window, without a window.

One card:
  --template N       card design 1 to %3, in the order of the window's list:
                     %4
  --name TEXT        the name, written twice on the card (may be empty)
  --sex TEXT         one of %5
  --age TEXT         the age, written as given (may be empty)
  --photo PATH       a BMP, JPEG, GIF, PNG, WebP, HEIF, HEIC, AVIF, icon,
                     cursor or PCX picture, shown upright by its EXIF
                     orientation and framed in the %6 photo frame
                     (--fit); without it the carried placeholder photo is
                     used, drawn as always. A named photo must load.
  --fit F            how the photo fills its frame: face (the default) crops
                     it at the frame's proportions around the largest face
                     found, or as centre does when there is none; centre
                     takes the largest crop, centred across and a third of
                     the way down; stretch squeezes the whole photo in
  --crop X,Y,W,H     a hand framing, as made in the window: the part of the
                     upright photo shown, in its whole pixels (left, top,
                     width, height); held inside the photo at the frame's
                     proportions. Ignored by --fit stretch, which shows
                     the whole photo.
  --show-framing     print one line to standard output once the card is
                     written: "framing: crop X Y W H face X Y W H" (or
                     "face none": none found, or not looked for by centre
                     and stretch), the crop shown and the face chosen, in
                     the upright photo's whole pixels; the crop is the whole
                     photo for stretch. Nothing is printed without --photo.
  --date YYYY-MM-DD  the issue date written on the card (default: today)
  --scale S          1 (the default) to %9: the card drawn S times as large,
                     every picture, text and frame at S times its place and
                     size (%10 x %11 at 3); above 1 only as PNG or JPEG
  -o, --output FILE  where to write the card: a PNG when FILE ends in .png,
                     a JPEG for .jpg or .jpeg, a PDF page for .pdf (the card
                     at its true size, see Paper), a 24-bit BMP (336054
                     bytes) for .bmp or a name without an extension; any
                     other extension is refused

A list of cards:
  --csv FILE         a UTF-8 CSV list, one card per row. Its first line names
                     the columns, in any order, among:
                       name, age  the texts (default empty)
                       sex        %7 (default %8)
                       template   1 to %3 (default 1)
                       photo      picture file, relative to the CSV's folder
                                  (default: the placeholder photo)
                       date       YYYY-MM-DD (default: today)
                       file       output name inside DIR, no "/"; .png gives
                                  PNG, .jpg or .jpeg JPEG, .bmp or no
                                  extension BMP (default: card-NNNN.bmp,
                                  NNNN the data row's number)
                       fit        face, centre or stretch (default face)
                       crop       X,Y,W,H, as --crop (default: none)
                     Fields may be quoted with "..." ("" for a quote inside).
  --out-dir DIR      folder for the cards (made when missing)
  --pdf FILE         also, or instead, lay every card out in one PDF, in
                     the list's order, a full sheet to a page (8 to an A4
                     or Letter page at the default size) with cut marks.
                     At least one of --out-dir and --pdf is needed; without
                     --out-dir no image file is made, and the file column
                     is still checked as above. Written only when at least
                     one card was made.
  --jobs N           make N cards at once (default: one per available core)
  A bad row (a field beyond the named columns, a template other than 1 to %3,
  a sex, date, fit or crop not as above, a photo that does not load, an output name used
  before or with another extension) is reported as FILE:LINE: reason and skipped; the other rows are
  still made. An unknown or repeated column name in the first line stops
  the list before any card is made. On a terminal a progress bar is shown;
  a summary line ends the run.

Paper (a PDF page; the window prints the same way):
  --paper P          a4 (the default) or letter
  --card-mm WxH      the card's size in millimetres (default 90x63), in the
                     card's %1 x %2 proportions (within 1 %). As many cards
                     as fit with 5 mm margins make a sheet, centred; one card
                     takes the sheet's first place. Thin cut marks are drawn
                     in the margins only, never on a card. The texts stay
                     text in the PDF (selectable, searchable, the font
                     embedded); the pictures are drawn from the %10 x %11 card.

Files are written atomically: each appears complete under its name or not
at all, and an existing file is replaced only by a complete new one. The
written cards are flushed to disk once, before the program ends.
Errors go to standard error, one line each.

Exit status: 0 when every card was written, 1 when a card or row failed,
2 when the command line is wrong.
)";

// Fills kHelp's markers from the card library so the help follows the layout. Each template is
// listed as "number name", and the first sex item is named as the CSV default (%8).
QString helpText() {
    QStringList templates;
    for (const card::CardTemplate& design : card::cardTemplates())
        templates << QStringLiteral("%1 %2").arg(design.number).arg(design.name());
    const QStringList& sexes = card::sexItems();
    // All items but the last are joined by commas, then " or " and the last: three items give "A,
    // B or C". The list needs at least one item.
    const QString sexesWithOr =
        QStringList(sexes.begin(), sexes.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + sexes.back();
    const QString photoArea = QStringLiteral("%1 x %2").arg(card::kPhotoArea.width()).arg(card::kPhotoArea.height());
    // The first arg() fills %1 to %8, every occurrence of each. The two-digit markers %10 and %11
    // are not touched by it. The second arg() fills the three lowest markers left, %9 to %11, with
    // the largest scale and the card's size at that scale.
    return QString::fromUtf16(kHelp)
        .arg(QString::number(card::kCardWidth), QString::number(card::kCardHeight),
             QString::number(card::kTemplateCount), templates.join(QStringLiteral(", ")),
             sexes.join(QStringLiteral(", ")), photoArea, sexesWithOr, sexes.front())
        .arg(QString::number(card::kLargestCardScale), QString::number(card::cardSize(card::kLargestCardScale).width()),
             QString::number(card::cardSize(card::kLargestCardScale).height()));
}

// Qt's own chatter (a missing XDG_RUNTIME_DIR, font fallbacks) is not this
// program's business on standard error, which carries only its error lines.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only critical and fatal messages reach standard error, with the program's prefix; debug,
    // info and warning messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tessivanev-render: %s\n", message.toLocal8Bit().constData());
}

// Every error line goes out with the same prefix, converted to the local 8-bit encoding.
void printError(const QString& line) {
    std::fprintf(stderr, "tessivanev-render: %s\n", line.toLocal8Bit().constData());
}

// Shown on standard error while a list renders, when that is a terminal.
class ProgressBar {
public:
    // renderList enables the bar only when standard error is a terminal, so redirected output gets
    // no carriage-return drawing.
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    void show(int done, int total) {
        if (!enabled_ || total <= 0) return;
        const int width = 30;
        // This is how many characters of the 30-wide bar are filled, by integer division: 5 of 12
        // done gives 5 * 30 / 12 = 12.
        const int filled = done * width / total;
        // The bar is redrawn only when it grows, at the last card, or after ten more cards. With
        // 1000 cards one character stands for about 33 cards, so the line is rewritten about every
        // ten cards instead of every card.
        if (filled == lastFilled_ && done != total && done - lastDone_ < 10) return;
        lastFilled_ = filled;
        lastDone_ = done;
        // The leading carriage return puts the bar back at the start of its line, so each drawing
        // overwrites the one before.
        std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(width - filled), '-').c_str(), done, total);
        std::fflush(stderr);
        visible_ = true;
    }
    void clear() {
        if (!visible_) return;
        // A carriage return and then the erase-to-end-of-line escape leave an empty line for the
        // next error or summary text. Nothing is written if the bar was never drawn.
        std::fputs("\r\033[K", stderr);
        visible_ = false;
    }

private:
    bool enabled_;
    bool visible_ = false;
    // -1 matches no real fill, so the first show() always draws.
    int lastFilled_ = -1;
    int lastDone_ = 0;
};

struct Arguments {
    // The map is keyed by the long name, so "-o" is stored under "output". parseArguments refuses
    // repeats, so each option appears at most once.
    std::map<QString, QString> values;  // option name without dashes → value
    bool help = false;
    bool showFraming = false;  // --show-framing
};

// Splits "--name value", "--name=value" and "-o value". Returns the problem, if any.
QString parseArguments(const QStringList& args, Arguments& parsed) {
    // Every option but --help, -h and --show-framing takes a value; a name outside this list is
    // refused.
    static const QStringList kValueOptions = {
        QStringLiteral("template"), QStringLiteral("name"),  QStringLiteral("sex"),    QStringLiteral("age"),
        QStringLiteral("photo"),    QStringLiteral("date"),  QStringLiteral("output"), QStringLiteral("csv"),
        QStringLiteral("out-dir"),  QStringLiteral("scale"), QStringLiteral("pdf"),    QStringLiteral("paper"),
        QStringLiteral("card-mm"),  QStringLiteral("jobs"),  QStringLiteral("fit"),    QStringLiteral("crop")};
    // The loop starts at 1 to skip the program's own name.
    for (int i = 1; i < args.size(); ++i) {
        QString arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            parsed.help = true;
            continue;
        }
        if (arg == QStringLiteral("--show-framing")) {
            parsed.showFraming = true;
            continue;
        }
        QString name;
        std::optional<QString> value;
        // -o takes its value only from the next argument; "-o=FILE" does not start with "--" and
        // is refused as unexpected.
        if (arg == QStringLiteral("-o")) {
            name = QStringLiteral("output");
        } else if (arg.startsWith(QStringLiteral("--"))) {
            name = arg.mid(2);
            // The split is at the first '=', so "--name=a=b" gives the value "a=b" and "--name="
            // gives an empty value.
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
            }
        } else {
            return QStringLiteral("unexpected argument \"%1\" (see --help)").arg(arg);
        }
        if (!kValueOptions.contains(name)) return QStringLiteral("unknown option \"%1\" (see --help)").arg(arg);
        if (!value) {
            // The next argument is taken as the value whatever it looks like: "--name --sex" sets
            // the name to "--sex".
            if (i + 1 >= args.size()) return QStringLiteral("option \"%1\" needs a value").arg(arg);
            value = args[++i];
        }
        // A repeat is refused even when it has the same value; for "-o" the message calls it
        // --output.
        if (parsed.values.count(name)) return QStringLiteral("option --%1 is given twice").arg(name);
        parsed.values[name] = *value;
    }
    return {};
}

// The paper and card size of --paper and --card-mm (A4, 90 x 63 mm by
// default). Nothing, after saying why, when either is wrong.
std::optional<card::SheetGeometry> sheetOf(const Arguments& args) {
    card::Paper paper = card::Paper::A4;
    if (const auto given = args.values.find(QStringLiteral("paper")); given != args.values.end()) {
        // The name is compared lowercased, so "A4" and "Letter" are accepted; the error quotes the
        // text as given.
        const QString name = given->second.toLower();
        if (name == QStringLiteral("a4")) paper = card::Paper::A4;
        else if (name == QStringLiteral("letter")) paper = card::Paper::Letter;
        else {
            printError(QStringLiteral("--paper \"%1\" is not a4 or letter").arg(given->second));
            return std::nullopt;
        }
    }
    QSizeF cardMm = card::kDefaultCardMm;
    if (const auto given = args.values.find(QStringLiteral("card-mm")); given != args.values.end()) {
        // Lowercasing lets "90X63" split too. Any count of parts other than two leaves wide and
        // high false, which fails below.
        const QStringList parts = given->second.toLower().split(QLatin1Char('x'));
        bool wide = false;
        bool high = false;
        if (parts.size() == 2) cardMm = QSizeF(parts[0].toDouble(&wide), parts[1].toDouble(&high));
        // The !(v > 0) form makes a NaN fail as well as zero and negatives. "90x" fails because
        // its empty part does not read as a number.
        if (!wide || !high || !(cardMm.width() > 0) || !(cardMm.height() > 0)) {
            printError(
                QStringLiteral("--card-mm \"%1\" is not WIDTHxHEIGHT in millimetres (e.g. 90x63)").arg(given->second));
            return std::nullopt;
        }
        // A well-formed size is checked against the card's proportions. The message suggests the
        // height for the given width, to four significant digits.
        if (!card::hasCardProportions(cardMm)) {
            printError(QStringLiteral("--card-mm %1 does not keep the card's %2 x %3 proportions (%4x%5 does)")
                           .arg(given->second)
                           .arg(card::kCardWidth)
                           .arg(card::kCardHeight)
                           .arg(cardMm.width())
                           .arg(card::cardHeightForWidthMm(cardMm.width()), 0, 'g', 4));
            return std::nullopt;
        }
    }
    // card::sheetGeometry gives nothing when the card cannot fit on the paper, and that case is
    // reported with the least margin.
    const auto sheet = card::sheetGeometry(paper, cardMm);
    if (!sheet) {
        const QSizeF paperMm = card::paperSizeMm(paper);
        printError(QStringLiteral("a %1 x %2 mm card does not fit on the %3 x %4 mm paper with %5 mm margins")
                       .arg(cardMm.width())
                       .arg(cardMm.height())
                       .arg(paperMm.width())
                       .arg(paperMm.height())
                       .arg(card::kLeastMarginMm));
        return std::nullopt;
    }
    return sheet;
}

// The --show-framing line: the crop shown and the face chosen, in the
// upright photo's whole pixels. Nothing for the carried placeholder photo,
// which is never framed.
void printFraming(render::CardRenderer& renderer, const render::CardJob& job) {
    // This may decode the whole photo again (see CardRenderer::framing). It gives nothing for the
    // placeholder photo, and then nothing is printed.
    const std::optional<render::PhotoPixelsFraming> framing = renderer.framing(job);
    if (!framing) return;
    const auto box = [](const QRect& r) {
        return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // "none" is printed when the framing holds no face.
    const QString face = framing->framing.face ? box(*framing->framing.face) : QStringLiteral("none");
    const QString line = QStringLiteral("framing: crop %1 face %2\n")
                             .arg(box(card::wholePixels(framing->photo, framing->framing.crop)), face);
    std::fputs(line.toUtf8().constData(), stdout);
}

int renderOne(const Arguments& args) {
    // at() is used only for names checked present first: the required ones below and those guarded
    // by count().
    const auto get = [&](const char* name) { return args.values.at(QString::fromLatin1(name)); };
    // All five must be given, even when name or age is to be empty ("--name ''").
    for (const char* required : {"template", "name", "sex", "age", "output"}) {
        if (!args.values.count(QString::fromLatin1(required))) {
            printError(QStringLiteral("missing --%1 (see --help)").arg(QString::fromLatin1(required)));
            return kExitUsage;
        }
    }
    render::CardJob job;
    const auto index = render::parseTemplateNumber(get("template"));
    if (!index) {
        printError(QStringLiteral("--template \"%1\" is not 1 to %2").arg(get("template")).arg(card::kTemplateCount));
        return kExitUsage;
    }
    job.inputs.templateIndex = *index;
    job.inputs.sex = get("sex");
    if (!render::isSexItem(job.inputs.sex)) {
        printError(QStringLiteral("--sex \"%1\" is not one of %2").arg(job.inputs.sex, render::sexItemsText()));
        return kExitUsage;
    }
    // The date is today's unless --date replaces it.
    job.date = card::CardDate::today();
    if (args.values.count(QStringLiteral("date"))) {
        const auto date = render::parseDate(get("date"));
        if (!date) {
            printError(QStringLiteral("--date \"%1\" is not a YYYY-MM-DD date").arg(get("date")));
            return kExitUsage;
        }
        job.date = *date;
    }
    job.inputs.name = get("name");
    job.inputs.age = get("age");
    if (args.values.count(QStringLiteral("photo"))) {
        // A path that trims to empty keeps the placeholder photo. Any other path is made absolute
        // against the current folder, as CardJob expects.
        if (const QString photo = card::trimPhotoPath(get("photo")); !photo.isEmpty())
            job.inputs.photoPath = QFileInfo(photo).absoluteFilePath();
    }
    if (args.values.count(QStringLiteral("fit"))) {
        const auto fit = render::parseFit(get("fit"));
        if (!fit) {
            printError(QStringLiteral("--fit \"%1\" is not %2").arg(get("fit"), render::fitNamesText()));
            return kExitUsage;
        }
        job.inputs.fit = *fit;
    }
    if (args.values.count(QStringLiteral("crop"))) {
        // The crop is accepted here even with --fit stretch; hasHandFraming then treats the job as
        // having no hand framing.
        job.inputs.crop = render::parseCrop(get("crop"));
        if (!job.inputs.crop) {
            printError(
                QStringLiteral("--crop \"%1\" is not X,Y,W,H in whole pixels (W and H at least 1)").arg(get("crop")));
            return kExitUsage;
        }
    }
    job.outputPath = get("output");
    // "-o ''" or "--output=" arrives here as an empty name.
    if (job.outputPath.isEmpty()) {
        printError(QStringLiteral("-o needs a file name"));
        return kExitUsage;
    }
    const bool pdf = render::isPdfPath(job.outputPath);
    // Any output that is not .pdf must pass card::hasCardExtension; otherwise the run stops before
    // anything is drawn.
    if (!pdf && !card::hasCardExtension(job.outputPath)) {
        printError(QStringLiteral("cannot write \"%1\": a card is written only as %2 or PDF (.pdf)")
                       .arg(job.outputPath, card::cardTypesText()));
        return kExitUsage;
    }
    if (!pdf) {
        // Paper options only shape a PDF page, so giving them for an image is a usage error rather
        // than being ignored.
        for (const char* sheetOnly : {"paper", "card-mm"}) {
            if (args.values.count(QString::fromLatin1(sheetOnly))) {
                printError(QStringLiteral("--%1 is for a PDF: -o FILE.pdf").arg(QString::fromLatin1(sheetOnly)));
                return kExitUsage;
            }
        }
    }
    // The sheet is also read for image output. There it reads no paper options, since those were
    // refused above, and render() takes a sheet either way.
    const std::optional<card::SheetGeometry> sheet = sheetOf(args);
    if (!sheet) return kExitUsage;
    // A PDF card is sized in millimetres by --card-mm, so --scale is refused there.
    if (pdf && args.values.count(QStringLiteral("scale"))) {
        printError(
            QStringLiteral("--scale cannot be used with a PDF (the card is printed at its true size: --card-mm)"));
        return kExitUsage;
    }
    if (args.values.count(QStringLiteral("scale"))) {
        const QString scale = get("scale");
        bool number = false;
        job.scale = scale.toInt(&number);
        // This refuses non-numbers, a value with spaces around it such as " 3", and anything
        // outside 1 to the largest scale.
        if (!number || scale.trimmed() != scale || job.scale < 1 || job.scale > card::kLargestCardScale) {
            printError(QStringLiteral("--scale \"%1\" is not 1 to %2").arg(scale).arg(card::kLargestCardScale));
            return kExitUsage;
        }
        // CardRenderer::compose makes the same check. Making it here too means a BMP at scale 2
        // ends as a usage error, exit 2, instead of a failed card, exit 1.
        if (job.scale > 1 && card::imageTypeOf(job.outputPath) == card::ImageType::Bmp) {
            printError(QStringLiteral("--scale %1 needs a .png or .jpg output: a BMP card is always %2 x %3")
                           .arg(job.scale)
                           .arg(card::kCardWidth)
                           .arg(card::kCardHeight));
            return kExitUsage;
        }
    }

    render::CardRenderer renderer;
    // render() writes in batch mode and leaves the folder sync to its caller, which does it next,
    // and only after success.
    if (const QString problem = renderer.render(job, *sheet); !problem.isEmpty()) {
        printError(problem);
        return kExitFailed;
    }
    // The output's folder is synced once, so the new file's entry reaches disk.
    files::syncFolder(QFileInfo(job.outputPath).absolutePath());
    // The line is printed after the card is written and synced, so it appears only for a card that
    // exists.
    if (args.showFraming) printFraming(renderer, job);
    return kExitOk;
}

int renderList(const Arguments& args) {
    // These record which of the two outputs the list writes; at least one is required.
    const bool toFolder = args.values.count(QStringLiteral("out-dir")) != 0;
    const bool toPdf = args.values.count(QStringLiteral("pdf")) != 0;
    if (!toFolder && !toPdf) {
        printError(QStringLiteral("--csv needs --out-dir, --pdf or both (see --help)"));
        return kExitUsage;
    }
    // The rule is the same as for one card: paper options are only for the PDF.
    if (!toPdf) {
        for (const char* sheetOnly : {"paper", "card-mm"}) {
            if (args.values.count(QString::fromLatin1(sheetOnly))) {
                printError(QStringLiteral("--%1 is for the PDF: --pdf FILE").arg(QString::fromLatin1(sheetOnly)));
                return kExitUsage;
            }
        }
    }
    // The sheet is read even without --pdf, where it comes from the defaults, and it is handed to
    // the batch.
    const std::optional<card::SheetGeometry> sheet = sheetOf(args);
    if (!sheet) return kExitUsage;
    render::BatchOptions options;
    options.sheet = *sheet;
    if (toFolder) options.outDir = args.values.at(QStringLiteral("out-dir"));
    if (toPdf) {
        options.pdfPath = args.values.at(QStringLiteral("pdf"));
        // "--pdf=" gives an empty name, which is refused here.
        if (options.pdfPath.isEmpty()) {
            printError(QStringLiteral("--pdf needs a file name"));
            return kExitUsage;
        }
    }
    if (const auto jobs = args.values.find(QStringLiteral("jobs")); jobs != args.values.end()) {
        bool number = false;
        // --jobs must be a whole number of at least 1 with no surrounding spaces; without it,
        // options.workers keeps its default.
        options.workers = jobs->second.toInt(&number);
        if (!number || jobs->second.trimmed() != jobs->second || options.workers < 1) {
            printError(QStringLiteral("--jobs \"%1\" is not a number of 1 or more").arg(jobs->second));
            return kExitUsage;
        }
    }
    // A list is made at 1x: its rows may name BMP files.
    if (args.values.count(QStringLiteral("scale"))) {
        printError(QStringLiteral("--scale cannot be used with --csv (a list is made at 1x)"));
        return kExitUsage;
    }
    // --show-framing prints a line for one card and is refused for a list.
    if (args.showFraming) {
        printError(QStringLiteral("--show-framing is for one card, not --csv"));
        return kExitUsage;
    }
    // Per-card values belong in the CSV's columns. Any of them given on the command line stops the
    // run before the CSV is read.
    for (const char* single : {"template", "name", "sex", "age", "photo", "date", "output", "fit", "crop"}) {
        if (args.values.count(QString::fromLatin1(single))) {
            printError(QStringLiteral("--%1 cannot be used with --csv (give it as a column)")
                           .arg(QString::fromLatin1(single)));
            return kExitUsage;
        }
    }
    ProgressBar bar(isatty(STDERR_FILENO) != 0);
    render::BatchReport report;
    // The bar is cleared first so that an error line starts at the beginning of the line instead
    // of after the bar's text; a later progress call draws the bar again below it.
    report.error = [&](const QString& line) {
        bar.clear();
        printError(line);
    };
    report.progress = [&](int done, int total) { bar.show(done, total); };
    // renderBatch makes the rows and is handed the error and progress callbacks above.
    const render::BatchResult result = render::renderBatch(args.values.at(QStringLiteral("csv")), options, report);
    bar.clear();
    // When the result is marked unusable, the run ends with 1 before any folder sync or summary.
    if (result.unusable) return kExitFailed;
    QStringList places;
    if (toFolder) {
        // Each output's folder is synced once, after all cards, to go with the batch-mode writes.
        files::syncFolder(options.outDir);
        places << options.outDir;
    }
    if (toPdf) {
        files::syncFolder(QFileInfo(options.pdfPath).absolutePath());
        places << options.pdfPath;
    }
    // The summary goes to standard output. With 10 rows and 8 written it reads "8 of 10 cards
    // written to DIR and FILE.pdf; 2 rows failed".
    std::printf("%d of %d cards written to %s; %d rows failed\n", result.written, result.rows,
                places.join(QStringLiteral(" and ")).toLocal8Bit().constData(), result.rows - result.written);
    // The run ends with 1 when any row failed, even if most cards were written.
    return result.allSucceeded() ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless whatever the environment says: the card is drawn off screen.
    // A card's pictures (template, canvas, BMP bytes) are a few hundred kB
    // each; keep freed blocks in the heap instead of mapping and faulting in
    // fresh pages for every card of a list.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // 64 << 20 above is 64 MiB, the mapping threshold. Free space at the heap's top is given back
    // to the system only past 128 << 20 bytes, 128 MiB.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // This is set before QGuiApplication is built, because the platform is chosen when it is
    // constructed. qputenv overwrites any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler is installed before the application exists, so messages from its startup are
    // filtered too.
    qInstallMessageHandler(quietQtMessages);
    QGuiApplication app(argc, argv);

    Arguments args;
    // The arguments are read from QCoreApplication::arguments(), which needs the application built
    // above.
    if (const QString problem = parseArguments(QCoreApplication::arguments(), args); !problem.isEmpty()) {
        printError(problem);
        return kExitUsage;
    }
    // --help wins over everything else given; it prints to standard output and exits with 0.
    if (args.help) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return kExitOk;
    }
    // --csv selects list mode, and renderList then checks every other option.
    if (args.values.count(QStringLiteral("csv"))) return renderList(args);
    // An empty map means only flags, or nothing at all, were given; for example, --show-framing
    // alone is reported as nothing to do.
    if (args.values.empty()) {
        printError(QStringLiteral("nothing to do (see --help)"));
        return kExitUsage;
    }
    // Anything else is one card; renderOne reports the first missing required option.
    return renderOne(args);
}
