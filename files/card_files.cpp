#include "files/card_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <span>

#include "card/card_image.h"
#include "card/photo_path.h"
#include "files/error_box.h"
#include "files/remembered_folders.h"
#include "files/write_file.h"

namespace files {

using card::ImageType;

namespace {

bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath()) return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// The save chooser's types in the order of kSaveFilter.
ImageType saveTypeAt(int index) { return index == 1 ? ImageType::Png : index == 2 ? ImageType::Jpeg : ImageType::Bmp; }

// The folder the save chooser proposes its name in: the last path's (the
// photo just browsed, or the card saved last), else the folder this chooser
// saved in last, in this run or an earlier one, else the user's folder.
QString saveFolder(const QString& lastPath) {
    if (!lastPath.isEmpty()) {
        const QFileInfo last(lastPath);
        if (last.absoluteDir().exists()) return last.absolutePath();
    }
    const QString remembered = rememberedFolder(ChooserRole::Save);
    return remembered.isEmpty() ? firstFolder() : remembered;
}

}  // namespace

QString firstFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

bool browseForPhoto(CommonDlg& dialog, const std::function<void(const QString&)>& setPhotoPath) {
    dialog.setFilter(
        QStringLiteral("图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif)|"
                       "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif|所有文件(*.*)|*.*"));
    dialog.setDialogKind(DialogKind::Open);
    // With no last path, the folder a photo was chosen in last, in this run
    // or an earlier one, else the user's folder.
    if (dialog.fileName().isEmpty()) {
        const QString remembered = rememberedFolder(ChooserRole::Browse);
        dialog.setInitialFolder(remembered.isEmpty() ? firstFolder() : remembered);
    }
    if (!dialog.openDialog()) return false;
    rememberFolder(ChooserRole::Browse, QFileInfo(dialog.fileName()).absolutePath());
    if (setPhotoPath) setPhotoPath(dialog.fileName());
    return true;
}

QString suggestedFileName(const QString& name, const QString& extension) {
    QString safe;
    for (const QChar c : name) {
        const bool unfit = c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
        safe += unfit ? QLatin1Char('_') : c;
    }
    // Leading and trailing spaces and dots make names that are easy to miss.
    while (!safe.isEmpty() && (safe.front().isSpace() || safe.front() == QLatin1Char('.'))) safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back().isSpace() || safe.back() == QLatin1Char('.'))) safe.chop(1);
    if (safe.isEmpty()) safe = QStringLiteral("名片");
    return safe + QLatin1Char('.') + extension;
}

QString proposedFileName(const QString& folder, const QString& name, const QString& extension,
                         const QString& photoPath) {
    const QString first = suggestedFileName(name, extension);
    const QDir dir(folder);
    const QString photo = card::trimPhotoPath(photoPath);
    const auto taken = [&](const QString& fileName) {
        const QFileInfo entry(dir.filePath(fileName));
        return entry.exists() || entry.isSymLink() || samePath(entry.filePath(), photo);
    };
    if (!taken(first)) return first;
    const QString stem = first.chopped(extension.size() + 1);
    // Past this many the replace question guards the last one proposed.
    constexpr int kLastNumber = 9999;
    QString numbered;
    for (int number = 2; number <= kLastNumber; ++number) {
        numbered = QStringLiteral("%1 (%2).%3").arg(stem).arg(number).arg(extension);
        if (!taken(numbered)) break;
    }
    return numbered;
}

void saveCard(CommonDlg& dialog, const CardToSave& card) {
    dialog.setFilter(QString::fromUtf16(kSaveFilter));
    dialog.setDialogKind(DialogKind::Save);
    const ImageType selected = saveTypeAt(parseFilter(dialog.filter(), dialog.filterIndex()).selected);
    dialog.setDefaultExtension(card::defaultExtension(selected));
    const QString last = dialog.fileName();
    const QString lastFolder = dialog.initialFolder();

    // The chooser proposes a free name for the card, and a free one again
    // when the user switches the type: never the photo, never a file that
    // exists. The question before replacing guards a name the user types.
    const QString folder = saveFolder(last);
    dialog.setInitialFolder(folder);
    dialog.setFileName(
        QDir(folder).filePath(proposedFileName(folder, card.name, card::defaultExtension(selected), card.photoPath)));
    dialog.setNameForType([name = card.name, photo = card.photoPath](const QString& in, int type) {
        return proposedFileName(in, name, card::defaultExtension(saveTypeAt(type)), photo);
    });
    const bool chosen = dialog.openDialog();
    dialog.setNameForType({});
    if (!chosen) {
        // Cancelled: the last path stays what the user last chose.
        dialog.setFileName(last);
        dialog.setInitialFolder(lastFolder);
        return;
    }

    // The card as the last redraw left it; saving does not redraw.
    const QString path = dialog.fileName();
    const QString shownPath = QDir::toNativeSeparators(path);
    const ImageType type = card::imageTypeOf(path);
    const std::function<QImage()>& source =
        type != ImageType::Bmp && card.largePicture ? card.largePicture : card.picture;
    const QImage picture = source ? source() : QImage();
    if (picture.isNull()) {
        // An empty file would only destroy what the user chose to replace.
        showErrorBox(dialog.ownerWindow(), QStringLiteral("没有可保存的名片图像，文件“%1”没有写入。").arg(shownPath));
        return;
    }
    const std::vector<std::uint8_t> bytes = card::encodeImage(picture, type);
    if (bytes.empty()) {
        showErrorBox(dialog.ownerWindow(),
                     QStringLiteral("无法保存名片到文件“%1”：\n名片图像无法编码。").arg(shownPath));
        return;
    }
    const WriteResult result = writeFile(path, {std::span<const std::uint8_t>(bytes)});
    if (!result.ok) {
        showErrorBox(dialog.ownerWindow(),
                     QStringLiteral("无法保存名片到文件“%1”：\n%2").arg(shownPath, result.reason));
        return;
    }
    rememberFolder(ChooserRole::Save, QFileInfo(path).absolutePath());
}

void saveCardPdf(CommonDlg& dialog, const CardPdfToSave& card) {
    // The image chooser's state, given back afterwards: a PDF is no type
    // "制作" offers.
    const QString filter = dialog.filter();
    const int filterIndex = dialog.filterIndex();
    const QString extension = dialog.defaultExtension();
    const QString last = dialog.fileName();
    const QString lastFolder = dialog.initialFolder();
    const auto restore = [&] {
        dialog.setFilter(filter);
        dialog.setFilterIndex(filterIndex);
        dialog.setDefaultExtension(extension);
        dialog.setFileName(last);
        dialog.setInitialFolder(lastFolder);
    };

    dialog.setFilter(QString::fromUtf16(kPdfFilter));
    dialog.setFilterIndex(0);
    dialog.setDialogKind(DialogKind::Save);
    dialog.setDefaultExtension(QStringLiteral("pdf"));
    const QString pdfName = suggestedFileName(card.name, QStringLiteral("pdf"));
    const QString folder = saveFolder(last);
    dialog.setInitialFolder(folder);
    dialog.setFileName(QDir(folder).filePath(pdfName));
    const bool chosen = dialog.openDialog();
    const QString path = dialog.fileName();
    restore();
    if (!chosen) return;

    const QString shownPath = QDir::toNativeSeparators(path);
    const std::vector<std::uint8_t> bytes = card.pdf ? card.pdf() : std::vector<std::uint8_t>();
    if (bytes.empty()) {
        showErrorBox(dialog.ownerWindow(), QStringLiteral("没有可导出的名片，文件“%1”没有写入。").arg(shownPath));
        return;
    }
    const WriteResult result = writeFile(path, {std::span<const std::uint8_t>(bytes)});
    if (!result.ok)
        showErrorBox(dialog.ownerWindow(),
                     QStringLiteral("无法导出名片到文件“%1”：\n%2").arg(shownPath, result.reason));
}

}  // namespace files
