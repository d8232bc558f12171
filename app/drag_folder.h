// The folder a dragged card's PNG file is written to. It is this run's own,
// in the system's temporary folder, and goes when the tool ends: at a normal
// end, and at SIGTERM or SIGINT too (stop_signals.h). A run that crashed
// cannot remove it, so the next run sweeps such leftovers at its start.
#pragma once

#include <QString>

namespace app {

// This run's folder, made on first use and named after the tool and the
// process ("tessivanev-drag-PID-XXXXXX"); empty when it cannot be made.
QString dragFolder();

// Removes this run's folder with its files; nothing when there is none.
void removeDragFolder();

// Removes the folders in `temporaryFolder` that a run of the tool which is
// no longer running left behind: named as above, owned by this user, not a
// symbolic link, and whose process id names no running process. Anything
// else is left alone. Returns how many were removed.
int sweepLeftoverDragFolders(const QString& temporaryFolder);

}  // namespace app
