#include "files/remembered_folders.h"

#include <QFileInfo>
#include <QSettings>

namespace files {
namespace {

// The INI format by name: Qt's own file chooser writes its history with the
// native format, which common_dlg.cpp sends nowhere.
QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tessivanev"),
                     QStringLiteral("tessivanev"));
}

QString keyOf(ChooserRole role) {
    return role == ChooserRole::Browse ? QStringLiteral("folders/browse") : QStringLiteral("folders/save");
}

}  // namespace

QString rememberedFolder(ChooserRole role) {
    const QString folder = settings().value(keyOf(role)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolder(ChooserRole role, const QString& folder) {
    if (folder.isEmpty()) return;
    settings().setValue(keyOf(role), folder);
}

QString rememberedFoldersFile() { return settings().fileName(); }

}  // namespace files
