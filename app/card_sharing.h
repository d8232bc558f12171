// The ways a card leaves the window besides "制作", and the way a photo
// comes in: the card's right-click menu ("复制名片", "保存名片…", "打印名片…",
// "导出 PDF…"), Ctrl+Shift+C and Ctrl+P anywhere in the window, dragging the card out as an image and
// a PNG file, and dropping a file anywhere on the window.
#pragma once

#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QString>
#include <QWidget>

#include "card/photo_framing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "card/card_sheet.h"

class QPrinter;

namespace app {

struct CardSharing {
    std::function<QImage()> picture;                   // the card as the last redraw left it
    std::function<QString()> name;                     // the name on the card, for the dragged file's name
    std::function<void()> save;                        // what "制作" does
    std::function<void(const QString&)> setPhotoPath;  // what browsing does with a chosen path
    QKeySequence saveShortcut;                         // the key of "制作", shown beside "保存名片…"
    std::function<card::PrintedCard()> printed;        // the same card for paper (card_sheet.h)
    std::function<void()> exportPdf;                   // what "导出 PDF…" does
    // The photo's fit, offered in the menu, and whether a press at a point
    // of the card takes hold of the photo (moving it in its frame) rather
    // than of the card (dragging it out).
    std::function<card::PhotoFit()> fit = {};
    std::function<void(card::PhotoFit)> setFit = {};
    std::function<bool(QPoint)> holdsPhoto = {};
};

// Copies the card anywhere in the window; plain Ctrl+C stays the boxes'.
inline const QKeySequence kCopyCardShortcut{Qt::CTRL | Qt::SHIFT | Qt::Key_C};
// Prints the card ("打印名片…") anywhere in the window.
inline const QKeySequence kPrintCardShortcut{Qt::CTRL | Qt::Key_P};

// The page a printed or exported card makes on `pageSize` paper: the card at
// its true size (card_sheet.h), once or as a full sheet of copies. Empty
// bytes when the card cannot be drawn.
std::vector<std::uint8_t> cardPagePdf(const card::PrintedCard& printed, card::PrintChoice choice,
                                      const QPageSize& pageSize = card::pageSizeOf(card::Paper::A4));

// Asks whether to lay out one card or a full sheet; nothing when cancelled.
// Tests replace the question with setPrintChoiceQuestion.
std::optional<card::PrintChoice> askPrintChoice(QWidget* parent);
void setPrintChoiceQuestion(std::function<std::optional<card::PrintChoice>(QWidget*)> question);

// Draws the card on `printer` (its paper, at its resolution, full page) as
// `choice` asks. False when the printer cannot be painted on.
bool printCard(QPrinter& printer, const card::PrintedCard& printed, card::PrintChoice choice);

// "打印名片…" and Ctrl+P: Qt's print dialog with a preview of the page, and a
// choice in its tool bar of one card or a full sheet.
void showPrintDialog(QWidget* parent, const card::PrintedCard& printed);

// Sets the sharing up on `window`, whose card is shown by `canvas`, and gives
// the canvas a tooltip that tells of it. It lasts as long as the window.
void installCardSharing(QWidget& window, QWidget& canvas, CardSharing sharing);

// Puts the card on the clipboard as an image.
void copyCardToClipboard(const QImage& picture);

// What a drag of the card carries: the image, a PNG file of it named after
// the card's name in a folder of the tool's own that goes when the tool ends
// (drag_folder.h), and a mark of this process. Nothing for a null picture.
std::unique_ptr<QMimeData> cardDragData(const QImage& picture, const QString& name);

// The local file a drop brings: the first of its addresses when that is a
// local file, else nothing. A drag that started in this process (the card
// dragged onto its own window) brings nothing, so a short drag can never make
// the card's temporary file the photo.
QString droppedFile(const QMimeData& data);

}  // namespace app
