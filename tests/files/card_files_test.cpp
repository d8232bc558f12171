// The browse and make buttons: what they ask the chooser for, what they do
// with its answer, and how the card reaches the disk (whole, or not at all).
#include "files/card_files.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "card/card_image.h"
#include "card/surface.h"
#include "files/error_box.h"
#include "files/remembered_folders.h"
#include "files/write_file.h"
#include "modal_script.h"

namespace {

using files::ChooserRequest;
using files::CommonDlg;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kCardSize = 336054;

// Stands in for the card: flat areas, thin black and coloured lines and a
// noisy band, so a wrong type, a lost line or smeared colour shows.
QImage testCard(int seed = 0) {
    QImage picture(400, 280, QImage::Format_RGB32);
    picture.fill(QColor(236, 233, 216));
    for (int x = 20; x < 380; ++x) {
        picture.setPixel(x, 40, qRgb(0, 0, 0));
        picture.setPixel(x, 60, qRgb(200, 0, 0));
        picture.setPixel(x, 61, qRgb(0, 0, 200));
    }
    for (int y = 200; y < 260; ++y)
        for (int x = 0; x < 400; ++x) {
            const int v =
                static_cast<int>((unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(seed)) >> 7) % 256;
            picture.setPixel(x, y, qRgb(v, (v * 3) % 256, 255 - v));
        }
    return picture;
}

// What Pillow, an independent decoder, reads from a file: its format, size,
// the JPEG sampling (one number per component, h*v) and the RGB pixels.
struct Decoded {
    QString format;
    int width = 0, height = 0;
    QString sampling;
    QByteArray rgb;
};

std::optional<Decoded> decodeWithPillow(const QString& path) {
    static const char* const kScript =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "layers = ' '.join(str(h * v) for _, h, v, _ in getattr(im, 'layer', []))\n"
        "sys.stdout.write('%s %d %d [%s]\\n' % (im.format, im.width, im.height, layers))\n"
        "sys.stdout.flush()\n"
        "sys.stdout.buffer.write(im.convert('RGB').tobytes())\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return std::nullopt;
    const QByteArray out = python.readAllStandardOutput();
    const qsizetype newline = out.indexOf('\n');
    const QStringList head = QString::fromLatin1(out.left(newline)).split(QLatin1Char(' '));
    Decoded decoded;
    decoded.format = head.value(0);
    decoded.width = head.value(1).toInt();
    decoded.height = head.value(2).toInt();
    decoded.sampling = QString::fromLatin1(out.left(newline)).section(QLatin1Char('['), 1).chopped(1);
    decoded.rgb = out.mid(newline + 1);
    return decoded;
}

bool pillowAvailable() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import PIL")}) == 0;
}

// The largest and the mean difference of one colour value between the
// decoded pixels and the picture.
struct Difference {
    int largest = 255;
    double mean = 255;
};

Difference differenceFrom(const Decoded& decoded, const QImage& picture) {
    if (decoded.width != picture.width() || decoded.height != picture.height() ||
        decoded.rgb.size() != qsizetype(picture.width()) * picture.height() * 3)
        return {};
    Difference difference{0, 0};
    double sum = 0;
    qsizetype at = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            for (const int value : {qRed(pixel), qGreen(pixel), qBlue(pixel)}) {
                const int d = std::abs(static_cast<std::uint8_t>(decoded.rgb.at(at++)) - value);
                difference.largest = std::max(difference.largest, d);
                sum += d;
            }
        }
    difference.mean = sum / double(at);
    return difference;
}

Bytes readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class CardFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid() && settingsFolder.isValid());
        // Each test starts as a first run: the remembered folders are its own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        savedFolder_ = QDir::currentPath();
        CommonDlg::setChooser([this](const ChooserRequest& request) -> std::optional<QString> {
            requests.push_back(request);
            return answer;
        });
        files::setErrorBox([this](const files::ErrorMessage& message) { errors.push_back(message); });
        dialog = new CommonDlg(&window);
        window.setWindowTitle(QStringLiteral("Tessivanev1.0"));
    }
    void TearDown() override {
        CommonDlg::setChooser({});
        files::setErrorBox({});
        QDir::setCurrent(savedFolder_);
    }
    QString inFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void failedSavesKeepTheOldFile(const QString& type);

    QApplication& app = files_test::testApp();  // before any widget
    QTemporaryDir folder;
    QTemporaryDir settingsFolder;
    QWidget window;
    CommonDlg* dialog = nullptr;
    std::optional<QString> answer;
    std::vector<ChooserRequest> requests;
    std::vector<files::ErrorMessage> errors;

private:
    QString savedFolder_;
};

TEST_F(CardFilesTest, BrowsePassesTheChosenPathOnceAndNothingOnCancel) {
    int calls = 0;
    QString received;
    const auto setPhotoPath = [&](const QString& path) {
        ++calls;
        received = path;
    };
    dialog->setFileName(QStringLiteral("/earlier/card.bmp"));

    answer = std::nullopt;
    EXPECT_FALSE(files::browseForPhoto(*dialog, setPhotoPath));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dialog->fileName(), QStringLiteral("/earlier/card.bmp"));

    answer = inFolder(QStringLiteral("photo.jpg"));
    EXPECT_TRUE(files::browseForPhoto(*dialog, setPhotoPath));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, inFolder(QStringLiteral("photo.jpg")));

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, files::DialogKind::Open);
    EXPECT_EQ(requests[0].nameFilters,
              QStringList({QStringLiteral("图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif) "
                                          "(*.bmp *.jpg *.jpeg *.gif *.png *.webp *.heic *.heif *.avif)"),
                           QStringLiteral("所有文件(*.*) (*.*)")}));
    EXPECT_TRUE(requests[0].fileMustExist);
    EXPECT_EQ(requests[0].initialFileName, QStringLiteral("/earlier/card.bmp"));
    EXPECT_TRUE(errors.empty());
}

files::CardToSave cardOf(const QImage& picture, const QString& name = {}, const QString& photo = {}) {
    return {[picture] { return picture; }, name, photo};
}

TEST_F(CardFilesTest, SaveWritesExactlyTheCardBytesOverAnyOldFile) {
    const QString path = inFolder(QStringLiteral("card.bmp"));
    writeText(path, QByteArray(kCardSize * 2, 'x'));  // longer than the card: nothing of it may remain
    const QImage card = testCard();
    const Bytes bmp = card::encodeImage(card, card::ImageType::Bmp);
    ASSERT_EQ(bmp.size(), kCardSize);
    answer = path;

    files::saveCard(*dialog, cardOf(card));
    EXPECT_EQ(readAll(path), bmp);
    files::saveCard(*dialog, cardOf(card));  // again, nothing changed
    EXPECT_EQ(readAll(path), bmp);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("card.bmp")}));
    EXPECT_TRUE(errors.empty());

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, files::DialogKind::Save);
    EXPECT_EQ(requests[0].defaultExtension, QStringLiteral("bmp"));
    EXPECT_EQ(requests[0].nameFilters,
              QStringList({QStringLiteral("BMP 图片(*.bmp) (*.bmp)"), QStringLiteral("PNG 图片(*.png) (*.png)"),
                           QStringLiteral("JPEG 图片(*.jpg;*.jpeg) (*.jpg *.jpeg)")}));
    EXPECT_EQ(requests[0].selectedFilter, 0);
    EXPECT_TRUE(requests[0].promptToOverwrite);
    EXPECT_EQ(requests[0].owner, &window);
}

TEST_F(CardFilesTest, SavesTheExportedCardAsIs) {
    card::Surface canvas(400, 280, card::DrawingState::cardCanvas());
    canvas.drawRectangle(10, 10, 100, 60);
    const Bytes exported = canvas.getPicture();
    ASSERT_EQ(exported.size(), kCardSize);
    answer = inFolder(QStringLiteral("card"));  // as the chooser hands it over: no extension added here
    files::saveCard(*dialog, cardOf(canvas.memoryPicture()));
    EXPECT_EQ(readAll(inFolder(QStringLiteral("card"))), exported);
    EXPECT_TRUE(errors.empty());
}

// The bytes follow the final name's extension, whichever type was selected;
// each file reads back through Pillow as the card, the lossless ones exactly.
TEST_F(CardFilesTest, EachNameGetsTheTypeOfItsExtension) {
    if (!pillowAvailable()) GTEST_SKIP() << "python3 with Pillow is not installed";
    const QImage card = testCard();
    const struct {
        const char* name;
        int selectedType;
        const char* format;
        int largestDifference;
    } rows[] = {
        {"card.bmp", 0, "BMP", 0},
        {"card.png", 1, "PNG", 0},
        {"card.jpg", 2, "JPEG", 40},
        {"card.JPEG", 2, "JPEG", 40},
        {"typed.jpg", 0, "JPEG", 40},
        {"typed.png", 2, "PNG", 0},
        // The real chooser never hands over the next two (common_dlg_test):
        // they still get BMP bytes here.
        {"card.gif", 1, "BMP", 0},
        {"card", 2, "BMP", 0},
        {"card.jpg.bmp", 2, "BMP", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = inFolder(QString::fromUtf8(row.name));
        dialog->setFilterIndex(row.selectedType);
        answer = path;
        files::saveCard(*dialog, cardOf(card));
        const std::optional<Decoded> decoded = decodeWithPillow(path);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->format, QString::fromLatin1(row.format));
        const Difference difference = differenceFrom(*decoded, card);
        EXPECT_LE(difference.largest, row.largestDifference);
        if (decoded->format == QStringLiteral("BMP")) {
            EXPECT_EQ(readAll(path), card::encodeImage(card, card::ImageType::Bmp));
        }
        if (decoded->format == QStringLiteral("JPEG")) {
            EXPECT_EQ(decoded->sampling, QStringLiteral("1 1 1")) << "colour not kept at full resolution";
            EXPECT_LT(difference.mean, 1.5);
        }
    }
    EXPECT_TRUE(errors.empty());
}

// A bare name gets the extension of the type selected when the chooser opens.
TEST_F(CardFilesTest, TheDefaultExtensionFollowsTheSelectedType) {
    const char* const extensions[] = {"bmp", "png", "jpg"};
    for (int type = 0; type < 3; ++type) {
        dialog->setFilterIndex(type);
        answer = std::nullopt;
        files::saveCard(*dialog, cardOf(testCard()));
        ASSERT_EQ(requests.size(), std::size_t(type + 1));
        EXPECT_EQ(requests.back().selectedFilter, type);
        EXPECT_EQ(requests.back().defaultExtension, QString::fromLatin1(extensions[type]));
    }
}

// The name the save chooser proposes: the card's name with the type's
// extension, or the first free numbered one when that names an existing
// entry or the photo.
TEST_F(CardFilesTest, ProposedNamesNeverNameThePhotoNorAnExistingFile) {
    for (const char* name : {"王五.jpg", "张三.bmp", "李四.png", "李四 (2).png", "名片.bmp"})
        writeText(inFolder(QString::fromUtf8(name)), "taken");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("赵六.bmp")));
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), inFolder(QStringLiteral("钱七.jpg"))));  // dangling
    const QString wang = inFolder(QStringLiteral("王五.jpg"));
    const QString zhang = inFolder(QStringLiteral("张三.bmp"));
    const struct {
        const char* name;
        const char* extension;
        QString photo;
        const char* want;
    } rows[] = {
        // A photo with each type: only its own type's name is taken.
        {"王五", "bmp", wang, "王五.bmp"},
        {"王五", "png", wang, "王五.png"},
        {"王五", "jpg", wang, "王五 (2).jpg"},
        {"张三", "bmp", zhang, "张三 (2).bmp"},
        {"张三", "jpg", zhang, "张三.jpg"},
        // Existing files, a folder and a dangling link take their names too.
        {"李四", "png", {}, "李四 (3).png"},
        {"赵六", "bmp", {}, "赵六 (2).bmp"},
        {"钱七", "jpg", {}, "钱七 (2).jpg"},
        {"", "bmp", {}, "名片 (2).bmp"},
        // The photo box names a file that is not there (yet): still the photo,
        // also with the spaces the box may hold around it.
        {"孙八", "jpg", inFolder(QStringLiteral("孙八.jpg")), "孙八 (2).jpg"},
        {"孙八", "jpg", QStringLiteral(" ") + inFolder(QStringLiteral("孙八.jpg")) + QStringLiteral("　"),
         "孙八 (2).jpg"},
        {"周九", "png", wang, "周九.png"},
    };
    for (const auto& row : rows) {
        const QString got = files::proposedFileName(folder.path(), QString::fromUtf8(row.name),
                                                    QString::fromLatin1(row.extension), row.photo);
        EXPECT_EQ(got, QString::fromUtf8(row.want))
            << row.name << " as " << row.extension << ": have " << got.toStdString();
    }
}

// Browsing a photo and pressing "制作": the chooser proposes a free name in
// the photo's folder for the selected type, and again for each type it is
// switched to; after a save, the next proposal does not name that card.
TEST_F(CardFilesTest, TheSaveChooserProposesAFreeNameForEachType) {
    const QString photo = inFolder(QStringLiteral("王五.jpg"));
    writeText(photo, "the user's photo");
    answer = photo;
    files::browseForPhoto(*dialog, {});

    const char* const opened[] = {"王五.bmp", "王五.png", "王五 (2).jpg"};
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        dialog->setFilterIndex(type);
        answer = std::nullopt;  // cancelled: the chooser keeps the photo as its last path
        files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("王五"), photo));
        const ChooserRequest& request = requests.back();
        EXPECT_EQ(request.initialFileName, inFolder(QString::fromUtf8(opened[type])));
        EXPECT_EQ(request.initialFolder, folder.path());
        ASSERT_TRUE(request.nameForType);
        for (int other = 0; other < 3; ++other)  // the type switched to in the chooser
            EXPECT_EQ(request.nameForType(folder.path(), other), QString::fromUtf8(opened[other]));
        EXPECT_EQ(dialog->fileName(), photo);
        EXPECT_FALSE(dialog->nameForType()) << "left set for the browse chooser";
    }

    // Accepting the proposal writes the card beside the photo, never over it.
    dialog->setFilterIndex(0);
    answer = inFolder(QStringLiteral("王五.bmp"));
    files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("王五"), photo));
    EXPECT_EQ(readAll(photo), Bytes({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'p', 'h', 'o', 't', 'o'}));
    EXPECT_EQ(readAll(inFolder(QStringLiteral("王五.bmp"))).size(), kCardSize);
    // The card just saved is not proposed again; another name is its own.
    answer = std::nullopt;
    files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("王五"), photo));
    EXPECT_EQ(requests.back().initialFileName, inFolder(QStringLiteral("王五 (2).bmp")));
    files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("Carol"), photo));
    EXPECT_EQ(requests.back().initialFileName, inFolder(QStringLiteral("Carol.bmp")));
    files::browseForPhoto(*dialog, {});  // the browse chooser opens on the saved card
    EXPECT_EQ(requests.back().initialFileName, inFolder(QStringLiteral("王五.bmp")));
    // A user who picks the photo on purpose may still replace it.
    answer = photo;
    files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("王五"), photo));
    EXPECT_EQ(readAll(photo).at(0), 0xFF) << "a JPEG card under the photo's .jpg name";

    EXPECT_TRUE(errors.empty());
}

// The real chooser, played through its widgets: the proposal follows each
// type switch until the user types a name of their own, which then keeps its
// place and only gets the new type's extension (Qt's own rewrite).
TEST_F(CardFilesTest, TheRealChooserProposesAgainWhenTheTypeIsSwitched) {
    CommonDlg::setChooser({});
    const QString photo = inFolder(QStringLiteral("王五.jpg"));
    writeText(photo, "the user's photo");
    dialog->setFileName(photo);  // as after browsing for it

    QStringList shown;  // the name box after opening and after each switch
    files_test::ModalScript script;
    script.onFileDialog([&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (name == nullptr || types == nullptr) return d.reject();
        const auto switchType = [&](Qt::Key key) {  // as the user does: the list's arrow keys
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(types, &press);
            shown.append(name->text());
        };
        shown.append(name->text());
        switchType(Qt::Key_Down);  // PNG
        switchType(Qt::Key_Down);  // JPEG
        switchType(Qt::Key_Up);    // PNG
        name->setText(QStringLiteral("mine.png"));
        switchType(Qt::Key_Up);  // BMP
        name->setText(QStringLiteral("王五 (2).bmp"));
        switchType(Qt::Key_Down);  // PNG: this one the user typed
        switchType(Qt::Key_Down);  // JPEG
        name->setText(QStringLiteral("王五 (2).jpg"));
        static_cast<QDialog&>(d).accept();
    });
    script.start();
    files::saveCard(*dialog, cardOf(testCard(), QStringLiteral("王五"), photo));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(),
              "王五.bmp | 王五.png | 王五 (2).jpg | 王五.png | mine.bmp | 王五 (2).png | 王五 (2).jpg");
    EXPECT_EQ(readAll(photo).at(0), 't') << "the photo was replaced";
    EXPECT_EQ(readAll(inFolder(QStringLiteral("王五 (2).jpg"))).at(0), 0xFF);
    EXPECT_TRUE(errors.empty());
}

// Each chooser opens, with no last path, in the folder it chose a file in
// last, in this run or an earlier one; without the settings file, or when
// that folder is gone, in the user's folder as on the first run.
TEST_F(CardFilesTest, EachChooserRemembersItsFolderAcrossRuns) {
    const QString photos = inFolder(QStringLiteral("照片"));
    const QString cards = inFolder(QStringLiteral("名片"));
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(cards));
    answer = photos + QStringLiteral("/a.jpg");
    files::browseForPhoto(*dialog, {});
    answer = cards + QStringLiteral("/card.png");
    files::saveCard(*dialog, cardOf(testCard()));
    ASSERT_EQ(readAll(cards + QStringLiteral("/card.png")).at(1), 'P');
    answer = inFolder(QStringLiteral("nowhere/card.bmp"));  // a failed save is not remembered
    files::saveCard(*dialog, cardOf(testCard()));
    ASSERT_EQ(errors.size(), 1u);

    // What the next run's choosers open with.
    const auto nextRun = [&](QString& browseFolder, QString& saveName) {
        CommonDlg fresh(&window);
        answer = std::nullopt;
        files::browseForPhoto(fresh, {});
        browseFolder = requests.back().initialFolder;
        EXPECT_TRUE(requests.back().initialFileName.isEmpty());
        files::saveCard(fresh, cardOf(testCard()));
        saveName = requests.back().initialFileName;
    };
    QString browseFolder, saveName;
    nextRun(browseFolder, saveName);
    EXPECT_EQ(browseFolder, photos);
    EXPECT_EQ(saveName, cards + QStringLiteral("/名片.bmp"));

    // The file is in the settings folder, and holds nothing but the folders.
    const QString file = files::rememberedFoldersFile();
    EXPECT_EQ(file, settingsFolder.path() + QStringLiteral("/tessivanev/tessivanev.ini"));
    const QSettings stored(file, QSettings::IniFormat);
    EXPECT_EQ(stored.allKeys(), QStringList({QStringLiteral("folders/browse"), QStringLiteral("folders/save")}));

    ASSERT_TRUE(QDir(cards).removeRecursively());  // a folder that is gone
    nextRun(browseFolder, saveName);
    EXPECT_EQ(browseFolder, photos);
    EXPECT_EQ(saveName, QDir(files::firstFolder()).filePath(QStringLiteral("名片.bmp")));

    ASSERT_TRUE(QFile::remove(file));  // back to the first run
    nextRun(browseFolder, saveName);
    EXPECT_EQ(browseFolder, files::firstFolder());
    EXPECT_EQ(saveName, QDir(files::firstFolder()).filePath(QStringLiteral("名片.bmp")));
}

TEST_F(CardFilesTest, ChoosersWithoutALastPathOpenInTheUsersFolder) {
    answer = std::nullopt;
    files::browseForPhoto(*dialog, {});
    CommonDlg other(&window);
    files::saveCard(other, cardOf(testCard(), QStringLiteral("Alice")));
    ASSERT_EQ(requests.size(), 2u);
    for (const ChooserRequest& request : requests) EXPECT_EQ(request.initialFolder, files::firstFolder());
    EXPECT_TRUE(requests[0].initialFileName.isEmpty());
    EXPECT_EQ(requests[1].initialFileName, QDir(files::firstFolder()).filePath(QStringLiteral("Alice.bmp")));
    EXPECT_TRUE(files::firstFolder() == QDir::homePath() || QFileInfo(files::firstFolder()).isDir());
}

TEST_F(CardFilesTest, NothingToExportShowsAnErrorAndTouchesNoFile) {
    const QString existing = inFolder(QStringLiteral("keep.bmp"));
    writeText(existing, "old card");
    for (const QString& path : {existing, inFolder(QStringLiteral("new.png"))}) {
        answer = path;
        files::saveCard(*dialog, cardOf(QImage()));
    }
    EXPECT_EQ(readAll(existing), Bytes({'o', 'l', 'd', ' ', 'c', 'a', 'r', 'd'}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("keep.bmp")}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].text.contains(existing)) << errors[0].text.toStdString();
    EXPECT_EQ(errors[0].owner, &window);
}

// Raises the file size limit back when the test ends, whatever happens.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Each way a save can fail, even for root: the old file stays exactly as it
// was, no temporary file is left behind, and the box names file and reason.
TEST_F(CardFilesTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    for (const QString& type : {QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("jpg")}) {
        SCOPED_TRACE(type.toStdString());
        failedSavesKeepTheOldFile(type);
    }
}

void CardFilesTest::failedSavesKeepTheOldFile(const QString& type) {
    const QString old = inFolder(QStringLiteral("card.") + type);
    const QByteArray oldBytes = "the card saved yesterday";
    writeText(old, oldBytes);
    writeText(inFolder(QStringLiteral("afile")), "not a folder");
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    const struct {
        const char* why;
        QString path;
        bool limitSize;
        QString reason;  // how the box's second line starts
    } rows[] = {
        {"the folder is a file", inFolder(QStringLiteral("afile/card.") + type), false,
         QStringLiteral("路径中有一项不是文件夹（")},
        // 90 characters: 180 bytes as the tool counts, 270 on this file system.
        {"a name too long for the file system", inFolder(QStringLiteral("证").repeated(90) + "." + type), false,
         QStringLiteral("文件名太长（")},
        {"the disk refuses the bytes half way", old, true, QStringLiteral("文件太大（")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        errors.clear();
        answer = row.path;
        {
            std::optional<FileSizeLimit> limit;
            if (row.limitSize) limit.emplace(512);
            files::saveCard(*dialog, cardOf(testCard()));
        }
        EXPECT_EQ(readAll(old), Bytes(oldBytes.begin(), oldBytes.end()));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].text.contains(QFileInfo(row.path).fileName())) << errors[0].text.toStdString();
        EXPECT_TRUE(errors[0].text.section(QLatin1Char('\n'), 1).startsWith(row.reason))
            << "reason: " << errors[0].text.toStdString();
        EXPECT_EQ(errors[0].owner, &window);
        EXPECT_EQ(errors[0].title, QStringLiteral("Tessivanev1.0"));
    }
}

TEST(WriteFile, WritesThePartsInOrderAndRefusesAnEmptyPath) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("parts.bin"));
    const Bytes a{1, 2, 3};
    const Bytes none;
    const Bytes b{4, 5};
    EXPECT_TRUE(files::writeFile(path, {a, none, b}).ok);
    EXPECT_EQ(readAll(path), Bytes({1, 2, 3, 4, 5}));

    const files::WriteResult empty = files::writeFile(QString(), {a});
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.reason.isEmpty());
}

}  // namespace

namespace {

TEST_F(CardFilesTest, ExportingAPdfWritesItsBytesAndLeavesTheImageChooserAsItWas) {
    dialog->setFilter(QString::fromUtf16(files::kSaveFilter));
    dialog->setFilterIndex(1);
    dialog->setDefaultExtension(QStringLiteral("png"));
    dialog->setFileName(inFolder(QStringLiteral("earlier.png")));
    const std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '4'};
    const files::CardPdfToSave card{QStringLiteral("李/四"), QString(), [&] { return pdf; }};

    answer = inFolder(QStringLiteral("李_四.pdf"));
    files::saveCardPdf(*dialog, card);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultExtension, QStringLiteral("pdf"));
    EXPECT_EQ(requests[0].initialFileName, inFolder(QStringLiteral("李_四.pdf")));
    EXPECT_EQ(readAll(*answer), pdf);
    EXPECT_TRUE(errors.empty());
    // "制作" finds its types, its last choice and its last name again.
    EXPECT_EQ(dialog->filter(), QString::fromUtf16(files::kSaveFilter));
    EXPECT_EQ(dialog->filterIndex(), 1);
    EXPECT_EQ(dialog->defaultExtension(), QStringLiteral("png"));
    EXPECT_EQ(dialog->fileName(), inFolder(QStringLiteral("earlier.png")));

    // A PDF that cannot be written leaves the old file and says so.
    writeText(inFolder(QStringLiteral("old.pdf")), "old");
    answer = inFolder(QStringLiteral("old.pdf"));
    files::saveCardPdf(*dialog, {QString(), QString(), [] { return std::vector<std::uint8_t>(); }});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(readAll(*answer), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
