// The two buttons that reach the file system: browsing for a photo and
// saving the card.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "files/common_dlg.h"

namespace files {

// The save chooser's types, BMP first: the type a file gets is its name's
// extension's (card_image.h), and a bare name gets the selected type's.
inline constexpr const char16_t* kSaveFilter =
    u"BMP 图片(*.bmp)|*.bmp|PNG 图片(*.png)|*.png|JPEG 图片(*.jpg;*.jpeg)|*.jpg;*.jpeg";

// Lets the user pick a photo; on confirmation passes the full path to
// setPhotoPath (which writes the photo path box, redrawing the card).
// Returns whether a path was chosen. With no last path the chooser opens in
// the folder it chose a photo in last (remembered_folders.h), or on the
// first run in the user's folder.
bool browseForPhoto(CommonDlg& dialog, const std::function<void(const QString&)>& setPhotoPath);

// What saving needs from the window.
struct CardToSave {
    // The card as the last redraw left it; a null picture when there is none.
    std::function<QImage()> picture;
    QString name;       // the name on the card, for the proposed file name
    QString photoPath;  // the photo box's text, which saving never proposes as its place
    // The same card at a larger scale, which PNG and JPEG carry (BMP always
    // carries `picture`); when unset, `picture` serves every type.
    std::function<QImage()> largePicture = {};
};

// The suggested file name for the card: `name` with the characters a file
// name cannot hold replaced, or "名片" when nothing is left, and `extension`.
QString suggestedFileName(const QString& name, const QString& extension);

// The file name the save chooser proposes in `folder`: the suggested one,
// or when that names an existing entry or the photo (`photoPath`, as the
// photo box holds it), the first free one of "NAME (2).EXT", "NAME (3).EXT"…
QString proposedFileName(const QString& folder, const QString& name, const QString& extension,
                         const QString& photoPath);

// Lets the user choose where to save and writes the card there, its bytes in
// the type of the chosen name's extension. The chooser proposes a free name
// (proposedFileName) in the last path's folder: the photo's just after
// browsing, the last card's after a save; with no last path, the folder it
// saved in last (remembered_folders.h) or the user's folder. Switching the
// type proposes a free name for that type. A failed save shows an error box
// naming the file and the reason and leaves any existing file as it was.
void saveCard(CommonDlg& dialog, const CardToSave& card);

// The PDF chooser's one type.
inline constexpr const char16_t* kPdfFilter = u"PDF 文件(*.pdf)|*.pdf";

// What exporting a PDF needs from the window: the card's name and the photo
// box's text, as for saving, and the PDF's bytes, made once a place is chosen.
struct CardPdfToSave {
    QString name;
    QString photoPath;
    std::function<std::vector<std::uint8_t>()> pdf;
};

// As saveCard, for a PDF ("导出 PDF…"): the chooser offers PDF files only and
// a bare name gets ".pdf"; the chooser's image types, and the last name and
// folder saveCard offers, are as they were afterwards. The file is written
// by the one atomic writer; a failure shows the error box.
void saveCardPdf(CommonDlg& dialog, const CardPdfToSave& card);

// The folder a chooser opens in on the first run: the user's pictures
// folder, else the home folder.
QString firstFolder();

}  // namespace files
