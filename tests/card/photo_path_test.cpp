// The photo path as typed: trimming, and the directory-search test that
// decides between the named file and the default photo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "card/photo_path.h"

namespace {

// Only the ASCII space and the full-width space U+3000 are stripped, in any mix and from both
// ends. Tabs, newlines, the no-break space and the em space count as part of the name, and input
// made only of stripped spaces trims to the empty string.
TEST(TrimPhotoPath, RemovesOnlyAsciiAndFullWidthSpacesAtTheEnds) {
    struct Case {
        QString given, want;
    };
    const Case cases[] = {
        {"  a b\u3000", "a b"},          // inner space stays
        {"\u3000 a\u3000 \u3000", "a"},  // mixed runs at both ends
        {" a\t", "a\t"},                 // a tab is part of the name
        {"\ta ", "\ta"},
        {"a\n ", "a\n"},
        {"\u00A0a\u2003", "\u00A0a\u2003"},  // other white space stays
        {"   ", ""},
        {"\u3000", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(card::trimPhotoPath(c.given), c.want) << "given \"" << c.given.toStdString() << "\"";
}

// Each test runs in a fresh temporary directory that is made current, so the relative paths in the
// cases resolve against the files SetUp creates. TearDown restores the directory that was current
// before.
class PhotoPathExists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        // This must come before the touches, because touch opens its names relative to the current
        // directory.
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        for (const char* name : {"photo.bmp", "a[1].bmp", "b1.bmp", "名字 照片.jpg", ".hidden"}) touch(name);
        ASSERT_TRUE(QDir().mkdir("sub"));
        // "sub" is made on the line above first; opening a file inside a directory that does not
        // exist would fail the assertion in touch.
        touch("sub/inner.gif");
        // Left empty so that a star inside it has nothing to match.
        ASSERT_TRUE(QDir().mkdir("empty"));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    // Opening for writing creates an empty file, and the QFile closes it when it goes out of
    // scope.
    static void touch(const QString& name) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(PhotoPathExists, FindsFilesFoldersAndMatchingPatterns) {
    struct Case {
        const char* name;
        QString path;
        bool want;
    };
    const Case cases[] = {
        {"empty text", "", false},
        {"relative file", "photo.bmp", true},
        {"file in a folder", "sub/inner.gif", true},
        {"folder", "sub", true},
        {"folder with a trailing slash", "sub/", true},
        {"nothing there", "missing.bmp", false},
        {"star", "pho*.bmp", true},
        {"star alone", "*", true},
        {"star matches nothing extra", "*.png", false},
        {"question mark is one character", "p?oto.bmp", true},
        {"question mark needs a character", "photo.bmp?", false},
        {"star in a folder", "sub/*", true},
        {"star in an empty folder", "empty/*", false},
        {"hidden entries are entries", ".hid*", true},
        {"bracket matches itself", "a[1].bmp", true},
        {"bracket is no character class", "b[1].bmp", false},
        {"bracket with a star", "a[1]*", true},
        {"wildcard in the folder part", "su*/inner.gif", false},
        {"trailing tab names nothing", "photo.bmp\t", false},
        {"case matters on this file system", "PHOTO.BMP", false},
        {"Chinese name with a space", "名字 照片.jpg", true},
        {"Chinese pattern", "名字*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(card::photoPathExists(c.path), c.want) << c.name;
    // Absolute paths and absolute patterns are judged the same way as relative ones.
    EXPECT_TRUE(card::photoPathExists(dir_.filePath("photo.bmp"))) << "absolute path";
    EXPECT_TRUE(card::photoPathExists(dir_.path() + "/p*")) << "absolute pattern";
}

}  // namespace
