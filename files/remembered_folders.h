// The one setting the tool keeps: the folder in which each chooser last
// chose a file, so that the next run opens it there. It is kept with
// QSettings in the user's configuration folder, in
// $XDG_CONFIG_HOME/tessivanev/tessivanev.ini (~/.config/… when
// XDG_CONFIG_HOME is not set). Without that file each chooser opens as on
// the first run.
#pragma once

#include <QString>

namespace files {

// The two choosers, each with a folder of its own.
enum class ChooserRole { Browse, Save };

// The folder `role` last chose a file in, in this run or an earlier one;
// empty when there is none, or when it is no longer a folder.
QString rememberedFolder(ChooserRole role);

// Keeps `folder` as the one `role` opens in next time, also in later runs.
void rememberFolder(ChooserRole role, const QString& folder);

// Where the folders are kept.
QString rememberedFoldersFile();

}  // namespace files
