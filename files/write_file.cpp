/*
 * Writes a file by putting all its bytes into a fresh hidden file beside the target and then
 * renaming that over the target, so a failure leaves any existing file as it was. writeFile
 * follows symbolic links to find the final name and refuses folders and unwritable files before
 * creating anything. On every early return, PartialFile closes and unlinks the hidden file; only
 * after a successful rename is it kept. failureReason turns an errno into the user's words
 * followed by the system's text.
 */
#include "files/write_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Removes the hidden file when the write does not reach its end.
class PartialFile {
public:
    explicit PartialFile(QByteArray name, int fd) : name_(std::move(name)), fd_(fd) {}
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.isEmpty()) ::unlink(name_.constData());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& name() const { return name_; }
    // Closes the file; on success the name is left for the rename.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void keep() { name_.clear(); }

private:
    QByteArray name_;
    int fd_;
};

// A fresh hidden name beside `target`; O_EXCL never reuses a file someone
// else made. Returns the descriptor, or -1 with errno set.
int createHidden(const QFileInfo& target, QByteArray& name) {
    // The counter, with the process id in the stem, gives each call from this process a new name;
    // if 100 tries all hit existing names, the function fails with EEXIST.
    static unsigned counter = 0;
    const QByteArray stem = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName()) +
                            ".tmp-" + QByteArray::number(qint64(::getpid())) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + QByteArray::number(++counter);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A write of zero bytes counts as a failure with EIO, so
        // the caller always has an errno to report.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

QString failureReason(int error) {
    // The reasons a user meets when saving, worded for the user; the system's
    // own text follows, as the words to search for.
    const char16_t* words = nullptr;
    switch (error) {
    case EROFS: words = u"文件系统是只读的"; break;
    case ENOSPC: words = u"磁盘空间不足"; break;
    case EDQUOT: words = u"超出了磁盘配额"; break;
    case EACCES:
    case EPERM: words = u"没有写入权限"; break;
    case ENAMETOOLONG: words = u"文件名太长"; break;
    case ENOENT: words = u"文件夹不存在"; break;
    case ENOTDIR: words = u"路径中有一项不是文件夹"; break;
    case EISDIR: words = u"这个名字是一个文件夹"; break;
    case EFBIG: words = u"文件太大"; break;
    default: break;
    }
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    if (words == nullptr) return system;
    return QString::fromUtf16(words) + QStringLiteral("（") + system + QStringLiteral("）");
}

WriteResult writeFile(const QString& path, const std::vector<std::span<const std::uint8_t>>& parts, WriteMode mode) {
    if (path.isEmpty()) return {false, QStringLiteral("没有文件名")};

    QFileInfo target(path);
    // Up to 40 links are followed, so the rename replaces the file a link points to and leaves the
    // link itself in place.
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth) target = QFileInfo(target.symLinkTarget());
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    struct stat existing {};
    // stat fails for a new file, so replacing is false and neither the access check nor the
    // permission copy happens.
    const bool replacing = ::stat(finalName.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return {false, failureReason(EISDIR)};
    if (replacing && ::access(finalName.constData(), W_OK) != 0) return {false, failureReason(errno)};

    QByteArray hiddenName;
    const int fd = createHidden(target, hiddenName);
    if (fd < 0) return {false, failureReason(errno)};
    PartialFile partial(hiddenName, fd);

    // A replaced file keeps its permissions, and its owner can still write it.
    if (replacing && S_ISREG(existing.st_mode))
        ::fchmod(fd, static_cast<mode_t>((existing.st_mode & 07777u) | S_IWUSR));

    for (const auto part : parts)
        if (!writeAll(fd, part)) return {false, failureReason(errno)};
    // Synced mode flushes the data to disk before the rename, so the data is written before the
    // new name appears.
    if (mode == WriteMode::Synced && ::fsync(fd) != 0) return {false, failureReason(errno)};
    if (partial.close() != 0) return {false, failureReason(errno)};
    // The rename is the only step that touches the final name; keep then stops the destructor from
    // unlinking the hidden file.
    if (::rename(partial.name().constData(), finalName.constData()) != 0) return {false, failureReason(errno)};
    partial.keep();
    return {true, {}};
}

void syncFolder(const QString& folder) {
    // syncfs flushes the whole file system that holds the folder; a folder that cannot be opened
    // is skipped without an error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

}  // namespace files
