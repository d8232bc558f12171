#include "app/card_sharing.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QUrl>

#include <span>

#include "app/drag_folder.h"
#include "app/window_builder.h"
#include "card/card_image.h"
#include "files/card_files.h"
#include "files/write_file.h"

namespace app {
namespace {

// The mark a card dragged from this process carries: its process id.
constexpr char kDragSourceFormat[] = "application/x-tessivanev-drag-source";

QByteArray thisProcess() { return QByteArray::number(QCoreApplication::applicationPid()); }

// Watches the card for a right click and a drag, and every widget of the
// window for a file dropped on it. Whatever else is dropped is refused: an
// edit box would otherwise take a dropped address or text as its own text.
class SharingFilter : public QObject {
public:
    SharingFilter(QWidget& window, QWidget& canvas, CardSharing sharing)
        : QObject(&window), window_(&window), canvas_(&canvas), sharing_(std::move(sharing)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return dropEvent(watched, static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            if (watched == canvas_) return mouseEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::ContextMenu:
            if (watched == canvas_) {
                showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            break;
        default: break;
        }
        return false;
    }

    void copy() const { copyCardToClipboard(picture()); }

    // Each item shows the key that does the same anywhere in the window.
    void showMenu(const QPoint& at) {
        QMenu menu(canvas_);
        QAction* copyItem = menu.addAction(QStringLiteral("复制名片"), [this] { copy(); });
        copyItem->setShortcut(kCopyCardShortcut);
        QAction* saveItem = menu.addAction(QStringLiteral("保存名片…"), [this] {
            if (sharing_.save) sharing_.save();
        });
        saveItem->setShortcut(sharing_.saveShortcut);
        for (QAction* item : {copyItem, saveItem}) item->setShortcutVisibleInContextMenu(true);
        menu.exec(at);
    }

private:
    QImage picture() const { return sharing_.picture ? sharing_.picture() : QImage(); }

    bool dropEvent(QObject* watched, QDropEvent* event) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != window_) return false;
        const QString path = droppedFile(*event->mimeData());
        if (path.isEmpty()) {
            event->ignore();
            return true;
        }
        event->acceptProposedAction();
        if (event->type() == QEvent::Drop && sharing_.setPhotoPath) sharing_.setPhotoPath(path);
        return true;
    }

    bool mouseEvent(QMouseEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
            return false;
        }
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return false;
        std::unique_ptr<QMimeData> data = cardDragData(picture(), sharing_.name ? sharing_.name() : QString());
        if (!data) return false;
        auto* drag = new QDrag(canvas_);
        drag->setPixmap(
            QPixmap::fromImage(data->imageData().value<QImage>().scaledToWidth(160, Qt::SmoothTransformation)));
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction);
        return true;
    }

    QWidget* window_;
    QWidget* canvas_;
    CardSharing sharing_;
    QPoint pressedAt_;
};

}  // namespace

void copyCardToClipboard(const QImage& picture) {
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

std::unique_ptr<QMimeData> cardDragData(const QImage& picture, const QString& name) {
    if (picture.isNull()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setImageData(picture);
    data->setData(QString::fromLatin1(kDragSourceFormat), thisProcess());
    if (const QString folder = dragFolder(); !folder.isEmpty()) {
        const QString path =
            QDir(folder).filePath(files::suggestedFileName(name, card::defaultExtension(card::ImageType::Png)));
        const std::vector<std::uint8_t> png = card::encodeImage(picture, card::ImageType::Png);
        if (files::writeFile(path, {std::span<const std::uint8_t>(png)}, files::WriteMode::Batch).ok)
            data->setUrls({QUrl::fromLocalFile(path)});
    }
    return data;
}

QString droppedFile(const QMimeData& data) {
    if (data.data(QString::fromLatin1(kDragSourceFormat)) == thisProcess()) return {};
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return QFileInfo(urls.first().toLocalFile()).absoluteFilePath();
}

void installCardSharing(QWidget& window, QWidget& canvas, CardSharing sharing) {
    auto* filter = new SharingFilter(window, canvas, std::move(sharing));
    window.setAcceptDrops(true);
    qApp->installEventFilter(filter);
    auto* copy = new QShortcut(kCopyCardShortcut, &window);
    copy->setContext(Qt::WindowShortcut);
    QObject::connect(copy, &QShortcut::activated, filter, [filter] { filter->copy(); });
    canvas.setToolTip(QStringLiteral("名片：可拖到别的程序里，右键可复制或保存。") +
                      toolTipText(QStringLiteral("复制名片"), kCopyCardShortcut));
}

}  // namespace app
