// Writing a whole file at once, so that a file is either replaced completely
// or left exactly as it was. The one way the project writes a file it makes:
// the window's "制作", tessivanev-render and the artwork tools.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace files {

struct WriteResult {
    bool ok = false;
    QString reason;  // why it failed, for the user (failureReason); empty on success
};

enum class WriteMode {
    // The new contents are flushed to disk before they replace the old ones.
    Synced,
    // No flush per file: for a batch of many files, which calls syncFolder
    // once when the whole batch is written.
    Batch,
};

// Writes the parts, in order, as the whole new contents of `path`. The bytes
// go to a new hidden file in the same folder (".NAME.tmp-…") that is renamed
// over `path` only once every byte is written; on any failure the hidden
// file is removed and an existing `path` keeps its old contents. A link is
// followed: the file it names is replaced. A replaced file keeps its
// permissions (its owner can write it); a new one gets 0666 less the umask.
// An empty path touches nothing.
WriteResult writeFile(const QString& path, const std::vector<std::span<const std::uint8_t>>& parts,
                      WriteMode mode = WriteMode::Synced);

// Why a write failed with the system error `error` (an errno value), as the
// error box shows it: the common reasons (read-only file system, no space,
// no permission, a name too long, no such folder…) in Chinese with the
// system's own text after them in brackets ("磁盘空间不足（No space left on
// device）"), any other the system's own text alone.
QString failureReason(int error);

// Asks the file system holding `folder` to put everything written so far on
// disk: the one flush at the end of a batch of WriteMode::Batch files.
void syncFolder(const QString& folder);

}  // namespace files
