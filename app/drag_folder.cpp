/*
 * Makes this run's temporary folder for dragged card files and removes the ones that earlier,
 * ended runs left behind. The folder is a static QTemporaryDir made on the first dragFolder call;
 * it deletes its files when reset or at static destruction. Its name holds the process id, which
 * sweepLeftoverDragFolders reads back to ask whether that process still exists.
 */
#include "app/drag_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace app {
namespace {

constexpr char kPrefix[] = "tessivanev-drag-";

// Removed with its files when the process ends normally, as a last resort.
std::unique_ptr<QTemporaryDir>& folder() {
    static std::unique_ptr<QTemporaryDir> made;
    return made;
}

// Whether `pid` names a process, this user's or another's.
bool processExists(qint64 pid) {
    // Refuses ids that change when narrowed to pid_t, so a wide value is never taken for a
    // different process; signal 0 only tests existence, and EPERM means the process exists under
    // another user.
    if (pid <= 0 || pid != static_cast<qint64>(static_cast<pid_t>(pid))) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString dragFolder() {
    if (!folder()) {
        folder() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrefix) +
                                                   QString::number(QCoreApplication::applicationPid()) +
                                                   QStringLiteral("-XXXXXX"));
    }
    // A folder that failed to be made gives an empty path, and no later call retries it.
    return folder()->isValid() ? folder()->path() : QString();
}

void removeDragFolder() { folder().reset(); }

int sweepLeftoverDragFolders(const QString& temporaryFolder) {
    // QTemporaryDir replaces the six X with letters and digits.
    static const QRegularExpression name(QStringLiteral("^%1(\\d+)-[A-Za-z0-9]{6}$").arg(QLatin1String(kPrefix)));
    const QFileInfoList entries =
        QDir(temporaryFolder)
            .entryInfoList({QLatin1String(kPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry.fileName());
        // Only real directories of this user whose whole name matches are considered.
        if (!match.hasMatch() || entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::getuid()) continue;
        if (processExists(match.captured(1).toLongLong())) continue;
        if (QDir(entry.filePath()).removeRecursively()) ++removed;
    }
    return removed;
}

}  // namespace app
