// The file-chooser control: its settings, the file-type list, the stored
// length of names, and what one opening hands to the chooser and keeps.
#include "files/common_dlg.h"
#include "files/card_files.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "files/card_files.h"
#include "files/error_box.h"
#include "modal_script.h"

namespace {

using files::ChooserRequest;
using files::CommonDlg;
using files::DialogKind;

// A chooser that records every request and answers from a list.
struct ScriptedChooser {
    // Every request the control hands over is kept in order, including ones made after the answers
    // run out, so a test can count openings by its size.
    std::vector<ChooserRequest> requests;
    // Answer i goes to the i-th request; std::nullopt stands for a chooser the user cancelled.
    std::vector<std::optional<QString>> answers;

    // The lambda captures this, so the ScriptedChooser must outlive every opening; TearDown puts
    // the default chooser back, so the lambda is not called after a test's local chooser is gone.
    void install() {
        CommonDlg::setChooser([this](const ChooserRequest& request) -> std::optional<QString> {
            requests.push_back(request);
            // Once the list is used up, each further opening is answered as cancelled: with two
            // answers, the third request gets std::nullopt instead of reading past the end. The
            // request is pushed first, which is why the next line indexes size() - 1.
            if (requests.size() > answers.size()) return std::nullopt;
            return answers[requests.size() - 1];
        });
    }
};

// Gives each test a captured error box and afterwards restores the chooser, the error box and the
// process's current folder, all of which the tests below change.
class CommonDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the test body runs, because an accepted opening moves the current folder to
        // the chosen file's folder.
        savedFolder_ = QDir::currentPath();
        // Only the text is kept; tests look in it for words such as "太长".
        files::setErrorBox([this](const files::ErrorMessage& message) { errors.push_back(message.text); });
    }
    void TearDown() override {
        CommonDlg::setChooser({});
        files::setErrorBox({});
        QDir::setCurrent(savedFolder_);
    }

    // Base-class members are built before those of a derived fixture, so this reference also comes
    // before RealChooserTest's CommonDlg.
    QApplication& app = files_test::testApp();  // before any widget, here or in a derived fixture
    std::vector<QString> errors;

private:
    QString savedFolder_;
};

// A fresh control holds the tool's own filter form, description and patterns separated by '|', and
// starts as an Open chooser that wants existing files.
TEST_F(CommonDlgTest, StartsWithStoredSettingsAndClampsKindAndIndex) {
    CommonDlg dialog;
    EXPECT_EQ(dialog.dialogKind(), DialogKind::Open);
    EXPECT_EQ(dialog.title(), QString());
    EXPECT_EQ(dialog.fileName(), QString());
    EXPECT_EQ(dialog.filter(), QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"));
    EXPECT_EQ(dialog.filterIndex(), 0);
    EXPECT_EQ(dialog.initialFolder(), QString());
    EXPECT_EQ(dialog.defaultExtension(), QString());
    EXPECT_FALSE(dialog.promptToCreate());
    EXPECT_TRUE(dialog.fileMustExist());
    EXPECT_TRUE(dialog.promptToOverwrite());
    EXPECT_TRUE(dialog.pathMustExist());
    EXPECT_FALSE(dialog.keepCurrentFolder());

    // Negative indexes become 0, but large ones are kept as given, for example 99 stays 99; an
    // index past the list is only resolved when the filter is parsed (see ParseFilter).
    const struct { int set, want; } indexes[] = {{-1, 0}, {-100, 0}, {2, 2}, {99, 99}};
    for (const auto& row : indexes) {
        dialog.setFilterIndex(row.set);
        EXPECT_EQ(dialog.filterIndex(), row.want) << "filterIndex set to " << row.set;
    }
}

// The control itself is an invisible widget: show() leaves it hidden whatever its geometry, and
// its owner window is the parent it was made with, or null without one.
TEST_F(CommonDlgTest, NeverShowsAndTakesNoRoom) {
    QWidget window;
    auto* dialog = new CommonDlg(&window);
    dialog->setGeometry(240, 8, 24, 24);
    window.show();
    dialog->show();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->ownerWindow(), &window);
    EXPECT_EQ(CommonDlg().ownerWindow(), nullptr);
}

// Every setting is sent unchanged on each opening; only fileName moves, and only when a choice is
// accepted.
TEST_F(CommonDlgTest, CarriesSettingsFromOneOpeningToTheNext) {
    ScriptedChooser chooser;
    // Accept, cancel, accept: the middle opening checks that a cancel leaves the last accepted
    // name in place.
    chooser.answers = {QStringLiteral("/tmp/first.bmp"), std::nullopt, QStringLiteral("/tmp/second.gif")};
    chooser.install();

    QWidget window;
    auto* dialog = new CommonDlg(&window);
    dialog->setDialogKind(DialogKind::Save);
    dialog->setTitle(QStringLiteral("保存"));
    dialog->setFilter(QStringLiteral("A|*.a|B|*.b"));
    dialog->setFilterIndex(1);
    dialog->setInitialFolder(QStringLiteral("/tmp"));
    dialog->setDefaultExtension(QStringLiteral("bmp"));
    dialog->setPromptToCreate(true);
    dialog->setFileMustExist(false);
    dialog->setPromptToOverwrite(false);
    dialog->setPathMustExist(false);
    dialog->setFileName(QStringLiteral("start.bmp"));

    EXPECT_TRUE(dialog->openDialog());
    EXPECT_EQ(dialog->fileName(), QStringLiteral("/tmp/first.bmp"));
    EXPECT_FALSE(dialog->openDialog());  // cancelled
    EXPECT_EQ(dialog->fileName(), QStringLiteral("/tmp/first.bmp"));
    EXPECT_TRUE(dialog->openDialog());
    EXPECT_EQ(dialog->fileName(), QStringLiteral("/tmp/second.gif"));

    ASSERT_EQ(chooser.requests.size(), 3u);
    // Each request starts on the name held at that moment, so the second and third both show
    // first.bmp: the cancel in between changed nothing.
    const QString shownNames[] = {QStringLiteral("start.bmp"), QStringLiteral("/tmp/first.bmp"),
                                  QStringLiteral("/tmp/first.bmp")};
    for (std::size_t i = 0; i < 3; ++i) {
        const ChooserRequest& request = chooser.requests[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(request.kind, DialogKind::Save);
        EXPECT_EQ(request.title, QStringLiteral("保存"));
        EXPECT_EQ(request.initialFileName, shownNames[i]);
        EXPECT_EQ(request.initialFolder, QStringLiteral("/tmp"));
        EXPECT_EQ(request.defaultExtension, QStringLiteral("bmp"));
        // "A|*.a|B|*.b" becomes one Qt name filter per pair, with the ';'-separated patterns
        // turned into a space-separated list in parentheses.
        EXPECT_EQ(request.nameFilters, QStringList({QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")}));
        EXPECT_EQ(request.selectedFilter, 1);
        EXPECT_TRUE(request.promptToCreate);
        EXPECT_FALSE(request.fileMustExist);
        EXPECT_FALSE(request.promptToOverwrite);
        EXPECT_FALSE(request.pathMustExist);
        EXPECT_EQ(request.owner, &window);
    }
}

// parseFilter turns the pipe-separated pairs into Qt name filters plus a selected index; selected
// is -1 only when no filter is listed, and an index beyond the list selects the first.
TEST(ParseFilter, ListsPairsInOrderAndSelectsByIndex) {
    const QString pictures = QStringLiteral("图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif)");
    const struct {
        const char* why;
        QString filter;
        int index;
        QStringList want;
        int selected;
    } rows[] = {
        {"the tool's own filter", QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"), 0, {pictures}, 0},
        {"trailing white space removed", QStringLiteral("A|*.a \t\r\n"), 0, {QStringLiteral("A (*.a)")}, 0},
        {"already ending in ||", QStringLiteral("A|*.a||"), 0, {QStringLiteral("A (*.a)")}, 0},
        {"empty: no type list", QString(), 3, {}, -1},
        {"only white space: no type list", QStringLiteral("  \t"), 0, {}, -1},
        {"second pair selected",
         QStringLiteral("A|*.a|B|*.b;*.c"),
         1,
         {QStringLiteral("A (*.a)"), QStringLiteral("B (*.b *.c)")},
         1},
        {"index beyond the list selects the first",
         QStringLiteral("A|*.a|B|*.b"),
         2,
         {QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")},
         0},
        {"odd part count: a description without patterns is not listed",
         QStringLiteral("A|*.a|B"),
         1,
         {QStringLiteral("A (*.a)")},
         0},
        {"|| in the middle ends the list", QStringLiteral("A|*.a||B|*.b"), 0, {QStringLiteral("A (*.a)")}, 0},
        {"no description: nothing listed", QStringLiteral("|*.a"), 0, {}, -1},
        {"blanks and empty patterns dropped", QStringLiteral("A| *.a ;; *.b"), 0, {QStringLiteral("A (*.a *.b)")}, 0},
    };
    // Each row checks the list and the selection separately, so a wrong index shows even when the
    // list is right.
    for (const auto& row : rows) {
        const files::NameFilterList got = files::parseFilter(row.filter, row.index);
        EXPECT_EQ(got.nameFilters, row.want) << row.why << ": have " << got.nameFilters.join(" / ").toStdString();
        EXPECT_EQ(got.selected, row.selected) << row.why;
    }
}

// The rows show the limit is 259 bytes, with an ASCII character counting 1 and a Chinese one 2;
// the cut ends on a whole character.
TEST(StoredLength, CutsAtTheByteLimitNeverInsideACharacter) {
    const QString ascii300(300, QLatin1Char('a'));
    // 200 characters are 400 bytes; 129 of them are 258, while 130 would be 260 and go over 259.
    const QString chinese = QStringLiteral("证").repeated(200);                               // 2 bytes each
    // 258 + 2 is 260, so 证 would cross the limit and the cut stops after the 258 'a's, dropping
    // the 'x' behind it too.
    const QString mixed = QString(258, QLatin1Char('a')) + QStringLiteral("证x");             // 258 + 2 + 1
    // 257 + 2 is 259, so the pair fits; with a limit of 258 (checked after the loop) it is dropped
    // whole and never leaves half a pair behind.
    const QString emoji = QString(257, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600");  // a pair
    const struct {
        const char* why;
        QString text;
        QString want;
    } rows[] = {
        {"ASCII: first 259", ascii300, ascii300.left(259)},
        {"Chinese: 129 characters, 258 bytes", chinese, chinese.left(129)},
        {"a character that would straddle the limit is dropped", mixed, mixed.left(258)},
        {"a surrogate pair fits whole or not at all", emoji, emoji},
        {"short text untouched", QStringLiteral("照片.bmp"), QStringLiteral("照片.bmp")},
    };
    for (const auto& row : rows) {
        const QString got = card::cutToStoredLength(row.text, files::kMaxPathBytes);
        EXPECT_EQ(got, row.want) << row.why << ": have " << got.size() << " units, want " << row.want.size();
        // Whatever the row, the cut text never goes over the limit.
        EXPECT_LE(card::storedLength(got), files::kMaxPathBytes) << row.why;
    }
    EXPECT_EQ(card::cutToStoredLength(emoji, 258), emoji.left(257));
    // 'a' counts 1 and 证 counts 2, giving 3.
    EXPECT_EQ(card::storedLength(QStringLiteral("a证")), 3);
}

TEST_F(CommonDlgTest, PassesTheCutNameAndRefusesTooLongChoices) {
    // 5 + 127 × 2 + 4 is 263 bytes, four over the limit.
    const QString longName = QStringLiteral("/tmp/") + QStringLiteral("名").repeated(127) + QStringLiteral(".bmp");
    ASSERT_EQ(card::storedLength(longName), 5 + 254 + 4);
    ScriptedChooser chooser;
    chooser.answers = {longName, QStringLiteral("/tmp/") + QString(254, QLatin1Char('n'))};
    chooser.install();

    CommonDlg dialog;
    dialog.setFileName(longName);
    EXPECT_FALSE(dialog.openDialog());
    // The chooser is shown the name cut to 259 bytes: "/tmp/" and the 127 characters, without
    // ".bmp".
    EXPECT_EQ(chooser.requests.at(0).initialFileName, longName.left(5 + 127));
    // The choice of 263 bytes is refused: openDialog returns false, one error box appears and
    // fileName stays as set.
    EXPECT_EQ(dialog.fileName(), longName);  // kept as set, not replaced by the refused choice
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("太长"))) << errors[0].toStdString();

    // "/tmp/" plus 254 ASCII characters is exactly 259 bytes, so this choice is taken and no
    // second error box appears.
    EXPECT_TRUE(dialog.openDialog());  // exactly 259 bytes is allowed
    EXPECT_EQ(errors.size(), 1u);
}

// After an accepted choice the current folder is the chosen file's folder, whatever the chooser
// did while browsing; with keepCurrentFolder it is the folder from before the opening. Paths are
// compared in canonical form, since chosenFolder is canonical.
TEST_F(CommonDlgTest, LeavesTheCurrentFolderAtTheChosenFileUnlessKept) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("chosen")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("wandered")));
    const QString chosenFolder = QDir(root.path()).canonicalPath() + QStringLiteral("/chosen");
    const QString wandered = root.path() + QStringLiteral("/wandered");
    // This chooser, like some platforms' choosers, moves the current folder while browsing.
    CommonDlg::setChooser([&](const ChooserRequest&) -> std::optional<QString> {
        QDir::setCurrent(wandered);
        return chosenFolder + QStringLiteral("/card.bmp");
    });

    ASSERT_TRUE(QDir::setCurrent(root.path()));
    CommonDlg dialog;
    ASSERT_TRUE(dialog.openDialog());
    EXPECT_EQ(QDir::current().canonicalPath(), chosenFolder);

    ASSERT_TRUE(QDir::setCurrent(root.path()));
    dialog.setKeepCurrentFolder(true);
    ASSERT_TRUE(dialog.openDialog());
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(root.path()).canonicalPath());
}

// The real chooser, played through its widgets.
class RealChooserTest : public CommonDlgTest {
protected:
    // No chooser is installed, so openDialog shows Qt's own file dialog, which the ModalScript
    // drives. The base SetUp runs first so errors are captured before any ASSERT here can end the
    // test.
    void SetUp() override {
        CommonDlgTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        dialog.setDialogKind(DialogKind::Save);
        dialog.setFilter(QStringLiteral("图片文件(*.bmp)|*.bmp"));
        dialog.setDefaultExtension(QStringLiteral("bmp"));
        dialog.setInitialFolder(folder.path());
    }
    QString inFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    CommonDlg dialog;
    // The shared script suits tests that play one sequence; tests with several sequences make one
    // ModalScript each.
    files_test::ModalScript script;
};

// A name gets the default extension unless it has one of the listed types'.
TEST_F(RealChooserTest, AddsTheDefaultExtensionToNamesWithoutATypesOwn) {
    // The process's current folder holds a folder named like the typed
    // name; that must not stop the extension in the chooser's own folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("card")));
    // A relative "card" would name this folder if it were resolved against the current folder
    // rather than the chooser's folder.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const struct {
        QString typed, want;
    } rows[] = {{QStringLiteral("card"), QStringLiteral("card.bmp")},
                {QStringLiteral("card.BMP"), QStringLiteral("card.BMP")},
                {QStringLiteral("card.jpg"), QStringLiteral("card.jpg.bmp")},
                {QStringLiteral("证件"), QStringLiteral("证件.bmp")}};
    // Each row gets its own script and an empty fileName, so it does not start on the previous
    // row's name; the current folder is reset too, because an accepted opening moves it.
    for (const auto& row : rows) {
        files_test::ModalScript typing;
        typing.onFileDialog([&](QFileDialog& d) { files_test::typeAndAccept(d, row.typed); });
        typing.start();
        ASSERT_TRUE(dialog.openDialog()) << row.typed.toStdString();
        EXPECT_EQ(dialog.fileName(), inFolder(row.want));
        EXPECT_TRUE(typing.finished());
        dialog.setFileName(QString());
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    }
}

// In the card's save chooser a bare name gets the extension of the type
// chosen in the chooser, and so does a name with an extension none of the
// types has; one of the types' extensions always stays.
TEST_F(RealChooserTest, TheExtensionOfABareNameFollowsTheChosenType) {
    // The card's save filter lists BMP, PNG and JPEG, so the default extension follows the type
    // selected in the list.
    dialog.setFilter(QString::fromUtf16(files::kSaveFilter));
    const struct {
        int type;
        QString typed, want;
    } rows[] = {{0, QStringLiteral("card"), QStringLiteral("card.bmp")},
                {1, QStringLiteral("card"), QStringLiteral("card.png")},
                {2, QStringLiteral("card"), QStringLiteral("card.jpg")},
                {0, QStringLiteral("card.jpg"), QStringLiteral("card.jpg")},
                {2, QStringLiteral("card.png"), QStringLiteral("card.png")},
                {1, QStringLiteral("card.JPEG"), QStringLiteral("card.JPEG")},
                // An extension none of the types has gets the selected type's.
                {1, QStringLiteral("card.gif"), QStringLiteral("card.gif.png")},
                {0, QStringLiteral("card.webp"), QStringLiteral("card.webp.bmp")},
                {2, QStringLiteral("v1.2"), QStringLiteral("v1.2.jpg")},
                {0, QStringLiteral("card."), QStringLiteral("card.bmp")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.toStdString() + " as type " + std::to_string(row.type));
        files_test::ModalScript typing;
        typing.onFileDialog([&](QFileDialog& d) {
            // The type is selected before the name is typed, as a user would do it.
            if (auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                types->setCurrentIndex(row.type);
            files_test::typeAndAccept(d, row.typed);
        });
        typing.start();
        ASSERT_TRUE(dialog.openDialog());
        EXPECT_EQ(dialog.fileName(), inFolder(row.want));
        EXPECT_TRUE(typing.finished());
        dialog.setFileName(QString());
    }
}

TEST_F(RealChooserTest, HonoursOverwriteAndFolderChecks) {
    QFile existing(inFolder(QStringLiteral("old.bmp")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // Replacing asks first: "No" keeps the chooser open, "Yes" accepts.
    QString question;
    // The steps run in order: "old" becomes old.bmp, which exists, so the overwrite question
    // appears; "No" returns to the same chooser with the name still in place, and the next step
    // only accepts it.
    script.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("old")); });
    script.onMessageBox(QMessageBox::No, &question);
    script.onFileDialog([](QFileDialog& d) { static_cast<QDialog&>(d).accept(); });
    script.onMessageBox(QMessageBox::Yes);
    script.start();
    EXPECT_TRUE(dialog.openDialog());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(dialog.fileName(), inFolder(QStringLiteral("old.bmp")));
    // The question names the final file name with its extension, not what was typed.
    EXPECT_TRUE(question.contains(QStringLiteral("old.bmp"))) << question.toStdString();

    // A name in a folder that does not exist is refused; cancelling then
    // keeps the last name.
    files_test::ModalScript missing;
    QString refusal;
    // The missing folder is refused with a box (answered Ok), after which the chooser comes back
    // and is rejected.
    missing.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("nowhere/card")); });
    missing.onMessageBox(QMessageBox::Ok, &refusal);
    missing.onFileDialog([](QFileDialog& d) { d.reject(); });
    missing.start();
    EXPECT_FALSE(dialog.openDialog());
    EXPECT_TRUE(missing.finished());
    EXPECT_TRUE(refusal.contains(QStringLiteral("nowhere"))) << refusal.toStdString();
    EXPECT_EQ(dialog.fileName(), inFolder(QStringLiteral("old.bmp")));

    // promptToCreate asks before taking a name that does not exist yet.
    dialog.setPromptToCreate(true);
    files_test::ModalScript create;
    QString createQuestion;
    // "fresh" becomes fresh.bmp, which does not exist; answering "No" to the create question
    // returns to the chooser, which is then rejected.
    create.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("fresh")); });
    create.onMessageBox(QMessageBox::No, &createQuestion);
    create.onFileDialog([](QFileDialog& d) { d.reject(); });
    create.start();
    EXPECT_FALSE(dialog.openDialog());
    EXPECT_TRUE(create.finished());
    EXPECT_TRUE(createQuestion.contains(QStringLiteral("fresh.bmp"))) << createQuestion.toStdString();
    dialog.setPromptToCreate(false);

    // A name that gets an extension added is asked about under its final name.
    QFile(inFolder(QStringLiteral("old.gif.bmp"))).open(QIODevice::WriteOnly);
    files_test::ModalScript foreign;
    QString foreignQuestion;
    foreign.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("old.gif")); });
    foreign.onMessageBox(QMessageBox::Yes, &foreignQuestion);
    foreign.start();
    EXPECT_TRUE(dialog.openDialog());
    EXPECT_TRUE(foreign.finished());
    EXPECT_TRUE(foreignQuestion.contains(QStringLiteral("old.gif.bmp"))) << foreignQuestion.toStdString();
    EXPECT_EQ(dialog.fileName(), inFolder(QStringLiteral("old.gif.bmp")));

    // Without promptToOverwrite an existing name is taken at once.
    dialog.setPromptToOverwrite(false);
    files_test::ModalScript quiet;
    // No message-box step is scripted, so the choice must be taken without any question for the
    // script to finish.
    quiet.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("old.bmp")); });
    quiet.start();
    EXPECT_TRUE(dialog.openDialog());
    EXPECT_TRUE(quiet.finished());
}

// Qt's chooser keeps a history in the user's QtProject.conf; the only
// setting the tool keeps is its own remembered folders.
TEST_F(RealChooserTest, WritesNoSettingsOfQtsOwn) {
    // The file where Qt's own dialog keeps its history; both whether it exists and when it changed
    // must stay the same across an opening.
    const QString qtSettings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QtProject.conf");
    // Read now: a QFileInfo looks at the file only when first asked.
    const bool existed = QFileInfo::exists(qtSettings);
    const QDateTime modified = QFileInfo(qtSettings).lastModified();
    script.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("card")); });
    script.start();
    EXPECT_TRUE(dialog.openDialog());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(QFileInfo::exists(qtSettings), existed) << qtSettings.toStdString();
    EXPECT_EQ(QFileInfo(qtSettings).lastModified(), modified) << qtSettings.toStdString();
}

// In the Open kind a typed file that does not exist brings up a box (answered Ok) and the chooser
// again; the next choice names a file that is there.
TEST_F(RealChooserTest, OpenKindRefusesAMissingFileAndOpensOnTheLastName) {
    QFile photo(inFolder(QStringLiteral("photo.gif")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    dialog.setDialogKind(DialogKind::Open);
    dialog.setFilter(QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"));
    dialog.setFileName(inFolder(QStringLiteral("photo.gif")));

    QString shownName;
    QStringList shownTypes;
    script.onFileDialog([&](QFileDialog& d) {
        // The name box shows only the last name's file part, not its full path.
        shownName = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        shownTypes = d.nameFilters();
        files_test::typeAndAccept(d, QStringLiteral("absent.gif"));
    });
    script.onMessageBox(QMessageBox::Ok);
    script.onFileDialog([](QFileDialog& d) { files_test::typeAndAccept(d, QStringLiteral("photo.gif")); });
    script.start();
    EXPECT_TRUE(dialog.openDialog());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownName, QStringLiteral("photo.gif"));
    // The filter reaches Qt's dialog in its converted form, description then patterns in
    // parentheses.
    EXPECT_EQ(shownTypes, QStringList({QStringLiteral("图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif)")}));
    EXPECT_EQ(dialog.fileName(), inFolder(QStringLiteral("photo.gif")));
}

}  // namespace
