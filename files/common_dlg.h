// `CommonDlg`: the file-chooser control. It has no on-screen presence of its
// own; it keeps the chooser's settings from one opening to the next and shows
// the platform's file chooser modally over its window when opened.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "card/stored_text.h"

namespace files {

// The chooser opens a file to read or names one to write.
enum class DialogKind { Open, Save };

// The name a save chooser proposes in `folder` for the type at `type`.
using NameForType = std::function<QString(const QString& folder, int type)>;

// Everything one opening of the chooser needs; what a replacement chooser in
// tests receives.
struct ChooserRequest {
    DialogKind kind = DialogKind::Open;
    QString title;
    QString initialFileName;  // already cut to the stored length
    QString initialFolder;
    QString defaultExtension;
    QStringList nameFilters;  // in the chooser's own form, in order
    int selectedFilter = -1;  // index into nameFilters, -1 for none
    bool fileMustExist = true;
    bool promptToOverwrite = true;
    bool pathMustExist = true;
    bool promptToCreate = false;
    // For the save kind: the file name to propose in a folder when the type
    // at an index of nameFilters is selected. When set, a type switch in the
    // chooser replaces the proposed name with this one, until the user types
    // a name of their own.
    NameForType nameForType;
    QWidget* owner = nullptr;
};

// Shows a chooser and returns the chosen full path, or nothing on cancel.
using Chooser = std::function<std::optional<QString>(const ChooserRequest&)>;

// The real chooser: Qt's own QFileDialog, modal over request.owner.
std::optional<QString> showFileDialog(const ChooserRequest& request);

// Paths and names are limited to what the tool stores: 259 bytes in GBK
// (see stored_text.h).
inline constexpr int kMaxPathBytes = 259;

// The file-type list of a `filter` text ("description|patterns|..."), in
// the chooser's own form ("description (*.a *.b)"), and which entry
// `filterIndex` selects (-1 when the list is empty).
struct NameFilterList {
    QStringList nameFilters;
    int selected = -1;
    friend bool operator==(const NameFilterList&, const NameFilterList&) = default;
};
NameFilterList parseFilter(const QString& filter, int filterIndex);

class CommonDlg : public QWidget {
    Q_OBJECT
public:
    explicit CommonDlg(QWidget* parent = nullptr);

    DialogKind dialogKind() const;
    void setDialogKind(DialogKind kind);
    QString title() const;
    void setTitle(const QString& title);
    QString fileName() const;
    void setFileName(const QString& fileName);
    QString filter() const;
    void setFilter(const QString& filter);
    int filterIndex() const;
    void setFilterIndex(int index);  // below 0 becomes 0
    QString initialFolder() const;
    void setInitialFolder(const QString& folder);
    QString defaultExtension() const;
    void setDefaultExtension(const QString& extension);
    bool promptToCreate() const;
    void setPromptToCreate(bool on);
    bool fileMustExist() const;
    void setFileMustExist(bool on);
    bool promptToOverwrite() const;
    void setPromptToOverwrite(bool on);
    bool pathMustExist() const;
    void setPathMustExist(bool on);
    bool keepCurrentFolder() const;
    void setKeepCurrentFolder(bool on);
    // The save kind's name for each type (ChooserRequest::nameForType); an
    // empty function for none.
    NameForType nameForType() const;
    void setNameForType(NameForType nameForType);

    // Shows the chooser of the dialog kind, modally over this control's window; true when the user confirmed a file,
    // whose full path is then in fileName(). On cancel fileName() keeps its old value.
    bool openDialog();

    // The window the chooser and error boxes are modal over: this control's
    // window, or none while the control has no parent.
    QWidget* ownerWindow() const;

    // The real chooser is Qt's QFileDialog; tests put a scripted one here.
    // An empty function puts the real one back.
    static void setChooser(Chooser chooser);

    // The control is never shown, whatever its window does with it.
    void setVisible(bool visible) override;

private:
    ChooserRequest makeRequest() const;

    DialogKind dialogKind_ = DialogKind::Open;
    QString title_;
    QString fileName_;
    QString filter_ = QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif");
    int filterIndex_ = 0;
    QString initialFolder_;
    QString defaultExtension_;
    bool promptToCreate_ = false;
    bool fileMustExist_ = true;
    bool promptToOverwrite_ = true;
    bool pathMustExist_ = true;
    bool keepCurrentFolder_ = false;
    NameForType nameForType_;
};

}  // namespace files
