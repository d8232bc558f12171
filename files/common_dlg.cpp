#include "files/common_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>
#include <utility>

#include "files/error_box.h"

namespace files {
namespace {

Chooser& currentChooser() {
    static Chooser chooser = showFileDialog;
    return chooser;
}

QString withoutTrailingSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

// Qt decides whether a typed name is a folder (which gets no default
// extension) by looking it up in the process's current folder, although the
// name belongs to the chooser's folder: "card" typed in the save chooser
// stayed "card" whenever the current folder held a folder "card". While Qt
// reads the typed name, the current folder is the chooser's.
class CurrentFolderAs {
public:
    explicit CurrentFolderAs(const QString& folder) : saved_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolderAs() { QDir::setCurrent(saved_); }
    CurrentFolderAs(const CurrentFolderAs&) = delete;
    CurrentFolderAs& operator=(const CurrentFolderAs&) = delete;

private:
    QString saved_;
};

// The patterns of a file type in the chooser's form ("PNG (*.png *.x)"
// gives "*.png" and "*.x").
QStringList patternsOf(const QString& nameFilter) {
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0) return {};
    return nameFilter.mid(open + 1).remove(QLatin1Char(')')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A name without its extension: "a.b.png" gives "a.b", "dir/a" stays.
QString withoutExtension(const QString& name) {
    const QString extension = QFileInfo(name).suffix();
    return extension.isEmpty() ? name : name.chopped(extension.size() + 1);
}

// The extension of a file type's first pattern ("PNG (*.png *.x)" gives
// "png"); empty when that pattern is not a plain "*.extension".
QString firstExtension(const QString& nameFilter) {
    const QString first = patternsOf(nameFilter).value(0);
    if (!first.startsWith(QStringLiteral("*."))) return {};
    const QString extension = first.mid(2);
    return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString() : extension;
}

// Qt's own file dialog with the checks it does not make itself: a folder
// that must exist, and a question before accepting a name that does not
// exist yet. Qt already refuses missing files (ExistingFile) and asks before
// replacing (unless DontConfirmOverwrite).
//
// In the save kind with file types, the name follows the selected type: a
// bare name gets its extension, and so does a name whose extension is none
// of the listed types' ("card.gif" becomes "card.gif.png" with PNG
// selected), since the file will hold the selected type's bytes. The
// extension is added before Qt looks for an existing file, so the question
// before replacing guards the final name.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const ChooserRequest& request)
        : QFileDialog(parent, request.title), pathMustExist_(request.pathMustExist),
          promptToCreate_(request.promptToCreate),
          extensionFollowsType_(request.kind == DialogKind::Save && !request.defaultExtension.isEmpty()),
          nameForType_(request.kind == DialogKind::Save ? request.nameForType : NameForType()) {
        for (const QString& type : request.nameFilters) listedPatterns_ += patternsOf(type);
        // Qt has rewritten the extension of the name shown by the time this
        // runs; a name the tool proposed is proposed again for the new type.
        if (nameForType_)
            connect(this, &QFileDialog::filterSelected, this, [this](const QString& type) { proposeFor(type); });
    }

    // Shows `name` in the name box as the tool's proposal.
    void propose(const QString& name) {
        proposed_ = name;
        if (QLineEdit* edit = nameEdit()) edit->setText(name);
    }

    void accept() override {
        // A bare name gets the extension of the type chosen last, not only of
        // the one selected when the chooser opened.
        if (extensionFollowsType_) {
            const QString extension = firstExtension(selectedNameFilter());
            if (!extension.isEmpty()) {
                setDefaultSuffix(extension);
                addExtensionToForeignName(extension);
            }
        }
        const CurrentFolderAs chooserFolder(directory().absolutePath());
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir()) {
                if (pathMustExist_ && !info.absoluteDir().exists()) {
                    QMessageBox::warning(this, windowTitle(),
                                         QStringLiteral("文件夹“%1”不存在。\n请检查路径是否正确。")
                                             .arg(QDir::toNativeSeparators(info.absolutePath())));
                    return;
                }
                if (promptToCreate_ && !info.exists() &&
                    QMessageBox::question(this, windowTitle(),
                                          QStringLiteral("文件“%1”不存在。\n要创建该文件吗？").arg(info.fileName()),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                    return;
            }
        }
        QFileDialog::accept();
    }

private:
    QLineEdit* nameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    void proposeFor(const QString& type) {
        QLineEdit* edit = nameEdit();
        if (edit == nullptr || proposed_.isEmpty()) return;
        // Qt changed only the extension of an untouched proposal.
        if (withoutExtension(edit->text()) != withoutExtension(proposed_)) return;
        const qsizetype index = nameFilters().indexOf(type);
        if (index < 0) return;
        propose(nameForType_(directory().absolutePath(), static_cast<int>(index)));
    }

    // "card.gif" with PNG selected becomes "card.gif.png"; a name ending in a
    // dot gets the extension after that dot.
    void addExtensionToForeignName(const QString& extension) {
        QLineEdit* edit = nameEdit();
        if (edit == nullptr) return;
        const QString typed = edit->text().trimmed();
        if (typed.isEmpty()) return;
        const QFileInfo info(QDir(directory()).filePath(typed));
        if (info.isDir() || !info.fileName().contains(QLatin1Char('.'))) return;  // a folder, or a bare name
        if (QDir::match(listedPatterns_, info.fileName())) return;
        edit->setText(typed + (typed.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + extension);
    }

    bool pathMustExist_;
    bool promptToCreate_;
    bool extensionFollowsType_;
    NameForType nameForType_;
    QStringList listedPatterns_;
    QString proposed_;
};

// Qt's file dialog keeps a history of its own in the user's settings
// (QtProject.conf, in QSettings' native format). The only setting the tool
// keeps is each chooser's folder (remembered_folders.h, in the INI format),
// so the native format's user settings go to a folder that cannot exist.
void keepNoChooserHistory() {
    static const bool redirected = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)redirected;
}

}  // namespace

NameFilterList parseFilter(const QString& filter, int filterIndex) {
    QString text = withoutTrailingSpace(filter);
    if (text.isEmpty()) return {};
    if (!text.endsWith(QStringLiteral("||"))) text += QStringLiteral("||");

    // Parts alternate description, patterns. Two separators in a row are the
    // list's end mark, so the list ends at the first empty description; a
    // description without patterns would match nothing and is not listed.
    const QStringList parts = text.split(QLatin1Char('|'));
    NameFilterList list;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        if (description.isEmpty()) break;
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'))) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty()) patterns.append(trimmed);
        }
        if (patterns.isEmpty()) break;
        list.nameFilters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                                QLatin1Char(')'));
    }
    if (!list.nameFilters.isEmpty())
        list.selected = filterIndex >= 0 && filterIndex < list.nameFilters.size() ? filterIndex : 0;
    return list;
}

std::optional<QString> showFileDialog(const ChooserRequest& request) {
    keepNoChooserHistory();
    FileDialog dialog(request.owner, request);
    // Qt's own dialog, so every option below behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.kind == DialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.kind == DialogKind::Open && request.fileMustExist ? QFileDialog::ExistingFile
                                                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptToOverwrite);
    dialog.setSizeGripEnabled(true);
    // The file types come before the name: in the save kind, choosing a type
    // rewrites the typed name's extension, and the given name must stay as it is.
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        if (request.selectedFilter >= 0 && request.selectedFilter < request.nameFilters.size())
            dialog.selectNameFilter(request.nameFilters.at(request.selectedFilter));
    }
    if (!request.initialFolder.isEmpty()) dialog.setDirectory(request.initialFolder);
    if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.initialFileName.isEmpty()) {
        dialog.selectFile(request.initialFileName);
        if (request.kind == DialogKind::Save && request.nameForType)
            dialog.propose(QFileInfo(request.initialFileName).fileName());
    }

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const CurrentFolderAs chooserFolder(dialog.directory().absolutePath());
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

CommonDlg::CommonDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DontShowOnScreen);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QWidget::setVisible(false);
}

void CommonDlg::setVisible(bool) { QWidget::setVisible(false); }

DialogKind CommonDlg::dialogKind() const { return dialogKind_; }
void CommonDlg::setDialogKind(DialogKind kind) { dialogKind_ = kind; }
QString CommonDlg::title() const { return title_; }
void CommonDlg::setTitle(const QString& title) { title_ = title; }
QString CommonDlg::fileName() const { return fileName_; }
void CommonDlg::setFileName(const QString& fileName) { fileName_ = fileName; }
QString CommonDlg::filter() const { return filter_; }
void CommonDlg::setFilter(const QString& filter) { filter_ = filter; }
int CommonDlg::filterIndex() const { return filterIndex_; }
void CommonDlg::setFilterIndex(int index) { filterIndex_ = std::max(index, 0); }
QString CommonDlg::initialFolder() const { return initialFolder_; }
void CommonDlg::setInitialFolder(const QString& folder) { initialFolder_ = folder; }
QString CommonDlg::defaultExtension() const { return defaultExtension_; }
void CommonDlg::setDefaultExtension(const QString& extension) { defaultExtension_ = extension; }
bool CommonDlg::promptToCreate() const { return promptToCreate_; }
void CommonDlg::setPromptToCreate(bool on) { promptToCreate_ = on; }
bool CommonDlg::fileMustExist() const { return fileMustExist_; }
void CommonDlg::setFileMustExist(bool on) { fileMustExist_ = on; }
bool CommonDlg::promptToOverwrite() const { return promptToOverwrite_; }
void CommonDlg::setPromptToOverwrite(bool on) { promptToOverwrite_ = on; }
bool CommonDlg::pathMustExist() const { return pathMustExist_; }
void CommonDlg::setPathMustExist(bool on) { pathMustExist_ = on; }
bool CommonDlg::keepCurrentFolder() const { return keepCurrentFolder_; }
void CommonDlg::setKeepCurrentFolder(bool on) { keepCurrentFolder_ = on; }
NameForType CommonDlg::nameForType() const { return nameForType_; }
void CommonDlg::setNameForType(NameForType nameForType) { nameForType_ = std::move(nameForType); }

QWidget* CommonDlg::ownerWindow() const { return parentWidget() != nullptr ? window() : nullptr; }

ChooserRequest CommonDlg::makeRequest() const {
    ChooserRequest request;
    request.kind = dialogKind_;
    request.title = title_;
    request.initialFileName = card::cutToStoredLength(fileName_, kMaxPathBytes);
    request.initialFolder = initialFolder_;
    request.defaultExtension = defaultExtension_;
    const NameFilterList filters = parseFilter(filter_, filterIndex_);
    request.nameFilters = filters.nameFilters;
    request.selectedFilter = filters.selected;
    request.fileMustExist = fileMustExist_;
    request.promptToOverwrite = promptToOverwrite_;
    request.pathMustExist = pathMustExist_;
    request.promptToCreate = promptToCreate_;
    request.nameForType = nameForType_;
    request.owner = ownerWindow();
    return request;
}

bool CommonDlg::openDialog() {
    const ChooserRequest request = makeRequest();
    const QString folderBefore = QDir::currentPath();
    const std::optional<QString> chosen = currentChooser()(request);
    if (keepCurrentFolder_ && QDir::currentPath() != folderBefore) QDir::setCurrent(folderBefore);
    if (!chosen || chosen->isEmpty()) return false;

    const QFileInfo info(*chosen);
    const QString path = info.absoluteFilePath();
    if (card::storedLength(path) > kMaxPathBytes) {
        showErrorBox(request.owner, QStringLiteral("所选文件的路径太长（%1 字节），最多只能有 %2 字节：\n%3")
                                        .arg(card::storedLength(path))
                                        .arg(kMaxPathBytes)
                                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    fileName_ = path;
    if (!keepCurrentFolder_) QDir::setCurrent(info.absolutePath());
    return true;
}

void CommonDlg::setChooser(Chooser chooser) {
    currentChooser() = chooser ? std::move(chooser) : Chooser(showFileDialog);
}

}  // namespace files
