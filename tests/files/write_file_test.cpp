// The one atomic file writer, in both of its modes: what a successful write
// leaves, what a failed one leaves, and what happens to the file it replaces.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files/write_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using files::WriteMode;

// A file that cannot be opened yields a marker rather than empty bytes, so it never matches
// expected contents and the failure message shows what happened.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A fatal assertion here only returns from this helper, so the calling test carries on even if the
// file could not be created.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Masking with 07777 drops the file-type bits from st_mode, so a regular file compares equal to
// plain modes such as 0640; if stat fails, the zeroed struct yields 0.
mode_t permissions(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Hidden and System are included so that a leftover dot-named file is counted, and sorting by name
// makes the comparison with a fixed list independent of directory order.
QStringList everyEntry(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Each TEST_P below runs once for every mode listed in the instantiation at the end.
class WriteFileModes : public ::testing::TestWithParam<WriteMode> {};

TEST_P(WriteFileModes, WritesNewAndReplacesOldFilesLeavingNothingElse) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.bin");
    const QString old = dir.filePath("old.bin");
    writeText(old, "the older and longer contents");
    ::chmod(QFile::encodeName(old).constData(), 0640);
    const Bytes a{'a', 'b'}, none, b{'c'};

    // The umask can only be read by setting it, so it is set and restored at once; a new file
    // should get 0666 minus the mask, e.g. 0644 for a mask of 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The pieces are joined in order and the empty one adds nothing, so a, none, b give "abc".
    EXPECT_TRUE(files::writeFile(fresh, {a, none, b}, GetParam()).ok);
    // The replacement is shorter than the old contents, so any leftover tail would show in the
    // next checks.
    EXPECT_TRUE(files::writeFile(old, {b}, GetParam()).ok);
    EXPECT_EQ(readAll(fresh), QByteArray("abc"));
    EXPECT_EQ(readAll(old), QByteArray("c"));
    EXPECT_EQ(permissions(fresh), 0666 & ~mask);
    EXPECT_EQ(permissions(old), 0640u);
    EXPECT_EQ(everyEntry(dir.path()), (QStringList{"fresh.bin", "old.bin"})) << "no hidden file is left";
}

TEST_P(WriteFileModes, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    QTemporaryDir dir;
    writeText(dir.filePath("target.bin"), "old");
    // The link target is relative and resolves against the link's own folder.
    ASSERT_TRUE(QFile::link("target.bin", dir.filePath("link.bin")));
    EXPECT_TRUE(files::writeFile(dir.filePath("link.bin"), {Bytes{'n', 'e', 'w'}}, GetParam()).ok);
    EXPECT_TRUE(QFileInfo(dir.filePath("link.bin")).isSymLink());
    EXPECT_EQ(readAll(dir.filePath("target.bin")), QByteArray("new"));
}

// As the window has always saved: a file its user may not write is refused,
// and one that root replaces becomes writable by its owner.
TEST_P(WriteFileModes, AReadOnlyFileIsRefusedUnlessTheUserMayWriteIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("read-only.bin");
    writeText(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    const files::WriteResult result = files::writeFile(path, {Bytes{'n', 'e', 'w'}}, GetParam());
    // Root is not stopped by the 0444 bits, so the expected outcome depends on the effective user.
    if (::geteuid() == 0) {
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(readAll(path), QByteArray("new"));
        EXPECT_EQ(permissions(path), 0644u);
    } else {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.reason.startsWith(QStringLiteral("没有写入权限（"))) << result.reason.toStdString();
        EXPECT_EQ(readAll(path), QByteArray("old"));
    }
}

TEST_P(WriteFileModes, AFailedWriteLeavesTheFolderAsItWas) {
    QTemporaryDir dir;
    writeText(dir.filePath("afile"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Every failing case below must leave exactly these entries, with no temporary file behind.
    const QStringList before = everyEntry(dir.path());
    const struct {
        const char* why;
        QString path;
        QString reason;  // how the reason starts
    } cases[] = {
        {"empty name", QString(), QStringLiteral("没有文件名")},
        {"no such folder", dir.filePath("none/card.bmp"), QStringLiteral("文件夹不存在（")},
        {"the folder is a file", dir.filePath("afile/card.bmp"), QStringLiteral("路径中有一项不是文件夹（")},
        {"the name is a folder", dir.filePath("folder"), QStringLiteral("这个名字是一个文件夹（")},
        {"a name too long", dir.filePath(QString(300, QLatin1Char('n'))), QStringLiteral("文件名太长（")},
    };
    for (const auto& c : cases) {
        // The 300-character name exceeds the 255-byte name limit common on Linux file systems.
        const files::WriteResult result = files::writeFile(c.path, {Bytes{1, 2, 3}}, GetParam());
        EXPECT_FALSE(result.ok) << c.why;
        EXPECT_TRUE(result.reason.startsWith(c.reason)) << c.why << ": " << result.reason.toStdString();
        EXPECT_EQ(everyEntry(dir.path()), before) << c.why;
    }
    // The write through afile/card.bmp must not disturb afile itself.
    EXPECT_EQ(readAll(dir.filePath("afile")), QByteArray("not a folder"));
}

// The reasons a user meets are in Chinese, each followed by the system's own
// text; any other reason is the system's text alone.
TEST(FailureReason, CommonReasonsInChineseWithTheSystemsTextAfterThem) {
    const struct {
        int error;
        const char* words;  // empty: the system's text alone
    } rows[] = {
        {EROFS, "文件系统是只读的"},
        {ENOSPC, "磁盘空间不足"},
        {EDQUOT, "超出了磁盘配额"},
        {EACCES, "没有写入权限"},
        {EPERM, "没有写入权限"},
        {ENAMETOOLONG, "文件名太长"},
        {ENOENT, "文件夹不存在"},
        {ENOTDIR, "路径中有一项不是文件夹"},
        {EISDIR, "这个名字是一个文件夹"},
        {EFBIG, "文件太大"},
        {EIO, ""},
        {EBUSY, ""},
    };
    for (const auto& row : rows) {
        // The system text is decoded with the local 8-bit encoding, as the expected reason embeds
        // it.
        const QString system = QString::fromLocal8Bit(std::strerror(row.error));
        const QString words = QString::fromUtf8(row.words);
        // For ENOSPC the expected reason is the words, a full-width opening bracket, the system
        // text and a closing bracket; for EIO it is the system text alone.
        const QString want = words.isEmpty() ? system : words + QStringLiteral("（") + system + QStringLiteral("）");
        EXPECT_EQ(files::failureReason(row.error), want) << "errno " << row.error;
    }
}

// The name generator labels each instance Synced or Batch instead of a numeric index.
INSTANTIATE_TEST_SUITE_P(BothModes, WriteFileModes, ::testing::Values(WriteMode::Synced, WriteMode::Batch),
                         [](const ::testing::TestParamInfo<WriteMode>& mode) {
                             return mode.param == WriteMode::Synced ? "Synced" : "Batch";
                         });

}  // namespace
