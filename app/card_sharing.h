// The ways a card leaves the window besides "制作", and the way a photo
// comes in: the card's right-click menu ("复制名片", "保存名片…"),
// Ctrl+Shift+C anywhere in the window, dragging the card out as an image and
// a PNG file, and dropping a file anywhere on the window.
#pragma once

#include <QImage>
#include <QMimeData>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {

struct CardSharing {
    std::function<QImage()> picture;                   // the card as the last redraw left it
    std::function<QString()> name;                     // the name on the card, for the dragged file's name
    std::function<void()> save;                        // what "制作" does
    std::function<void(const QString&)> setPhotoPath;  // what browsing does with a chosen path
};

// Sets the sharing up on `window`, whose card is shown by `canvas`. It lasts
// as long as the window.
void installCardSharing(QWidget& window, QWidget& canvas, CardSharing sharing);

// Puts the card on the clipboard as an image.
void copyCardToClipboard(const QImage& picture);

// What a drag of the card carries: the image, and a PNG file of it named
// after the card's name in a folder of the tool's own that goes when the
// tool ends. Nothing for a null picture.
std::unique_ptr<QMimeData> cardDragData(const QImage& picture, const QString& name);

// The local file a drop brings: the first of its addresses when that is a
// local file, else nothing.
QString droppedFile(const QMimeData& data);

}  // namespace app
