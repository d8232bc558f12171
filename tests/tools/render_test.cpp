// tessivanev-render, driven as a user drives it: the built program with its
// arguments, its files, its messages and its exit status. Its cards are
// compared byte for byte with a card composed the window's way (a card
// canvas surface, composeCard, getPicture).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "card/card_composer.h"
#include "card/surface.h"
#include "support/application.h"
#include "support/pdf_tools.h"

namespace {

// The tool is the program built under the build tree, and every test below runs it as a separate
// process through runRender.
const QString kProgram = QStringLiteral(TESS_BINARY_DIR "/tools/render/tessivanev-render");
// A palettised 127 × 64 BMP from the test data, used wherever a real photo file is needed.
const QString kPhoto = QStringLiteral(TESS_TEST_DATA "/pictures/im-pal8-127x64.bmp");

// What one run leaves behind: exitCode stays -1 when the process did not end normally, and stderr
// is kept as lines so that tests can count the messages.
struct RenderRun {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};

// Passes the arguments as separate items, so no shell quoting is involved, and waits at most 60
// seconds; a timeout or crash records a failure and returns exit code -1 with no output.
RenderRun runRender(const QStringList& args) {
    QProcess process;
    process.start(kProgram, args);
    RenderRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "tessivanev-render did not finish: " << args.join(' ').toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // Empty pieces are dropped, so the newline after the last message adds no line; every "exactly
    // one error line" check depends on this.
    run.errorLines = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// A missing or unreadable output gives an empty array, which no expected card equals.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's card: `drawCard` composes on `offscreenCanvas` (a surface with
// the card canvas's stored state) and "制作" saves its getPicture().
QByteArray windowCard(int templateNumber, const QString& name, const QString& sex, const QString& age,
                      const QString& photo, card::CardDate date) {
    // Makes sure the Qt application exists before any drawing or font work is done.
    support::application();
    card::Surface offscreenCanvas(400, 280, card::DrawingState::cardCanvas());
    card::CardInputs inputs;
    // The window's inputs count templates from zero while --template counts from one, so for
    // example template 4 becomes index 3.
    inputs.templateIndex = templateNumber - 1;
    inputs.photoPath = photo;
    inputs.name = name;
    inputs.sex = sex;
    inputs.age = age;
    // Any result other than an out-of-range template is accepted, so both a placeholder photo and
    // a loaded one give a card to compare against.
    EXPECT_NE(card::composeCard(offscreenCanvas, inputs, date), card::ComposeResult::TemplateOutOfRange);
    const std::vector<std::uint8_t> bytes = offscreenCanvas.getPicture();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Replaces any file at path with exactly the given bytes, adding no newline.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Each case is rendered twice, once by the program and once by windowCard with the same inputs and
// date, and the two BMP files must match byte for byte.
TEST(RenderOneCard, IsByteIdenticalToTheWindowsExport) {
    struct Case {
        const char* what;
        int templateNumber;
        QString name, sex, age, photo;
    };
    const Case cases[] = {
        {"default photo", 1, QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("30"), QString()},
        {"photo file, template 4", 4, QStringLiteral("李四 Li"), QStringLiteral("保密"), QStringLiteral("99"), kPhoto},
        {"empty texts", 3, QString(), QStringLiteral("女"), QString(), QString()},
        // Fitted as the window fits them: smaller, cut with "…", emoji in colour.
        {"long texts", 2, QStringLiteral("灌水小能手👍🏽Forever_Young_灌水大王🇨🇳论坛元老"),
         QStringLiteral("保密"), QStringLiteral("一百二十岁零三个月"), QString()},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same path, so each readAll sees the file of the case now running.
        const QString out = dir.filePath(QStringLiteral("card.bmp"));
        QStringList args = {"--template", QString::number(c.templateNumber),
                            "--name",     c.name,
                            "--sex",      c.sex,
                            "--age",      c.age,
                            "--date",     "2025-01-09",
                            "-o",         out};
        // Without a photo the option is left out altogether, so the program falls back to its
        // default photo, just as windowCard does with an empty path.
        if (!c.photo.isEmpty()) args << "--photo" << c.photo;
        const RenderRun run = runRender(args);
        ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        // A successful run prints nothing on stderr.
        EXPECT_TRUE(run.errorLines.isEmpty());
        const QByteArray have = readAll(out);
        // The byte count is the same for every case, whatever the texts or the photo, because the
        // card's dimensions never change.
        EXPECT_EQ(have.size(), 336054);
        // The reference date {2025, 1, 9} matches the --date argument, since the date is drawn on
        // the card.
        EXPECT_TRUE(have == windowCard(c.templateNumber, c.name, c.sex, c.age, c.photo, {2025, 1, 9}))
            << "the rendered card differs from the window's";
    }
}

// The upper-case .PNG shows that the output format is chosen from the file name without regard to
// case.
TEST(RenderOneCard, WritesPngWhenTheNameEndsInPng) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("card.PNG"));
    const RenderRun run = runRender(
        {"--template", "2", "--name", "王五", "--sex", "女", "--age", "7", "--date", "2024-03-05", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
    const QByteArray bytes = readAll(png);
    // The file must begin with the eight-byte PNG signature.
    ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    // Both images are converted to RGB32 so that pixels compare equal even if the PNG and the BMP
    // decode into different formats.
    const QImage fromPng = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    const QImage fromBmp = QImage::fromData(windowCard(2, QStringLiteral("王五"), QStringLiteral("女"),
                                                       QStringLiteral("7"), QString(), {2024, 3, 5}))
                               .convertToFormat(QImage::Format_RGB32);
    // The default scale gives the window's 400 × 280 card.
    ASSERT_EQ(fromPng.size(), QSize(400, 280));
    EXPECT_TRUE(fromPng == fromBmp) << "the PNG does not hold the card's pixels";
}

TEST(RenderOneCard, WritesJpegWhenTheNameEndsInJpgOrJpeg) {
    QTemporaryDir dir;
    const QImage card = QImage::fromData(windowCard(1, QStringLiteral("王五"), QStringLiteral("女"),
                                                    QStringLiteral("7"), QString(), {2024, 3, 5}))
                            .convertToFormat(QImage::Format_RGB32);
    // One lower-case and one upper-case name, using both spellings of the extension.
    for (const char* name : {"card.jpg", "card.JPEG"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        const RenderRun run = runRender(
            {"--template", "1", "--name", "王五", "--sex", "女", "--age", "7", "--date", "2024-03-05", "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        const QByteArray bytes = readAll(path);
        // A JPEG stream begins with these bytes.
        ASSERT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
        const QImage decoded = QImage::fromData(bytes, "jpg").convertToFormat(QImage::Format_RGB32);
        // JPEG output keeps the card's 400 × 280 size, so the pixels can be compared one for one.
        ASSERT_EQ(decoded.size(), card.size());
        // Lossy, but close everywhere: no colour value off by much on average.
        double sum = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x) {
                const QRgb a = card.pixel(x, y), b = decoded.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // This is the mean absolute difference per colour value over width × height × 3 values:
        // for 400 × 280 that is 336000 values, so the summed difference must stay under 672000.
        EXPECT_LT(sum / (card.width() * card.height() * 3.0), 2.0);
    }
}

TEST(RenderOneCard, ScaleGivesTheCardComposedAtThatScale) {
    support::application();
    QTemporaryDir dir;
    card::CardInputs inputs;
    // Index 3 is the --template 4 passed below, counted from zero.
    inputs.templateIndex = 3;
    inputs.photoPath = kPhoto;
    inputs.name = QStringLiteral("李四");
    inputs.sex = QStringLiteral("男");
    inputs.age = QStringLiteral("41");
    // Scales 1 to 3 are the accepted range; 0 and 4 are among the refusals further down.
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const QString png = dir.filePath(QStringLiteral("card-%1.png").arg(scale));
        const RenderRun run = runRender({"--template", "4", "--name", "李四", "--sex", "男", "--age", "41", "--photo",
                                         kPhoto, "--date", "2025-01-09", "--scale", QString::number(scale), "-o", png});
        ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        // The reference is composed directly on a surface scale times the card's size, for example
        // 800 × 560 at scale 2, and is read from memory rather than through getPicture.
        card::Surface surface(400 * scale, 280 * scale, card::DrawingState::cardCanvas());
        // The photo must be reported as loaded, so the reference really holds kPhoto and not the
        // placeholder.
        ASSERT_EQ(card::composeCard(surface, inputs, {2025, 1, 9}, scale), card::ComposeResult::PhotoLoaded);
        // QImage picks the reader from the .png extension.
        const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(rendered.size(), QSize(400 * scale, 280 * scale));
        EXPECT_TRUE(rendered == surface.memoryPicture().convertToFormat(QImage::Format_RGB32));
    }
}

TEST(RenderOneCard, RefusesBadInputWithOneLineAndWritesNothing) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("card.bmp"));
    writeText(dir.filePath(QStringLiteral("not-a-picture.jpg")), "plain text, not a picture");
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // A named pipe in the temporary folder, standing in for a photo whose plain read would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* message;  // a part of the error line
    };
    // Every case shares this name, age and output, and that output must still be absent after
    // every case.
    const QStringList base = {"--name", "张三", "--age", "30", "-o", out};
    // Exit status 2 marks a refused argument; 1 marks a photo or an output that fails while the
    // card is being made.
    const Case cases[] = {
        {"template 0", QStringList{"--template", "0", "--sex", "男"} + base, 2, "--template \"0\" is not 1 to 4"},
        {"template 5", QStringList{"--template", "5", "--sex", "男"} + base, 2, "--template \"5\" is not 1 to 4"},
        {"sex not in the list", QStringList{"--template", "1", "--sex", "M"} + base, 2, "is not one of 男, 女, 保密"},
        {"impossible date", QStringList{"--template", "1", "--sex", "男", "--date", "2025-02-30"} + base, 2,
         "is not a YYYY-MM-DD date"},
        {"missing photo", QStringList{"--template", "1", "--sex", "男", "--photo", dir.filePath("none.jpg")} + base, 1,
         "cannot be opened"},
        // What is not a regular file is refused unread, so none of these
        // blocks or grows without bound.
        {"photo is a folder", QStringList{"--template", "1", "--sex", "男", "--photo", dir.path()} + base, 1,
         "not a regular file"},
        {"photo is /dev/zero", QStringList{"--template", "1", "--sex", "男", "--photo", "/dev/zero"} + base, 1,
         "not a regular file"},
        {"photo is /dev/urandom", QStringList{"--template", "1", "--sex", "男", "--photo", "/dev/urandom"} + base, 1,
         "not a regular file"},
        {"photo is a named pipe", QStringList{"--template", "1", "--sex", "男", "--photo", pipe} + base, 1,
         "not a regular file"},
        {"photo that is not a picture",
         QStringList{"--template", "1", "--sex", "男", "--photo", dir.filePath("not-a-picture.jpg")} + base, 1,
         "is not a picture"},
        {"missing --sex", QStringList{"--template", "1"} + base, 2, "missing --sex"},
        {"scale 2 as BMP", QStringList{"--template", "1", "--sex", "男", "--scale", "2"} + base, 2,
         "--scale 2 needs a .png or .jpg output: a BMP card is always 400 x 280"},
        {"scale 4", QStringList{"--template", "1", "--sex", "男", "--scale", "4"} + base, 2,
         "--scale \"4\" is not 1 to 3"},
        {"scale 0", QStringList{"--template", "1", "--sex", "男", "--scale", "0"} + base, 2, "is not 1 to 3"},
        {"scale 2x", QStringList{"--template", "1", "--sex", "男", "--scale", "2x"} + base, 2, "is not 1 to 3"},
        {"unknown option", QStringList{"--colour", "red"}, 2, "unknown option"},
        {"scale with a list", QStringList{"--csv", dir.filePath("cards.csv"), "--out-dir", dir.path(), "--scale", "2"},
         2, "--scale cannot be used with --csv"},
        // An extension it cannot write is refused, whatever the bytes would be.
        {"a .gif output",
         {"--template", "1", "--name", "a", "--sex", "男", "--age", "1", "-o", dir.filePath("card.gif")},
         2,
         "card.gif\": a card is written only as BMP (.bmp), PNG (.png) or JPEG (.jpg, .jpeg)"},
        {"a .webp output",
         {"--template", "1", "--name", "a", "--sex", "男", "--age", "1", "-o", dir.filePath("card.webp")},
         2,
         "a card is written only as BMP (.bmp), PNG (.png) or JPEG (.jpg, .jpeg)"},
        {"no output folder",
         {"--template", "1", "--name", "a", "--sex", "男", "--age", "1", "-o", dir.filePath("no/such/folder/card.bmp")},
         1,
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderRun run = runRender(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Exactly one line reaches stderr, whichever check refused the run.
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(c.message))) << run.errorLines[0].toStdString();
        // The output named in base never appears, whichever option was refused.
        EXPECT_FALSE(QFile::exists(out));
    }
    // The .gif and .webp cases name their own outputs, so those two are checked here rather than
    // through out.
    EXPECT_FALSE(QFile::exists(dir.filePath("card.gif")) || QFile::exists(dir.filePath("card.webp")));
}

// --help must succeed and print every option of both modes, the .png output form and the exit
// status section on stdout.
TEST(RenderHelp, DocumentsBothModes) {
    const RenderRun run = runRender({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--template", "--name", "--sex", "--age", "--photo", "--date", "-o", "--csv",
                               "--out-dir", ".png", "Exit status"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
}

TEST(RenderList, WritesOneCardPerRowAsTheWindowWould) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    // The photo is copied beside the list, so the row's relative "face.bmp" resolves against the
    // list's folder.
    QFile::copy(kPhoto, dir.filePath(QStringLiteral("face.bmp")));
    // Columns in an unusual order and case, a BOM, CRLF line ends, a quoted
    // name holding a comma and a quote, a photo relative to the list's
    // folder, a row that leaves the file name to the default, blank lines.
    writeText(list,
              "\xEF\xBB\xBFTemplate,file,name,sex,age,photo,date\r\n"
              "2,first.bmp,\"张, \"\"三\"\"\",女,30,face.bmp,2025-01-09\r\n"
              "4,second.png,李四,保密,,,2024-12-31\r\n"
              "\r\n"
              "1,,王五,男,5,,2025-01-09\r\n"
              ",,,,,,\r\n");  // what spreadsheets write after the last row: skipped
    // The output folder does not exist beforehand.
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const RenderRun run = runRender({"--csv", list, "--out-dir", outDir});
    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
    EXPECT_TRUE(run.errorLines.isEmpty()) << run.errorLines.join('\n').toStdString();
    // The trailing empty row is skipped and is not counted among the cards.
    EXPECT_TRUE(run.out.contains(QStringLiteral("3 of 3 cards written"))) << run.out.toStdString();

    // The quoted field unescapes to 张, "三": each doubled quote becomes one quote, and the comma
    // stays inside the name.
    EXPECT_TRUE(readAll(outDir + "/first.bmp") == windowCard(2, QStringLiteral("张, \"三\""), QStringLiteral("女"),
                                                             QStringLiteral("30"), dir.filePath("face.bmp"),
                                                             {2025, 1, 9}));
    // The row with no file name is the third card, because blank lines are not counted; it becomes
    // card-0003 even though it sits on the file's fifth line.
    EXPECT_TRUE(readAll(outDir + "/card-0003.bmp") == windowCard(1, QStringLiteral("王五"), QStringLiteral("男"),
                                                                 QStringLiteral("5"), QString(), {2025, 1, 9}));
    // The PNG card is checked only by its opening bytes.
    EXPECT_TRUE(readAll(outDir + "/second.png").startsWith("\x89PNG"));
    // Nothing else is left behind (no temporary files).
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"card-0003.bmp", "first.bmp", "second.png"}));
}

TEST(RenderList, ReportsBadRowsByLineAndStillRendersTheRest) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    writeText(dir.filePath(QStringLiteral("broken.jpg")), "\xFF\xD8 not really");
    // A failing row names keep.bmp as its output, and this file must keep its old bytes
    // afterwards.
    writeText(outDir + "/keep.bmp", "an older file that a failed row must not touch");
    writeText(list,
              "name,template,photo,file\n"
              "a,1,,a.bmp\n"                // line 2: good
              "b,1,,b.bmp,surplus\n"        // line 3: a field beyond the columns
              "c,0,,c.bmp\n"                // line 4: template 0
              "\"multi\nline\",2,,d.bmp\n"  // lines 5-6: good, spans two lines
              "e,5,,e.bmp\n"                // line 7: template 5
              "f,1,missing.jpg,f.bmp\n"     // line 8: photo that does not exist
              "g,1,broken.jpg,keep.bmp\n"   // line 9: photo that does not decode
              "h,3,,a.bmp\n"                // line 10: output name used on line 2
              "i,x,,i.bmp\n"                // line 11: template not a number
              "j,1,,j.gif\n");              // line 12: an extension it cannot write
    const RenderRun run = runRender({"--csv", list, "--out-dir", outDir});
    // Any bad row makes the whole run exit with 1, yet the good rows are still written.
    EXPECT_EQ(run.exitCode, 1);
    const QStringList want = {
        list + ":3: unknown column",
        list + ":4: template \"0\" is not 1 to 4",
        list + ":7: template \"5\" is not 1 to 4",
        list + ":8: photo ",
        list + ":9: photo ",
        list + ":10: duplicate output name \"a.bmp\" (already used on line 2)",
        list + ":11: template \"x\" is not 1 to 4",
        list + ":12: file \"j.gif\": a card is written only as BMP (.bmp), PNG (.png) or JPEG (.jpg, .jpeg)",
    };
    ASSERT_EQ(run.errorLines.size(), want.size()) << run.errorLines.join('\n').toStdString();
    for (int i = 0; i < want.size(); ++i)
        EXPECT_TRUE(run.errorLines[i].contains(want[i]))
            << "have " << run.errorLines[i].toStdString() << ", want " << want[i].toStdString();
    // Ten rows are read (a, b, c, the two-line row, e, f, g, h, i and j), and only a and the
    // two-line row succeed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("2 of 10 cards written"))) << run.out.toStdString();
    // Hidden files are listed too, so a temporary file left by a failed row would show up here.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"a.bmp", "d.bmp", "keep.bmp"}));
    EXPECT_EQ(readAll(outDir + "/keep.bmp"), QByteArray("an older file that a failed row must not touch"));
    // The duplicate did not overwrite the first card of that name (template 1, not 3).
    EXPECT_TRUE(readAll(outDir + "/a.bmp") == windowCard(1, QStringLiteral("a"), QStringLiteral("男"), QString(),
                                                         QString(), card::CardDate::today()));
}

// Each case gets its own folder, so the check on the output folder sees only what that list did.
TEST(RenderList, RefusesAListWhoseHeaderItCannotTrust) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* message;
    };
    const Case cases[] = {
        {"misspelt column", "name,tempalte\na,2\n", ":1: unknown column \"tempalte\""},
        {"column named twice", "name,Name\na,b\n", ":1: column \"name\" is named twice"},
        {"empty list", "", ":1: the list is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("cards.csv"));
        writeText(list, c.text);
        const RenderRun run = runRender({"--csv", list, "--out-dir", dir.filePath("out")});
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(c.message))) << run.errorLines[0].toStdString();
        // A refused header writes no card at all.
        EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty());
    }
}

TEST(RenderList, KeepsOutputInsideTheOutputFolder) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    // Three rows give a parent-relative path, an absolute path and the parent folder itself, and
    // each is refused on its own line.
    writeText(list, "name,file\na,../escape.bmp\nb,/tmp/abs.bmp\nc,..\n");
    const RenderRun run = runRender({"--csv", list, "--out-dir", dir.filePath("out")});
    EXPECT_EQ(run.exitCode, 1);
    // There is one message per bad row, and escape.bmp must not appear beside the list.
    EXPECT_EQ(run.errorLines.size(), 3);
    for (const QString& line : run.errorLines)
        EXPECT_TRUE(line.contains("is not a plain file name")) << line.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.bmp")));
}

}  // namespace

// --- Cards on paper ---

TEST(RenderPdf, OneCardOnAPageOfTheAskedPaperAtTheAskedSize) {
    // The test is skipped when the PDF tools in support are not available.
    TESS_SKIP_WITHOUT_PDF_TOOLS();
    struct Case {
        QStringList options;
        QSizeF pagePoints;
        QSizeF cardMm;
    };
    // The first case is A4 with the default 90 × 63 mm card, where 595.28 × 841.89 points are 210
    // × 297 mm.
    const Case cases[] = {
        {{}, {595.28, 841.89}, {90, 63}},
        {{"--paper", "letter", "--card-mm", "85x59.5"}, {612, 792}, {85, 59.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QTemporaryDir dir;
        // The upper-case .PDF extension still selects PDF output.
        const QString pdf = dir.filePath(QStringLiteral("card.PDF"));
        const RenderRun run = runRender(QStringList{"--template", "3", "--name", "赵小女", "--sex", "女", "--age", "7",
                                                    "--date", "2025-01-09", "-o", pdf} +
                                        c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        EXPECT_EQ(support::pdfPages(pdf), 1);
        const QSizeF size = support::pdfPageSizePoints(pdf);
        EXPECT_NEAR(size.width(), c.pagePoints.width(), 0.5);
        EXPECT_NEAR(size.height(), c.pagePoints.height(), 0.5);
        // The name is expected twice in the page's extracted text.
        EXPECT_EQ(support::pdfText(pdf).count(QStringLiteral("赵小女")), 2);

        // The card is the first slot of the sheet: the grid centred on the page.
        const QSizeF pageMm(size.width() * 25.4 / 72, size.height() * 25.4 / 72);
        // 10 mm is taken from each page dimension before dividing: on A4 with 90 × 63 mm cards,
        // int(200 / 90) = 2 columns and int(287 / 63) = 4 rows.
        const int columns = int((pageMm.width() - 10) / c.cardMm.width());
        const int rows = int((pageMm.height() - 10) / c.cardMm.height());
        // On A4 the corner is at (210 − 180) / 2 = 15 mm and (297 − 252) / 2 = 22.5 mm; on letter
        // (215.9 × 279.4 mm) with 85 × 59.5 mm cards there are 2 × 4 slots and the corner is at
        // about 22.95 mm and 20.7 mm.
        const QPointF cornerMm((pageMm.width() - columns * c.cardMm.width()) / 2,
                               (pageMm.height() - rows * c.cardMm.height()) / 2);
        // Page one is rasterised at 300 dots per inch, the same resolution at which the expected
        // box is converted.
        const QImage page = support::pdfPage(pdf, 1, 300);
        const QRect expected =
            QRectF(support::mmToDots(cornerMm.x(), 300), support::mmToDots(cornerMm.y(), 300),
                   support::mmToDots(c.cardMm.width(), 300), support::mmToDots(c.cardMm.height(), 300))
                .toRect();
        // The inked box is searched for within 12 dots around the expected rectangle, and its
        // edges must land within one dot and its size within two.
        const QRect found = support::inkedBox(page, expected.adjusted(-12, -12, 12, 12));
        EXPECT_NEAR(found.left(), expected.left(), 1);
        EXPECT_NEAR(found.top(), expected.top(), 1);
        EXPECT_NEAR(found.width(), expected.width(), 2);
        EXPECT_NEAR(found.height(), expected.height(), 2);
    }
}

TEST(RenderPdf, ACsvListToSheetsReportsItsBadRowsAndLaysOutTheRestInOrder) {
    TESS_SKIP_WITHOUT_PDF_TOOLS();
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    QByteArray text = "name,template,photo\n";
    for (int i = 1; i <= 10; ++i) text += "名" + QByteArray::number(i) + "号," + QByteArray::number(i % 4 + 1) + ",\n";
    text += "坏,9,\n";             // line 12: template 9
    text += "缺,1,missing.jpg\n";  // line 13: no such photo
    writeText(list, text);
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    // --pdf without --out-dir makes only the sheets.
    const RenderRun run = runRender({"--csv", list, "--pdf", pdf});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errorLines.size(), 2) << run.errorLines.join('\n').toStdString();
    EXPECT_TRUE(run.errorLines[0].contains(list + ":12: template \"9\" is not 1 to 4"));
    EXPECT_TRUE(run.errorLines[1].contains(list + ":13: photo "));
    // Twelve rows are read and two are refused.
    EXPECT_TRUE(run.out.contains(QStringLiteral("10 of 12 cards written to ") + pdf)) << run.out.toStdString();

    // A4 with the default card holds 2 × 4 cards per sheet, so ten cards need two sheets.
    EXPECT_EQ(support::pdfPages(pdf), 2);  // 8 + 2
    const QString words = support::pdfText(pdf);
    // Each name must come after the previous one in the extracted text, which shows that the cards
    // keep the list's order.
    qsizetype last = -1;
    for (int i = 1; i <= 10; ++i) {
        const qsizetype at = words.indexOf(QStringLiteral("名%1号").arg(i));
        EXPECT_GT(at, last) << "card " << i;
        last = at;
    }
    // Refused rows leave no trace in the sheets' text.
    EXPECT_FALSE(words.contains(QStringLiteral("坏")));
    EXPECT_FALSE(words.contains(QStringLiteral("缺")));
    // Only the PDF: without --out-dir no image file is made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cards.csv", "sheets.pdf"}));

    // A list whose every row fails writes no PDF and leaves an old one alone.
    writeText(pdf, "an older PDF");
    writeText(list, "name,template\n坏,9\n");
    // Every row fails here, so nothing is rendered and the existing PDF must keep its bytes.
    const RenderRun none = runRender({"--csv", list, "--pdf", pdf});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(readAll(pdf), QByteArray("an older PDF"));
}

TEST(RenderList, ManyWorkersWriteTheSameFilesAndMessagesAsOne) {
    QTemporaryDir dir;
    QFile::copy(kPhoto, dir.filePath(QStringLiteral("face.bmp")));
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    QByteArray text = "name,sex,age,template,photo,date,file\n";
    const char* sexes[] = {"男", "女", "保密"};
    // Row i gets sex i % 3, template i % 4 + 1 and an output type chosen by i % 3; its photo is
    // face.bmp when i % 5 == 0, otherwise nothing.bmp when i % 7 == 0, otherwise none.
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray type = i % 3 == 0 ? ".png" : i % 3 == 1 ? ".jpg" : ".bmp";
        text += "张" + n + "," + sexes[i % 3] + "," + n + "," + QByteArray::number(i % 4 + 1) + "," +
                (i % 5 == 0   ? "face.bmp"
                 : i % 7 == 0 ? "nothing.bmp"
                              : "") +
                ",2025-01-09,card" + n + type + "\n";
    }
    writeText(list, text);
    struct Outcome {
        RenderRun run;
        QMap<QString, QByteArray> files;
    };
    // Runs the list with the given worker count into its own folder, out-1 or out-4, and reads
    // back every file by name.
    const auto batch = [&](const char* jobs) {
        Outcome outcome;
        const QString out = dir.filePath(QStringLiteral("out-%1").arg(jobs));
        outcome.run = runRender({"--csv", list, "--out-dir", out, "--jobs", jobs});
        for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
            outcome.files[name] = readAll(out + "/" + name);
        return outcome;
    };
    const Outcome one = batch("1");
    const Outcome four = batch("4");
    EXPECT_EQ(one.run.exitCode, 1);  // the rows naming nothing.bmp
    EXPECT_EQ(four.run.exitCode, one.run.exitCode);
    // Error lines must come in the same order with four workers as with one.
    EXPECT_EQ(four.run.errorLines, one.run.errorLines);
    // Only the first four words of stdout are compared, as in "36 of 40 cards".
    EXPECT_EQ(four.run.out.section(' ', 0, 3), one.run.out.section(' ', 0, 3));
    // The rows naming nothing.bmp are i = 7, 14, 21 and 28 (35 takes face.bmp, since 35 % 5 == 0),
    // so 36 files are written.
    EXPECT_EQ(one.files.size(), 40 - 4);
    // Both runs must produce the same file names with the same bytes.
    EXPECT_TRUE(four.files == one.files) << "the files differ between one worker and four";
}

TEST(RenderPdf, RefusesSheetOptionsItCannotHonour) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    writeText(list, "name\na\n");
    // The options of one valid card; each case adds the option that must be refused.
    const QStringList card = {"--template", "1", "--name", "a", "--sex", "男", "--age", "1"};
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {card + QStringList{"-o", dir.filePath("a.pdf"), "--paper", "a5"}, "--paper \"a5\" is not a4 or letter"},
        {card + QStringList{"-o", dir.filePath("a.pdf"), "--card-mm", "85x55"}, "proportions"},
        {card + QStringList{"-o", dir.filePath("a.pdf"), "--card-mm", "wide"}, "is not WIDTHxHEIGHT"},
        {card + QStringList{"-o", dir.filePath("a.pdf"), "--card-mm", "300x210"}, "does not fit"},
        {card + QStringList{"-o", dir.filePath("a.pdf"), "--scale", "2"}, "--scale cannot be used with a PDF"},
        {card + QStringList{"-o", dir.filePath("a.png"), "--paper", "a4"}, "--paper is for a PDF"},
        {{"--csv", list, "--out-dir", dir.filePath("out"), "--card-mm", "90x63"}, "--card-mm is for the PDF"},
        {{"--csv", list}, "--csv needs --out-dir, --pdf or both"},
        {{"--csv", list, "--pdf", dir.filePath("a.pdf"), "--jobs", "0"}, "--jobs \"0\" is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RenderRun run = runRender(c.args);
        // Every refusal here is an argument error, exit 2, with a single message line.
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(c.message))) << run.errorLines[0].toStdString();
    }
    // No refused case creates a PDF, an image or an output folder, so only the list remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"cards.csv"});
}

namespace {

// --- The photo's framing ---

// Two faceless photos: a landscape and a tall strip, so the face fit falls
// back on the centre crop and every framing is known by hand.
struct FramingPhotos {
    QString wide;  // 300 x 200
    QString tall;  // 100 x 400
    QString big;   // 1500 x 1000: decoded smaller for the card, unless framed by hand
};

// Saves each photo with QImage in the format its extension names and returns its path.
FramingPhotos writeFramingPhotos(const QTemporaryDir& dir) {
    const auto write = [&](const char* name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        // A smooth ramp with fine detail over it, which a decode at another
        // size draws differently.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 2 * 255));
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path));
        return path;
    };
    return {write("wide.png", 300, 200), write("tall.png", 100, 400), write("big.jpg", 1500, 1000)};
}

// Each case must print one framing line, in the photo's pixels, and still write the card.
TEST(RenderFraming, ShowFramingReportsTheCropOfEachFitAndAHandCrop) {
    QTemporaryDir dir;
    const FramingPhotos photos = writeFramingPhotos(dir);
    const QString out = dir.filePath(QStringLiteral("card.png"));
    struct Case {
        const char* what;
        QString photo;
        QStringList options;
        const char* line;
    };
    // The frame is 60 x 65: the largest crop of a 300 x 200 photo is
    // 184.6 x 200 centred (x 57.7), of a 100 x 400 one 100 x 108.3 with a
    // third of the 291.7 spare pixels above it (y 97.2).
    const Case cases[] = {
        {"face, the default, with no face", photos.wide, {}, "framing: crop 58 0 184 200 face none"},
        {"centre, landscape", photos.wide, {"--fit", "centre"}, "framing: crop 58 0 184 200 face none"},
        {"centre, portrait", photos.tall, {"--fit", "centre"}, "framing: crop 0 97 100 109 face none"},
        {"stretch: the whole photo", photos.wide, {"--fit", "stretch"}, "framing: crop 0 0 300 200 face none"},
        {"a crop as given", photos.wide, {"--crop", "10,20,60,65"}, "framing: crop 10 20 60 65 face none"},
        {"a crop with the centre fit",
         photos.tall,
         {"--fit=centre", "--crop=0,300,60,65"},
         "framing: crop 0 300 60 65 face none"},
        {"a crop past the corner, moved inside",
         photos.wide,
         {"--crop", "280,150,60,65"},
         "framing: crop 240 135 60 65 face none"},
        {"a crop too wide, cut to the frame's proportions",
         photos.wide,
         {"--crop", "0,0,120,65"},
         "framing: crop 30 0 60 65 face none"},
        // Reduced to the largest crop around its centre, then moved inside.
        {"a crop larger than the photo",
         photos.wide,
         {"--crop", "0,0,3000,3250"},
         "framing: crop 115 0 185 200 face none"},
        {"stretch ignores a crop",
         photos.wide,
         {"--fit", "stretch", "--crop", "10,20,60,65"},
         "framing: crop 0 0 300 200 face none"},
    };
    // Past the corner, x 280 moves to 300 − 60 = 240 and y 150 to 200 − 65 = 135; too wide, 120 ×
    // 65 is cut to 60 × 65 around its centre at x 60, giving x 30; too large, the largest crop
    // around (1500, 1625) is pushed back inside to x = 300 − 185 = 115, y 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's card is removed so that the exists check below shows this run wrote
        // one.
        QFile::remove(out);
        const RenderRun run = runRender(QStringList{"--template", "1", "--name", "a", "--sex", "男", "--age", "1",
                                                    "--photo", c.photo, "--show-framing", "-o", out} +
                                        c.options);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines.isEmpty()) << run.errorLines.join('\n').toStdString();
        // The framing line is the whole of stdout, ending in a single newline.
        EXPECT_EQ(run.out.toStdString(), std::string(c.line) + "\n");
        EXPECT_TRUE(QFile::exists(out));
    }
    // The placeholder photo is never framed: the card, and no line.
    const RenderRun placeholder =
        runRender({"--template", "1", "--name", "a", "--sex", "男", "--age", "1", "--show-framing", "-o", out});
    // A run without --photo uses the placeholder, which succeeds but prints nothing.
    EXPECT_EQ(placeholder.exitCode, 0);
    EXPECT_TRUE(placeholder.out.isEmpty()) << placeholder.out.toStdString();
}

TEST(RenderFraming, ShowFramingReportsTheFaceOfARealPhoto) {
    const QString photo = QStringLiteral(TESS_SHARED_FACES "/dlib-2008_001009.jpg");
    // The photo comes from a shared folder outside the build; without it the test is skipped.
    if (!QFile::exists(photo)) GTEST_SKIP() << "no shared photos of people beside this checkout";
    QTemporaryDir dir;
    const RenderRun run = runRender({"--template", "1", "--name", "a", "--sex", "男", "--age", "1", "--photo", photo,
                                     "--show-framing", "-o", dir.filePath(QStringLiteral("card.png"))});
    ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
    const QStringList words = run.out.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 11) << run.out.toStdString();  // framing: crop X Y W H face X Y W H
    // Words 0, 1 and 6 are the labels; the rest are the numbers of the two rectangles.
    EXPECT_EQ(words[0] + words[1] + words[6], QStringLiteral("framing:cropface"));
    const QRect crop(words[2].toInt(), words[3].toInt(), words[4].toInt(), words[5].toInt());
    const QRect face(words[7].toInt(), words[8].toInt(), words[9].toInt(), words[10].toInt());
    // The detected face must lie inside the chosen crop, and the crop keeps the frame's 60 : 65
    // proportions, about 0.923, within 0.01.
    EXPECT_TRUE(crop.contains(face)) << run.out.toStdString();
    EXPECT_NEAR(double(crop.width()) / crop.height(), 60.0 / 65.0, 0.01);
    EXPECT_TRUE(run.out.endsWith(QLatin1Char('\n')) && run.out.count(QLatin1Char('\n')) == 1);
}

TEST(RenderFraming, CsvFitAndCropColumnsMakeTheOneCardCommandsCards) {
    QTemporaryDir dir;
    const FramingPhotos photos = writeFramingPhotos(dir);
    // Renders one card from the large photo with the single-card command plus the extra options
    // and returns its bytes, removing the previous output first.
    const auto oneCard = [&](const QStringList& options) {
        const QString out = dir.filePath(QStringLiteral("one.bmp"));
        QFile::remove(out);
        const RenderRun run = runRender(QStringList{"--template", "1", "--name", "a", "--sex", "男", "--age", "1",
                                                    "--photo", photos.big, "--date", "2025-01-09", "-o", out} +
                                        options);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        return readAll(out);
    };
    // The hand framing first: the one worker then decodes the same photo
    // whole for it, and for the card for the next row as the window does.
    const QString list = dir.filePath(QStringLiteral("cards.csv"));
    // The FIT header in capitals and the spaces inside the quoted crop field are both accepted.
    writeText(list,
              "name,sex,age,date,photo,FIT,crop,file\n"
              "a,男,1,2025-01-09,big.jpg,centre,\"10, 20, 60, 65\",crop.bmp\n"  // line 2
              "a,男,1,2025-01-09,big.jpg,,,face.bmp\n"                          // line 3: the default fit
              "a,男,1,2025-01-09,big.jpg,stretch,,stretch.bmp\n"                // line 4
              "a,男,1,2025-01-09,wide.png,zoom,,bad-fit.bmp\n"                  // line 5: no such fit
              "a,男,1,2025-01-09,wide.png,face,\"10,20,60\",bad-crop.bmp\n"     // line 6: three numbers
              "a,男,1,2025-01-09,wide.png,,\"10,20,0,65\",empty-crop.bmp\n");   // line 7: no width
    const QString outDir = dir.filePath(QStringLiteral("out"));
    // With a single worker the rows are rendered in order in one process.
    const RenderRun run = runRender({"--csv", list, "--out-dir", outDir, "--jobs", "1"});
    // Rows 5 to 7 fail, so the exit status is 1 while rows 2 to 4 are still written.
    EXPECT_EQ(run.exitCode, 1);
    const QStringList want = {
        list + ":5: fit \"zoom\" is not face, centre or stretch",
        list + ":6: crop \"10,20,60\" is not X,Y,W,H",
        list + ":7: crop \"10,20,0,65\" is not X,Y,W,H",
    };
    ASSERT_EQ(run.errorLines.size(), want.size()) << run.errorLines.join('\n').toStdString();
    for (int i = 0; i < want.size(); ++i)
        EXPECT_TRUE(run.errorLines[i].contains(want[i])) << run.errorLines[i].toStdString();
    // Only the three good rows leave files.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files, QDir::Name), (QStringList{"crop.bmp", "face.bmp", "stretch.bmp"}));

    const QByteArray automatic = oneCard({});
    const QByteArray stretched = oneCard({"--fit", "stretch"});
    const QByteArray cropped = oneCard({"--crop", "10,20,60,65"});
    // Both hand framings change the card, so the comparisons below can tell the framings apart.
    EXPECT_NE(stretched, automatic);
    EXPECT_NE(cropped, automatic);
    EXPECT_TRUE(readAll(outDir + "/face.bmp") == automatic);
    // Without a hand framing the card is the window's.
    EXPECT_TRUE(automatic == windowCard(1, QStringLiteral("a"), QStringLiteral("男"), QStringLiteral("1"), photos.big,
                                        {2025, 1, 9}));
    // The list's stretch and crop rows must equal the single-card command's output with the same
    // option.
    EXPECT_TRUE(readAll(outDir + "/stretch.bmp") == stretched);
    EXPECT_TRUE(readAll(outDir + "/crop.bmp") == cropped);
}

TEST(RenderFraming, RefusesBadFramingOptionsWithOneLine) {
    QTemporaryDir dir;
    const FramingPhotos photos = writeFramingPhotos(dir);
    const QString out = dir.filePath(QStringLiteral("card.bmp"));
    const QStringList card = {"--template", "1", "--name",  "a",         "--sex", "男",
                              "--age",      "1", "--photo", photos.wide, "-o",    out};
    struct Case {
        const char* what;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown fit", card + QStringList{"--fit", "fill"}, "--fit \"fill\" is not face, centre or stretch"},
        {"a fit in capitals", card + QStringList{"--fit", "Face"}, "--fit \"Face\" is not"},
        {"three numbers", card + QStringList{"--crop", "1,2,3"}, "--crop \"1,2,3\" is not X,Y,W,H"},
        {"a fraction", card + QStringList{"--crop", "0,0,60.5,65"}, "--crop \"0,0,60.5,65\" is not"},
        {"a negative place", card + QStringList{"--crop", "-1,0,60,65"}, "--crop \"-1,0,60,65\" is not"},
        {"no height", card + QStringList{"--crop", "0,0,60,0"}, "--crop \"0,0,60,0\" is not"},
        {"a fit with a list",
         {"--csv", dir.filePath("cards.csv"), "--out-dir", dir.path(), "--fit", "centre"},
         "--fit cannot be used with --csv"},
        {"show-framing with a list",
         {"--csv", dir.filePath("cards.csv"), "--out-dir", dir.path(), "--show-framing"},
         "--show-framing is for one card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderRun run = runRender(c.args);
        // Each refusal is an argument error: exit status 2, nothing on stdout, one error line and
        // no card written.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(c.message))) << run.errorLines[0].toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

}  // namespace
