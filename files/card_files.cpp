#include "files/card_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <span>

#include "card/card_image.h"
#include "files/error_box.h"
#include "files/write_file.h"

namespace files {

using card::ImageType;

namespace {

// The chooser remembers a browsed photo under this property, so that the
// save chooser can tell it from a card saved earlier.
constexpr const char* kBrowsedPhoto = "browsedPhoto";

bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath()) return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// Gives a dialog with no last path the first folder to open in.
void openFirstInUserFolder(CommonDlg& dialog) {
    if (dialog.fileName().isEmpty() && dialog.initialFolder().isEmpty()) dialog.setInitialFolder(firstFolder());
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
    openFirstInUserFolder(dialog);
    if (!dialog.openDialog()) return false;
    dialog.setProperty(kBrowsedPhoto, dialog.fileName());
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

void saveCard(CommonDlg& dialog, const CardToSave& card) {
    dialog.setFilter(QString::fromUtf16(kSaveFilter));
    dialog.setDialogKind(DialogKind::Save);
    const NameFilterList types = parseFilter(dialog.filter(), dialog.filterIndex());
    const ImageType selected = types.selected == 1   ? ImageType::Png
                               : types.selected == 2 ? ImageType::Jpeg
                                                     : ImageType::Bmp;
    dialog.setDefaultExtension(card::defaultExtension(selected));
    const QString last = dialog.fileName();
    const QString lastFolder = dialog.initialFolder();
    if (samePath(last, dialog.property(kBrowsedPhoto).toString()) || samePath(last, card.photoPath)) {
        dialog.setInitialFolder(QFileInfo(last).absolutePath());
        dialog.setFileName(
            QFileInfo(last).absoluteDir().filePath(suggestedFileName(card.name, card::defaultExtension(selected))));
    }
    openFirstInUserFolder(dialog);
    if (!dialog.openDialog()) {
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
    if (!result.ok)
        showErrorBox(dialog.ownerWindow(),
                     QStringLiteral("无法保存名片到文件“%1”：\n%2").arg(shownPath, result.reason));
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
    if (!last.isEmpty()) {
        dialog.setInitialFolder(QFileInfo(last).absolutePath());
        dialog.setFileName(QFileInfo(last).absoluteDir().filePath(pdfName));
    } else {
        openFirstInUserFolder(dialog);
        dialog.setFileName(QDir(dialog.initialFolder()).filePath(pdfName));
    }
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
