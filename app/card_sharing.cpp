/*
 * Connects a card's canvas and window to the clipboard, drag and drop, printing and PDF export.
 * One SharingFilter is installed on the whole application by installCardSharing. It sees every
 * drag, drop, mouse and context-menu event, acts only on those of its window or canvas, and calls
 * back through the CardSharing functions, skipping any that is empty. Dragging out builds its data
 * with cardDragData, which marks the drag with this process id, and droppedFile refuses a drop
 * carrying that same mark. Printing goes through showPrintDialog and printCard, and export through
 * cardPagePdf; both lay cards out with the sheet geometry of the page size.
 */
#include "app/card_sharing.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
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

// The id as decimal text, so the mark written by cardDragData compares byte for byte with what
// droppedFile reads back.
QByteArray thisProcess() { return QByteArray::number(QCoreApplication::applicationPid()); }

// Watches the card for a right click and a drag, and every widget of the
// window for a file dropped on it. Whatever else is dropped is refused: an
// edit box would otherwise take a dropped address or text as its own text.
class SharingFilter : public QObject {
public:
    // Parented to the window, the filter is deleted with it; sharing_ holds the filter's own copy
    // of the callbacks.
    SharingFilter(QWidget& window, QWidget& canvas, CardSharing sharing)
        : QObject(&window), window_(&window), canvas_(&canvas), sharing_(std::move(sharing)) {}

    // Installed on the application, this sees events for every object. Drag events are taken for
    // any widget of the window, but mouse and context-menu events only for the canvas. Returning
    // true keeps the event from the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return dropEvent(watched, static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            // A press always returns false, so the canvas still gets its own press; only a move
            // that starts a drag is consumed.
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

    // With no picture callback the image is null, and copyCardToClipboard then leaves the
    // clipboard unchanged.
    void copy() const { copyCardToClipboard(picture()); }

    void print() const {
        if (sharing_.printed) showPrintDialog(window_, sharing_.printed());
    }

    // Each item shows the key that does the same anywhere in the window.
    void showMenu(const QPoint& at) {
        QMenu menu(canvas_);
        QAction* copyItem = menu.addAction(QStringLiteral("复制名片"), [this] { copy(); });
        // Inside the menu the key is only shown; the window-wide key comes from the QShortcut made
        // in installCardSharing.
        copyItem->setShortcut(kCopyCardShortcut);
        QAction* saveItem = menu.addAction(QStringLiteral("保存名片…"), [this] {
            if (sharing_.save) sharing_.save();
        });
        QAction* printItem = menu.addAction(QStringLiteral("打印名片…"), [this] { print(); });
        printItem->setShortcut(kPrintCardShortcut);
        QAction* pdfItem = menu.addAction(QStringLiteral("导出 PDF…"), [this] {
            if (sharing_.exportPdf) sharing_.exportPdf();
        });
        pdfItem->setShortcutVisibleInContextMenu(false);  // it has no key
        // An empty saveShortcut leaves the item with no key shown.
        saveItem->setShortcut(sharing_.saveShortcut);
        for (QAction* item : {copyItem, saveItem, printItem}) item->setShortcutVisibleInContextMenu(true);
        if (sharing_.fit && sharing_.setFit) {
            // How the photo fills its frame: one of three, the current one checked.
            menu.addSeparator()->setShortcutVisibleInContextMenu(false);
            // Parented to the menu, the group is deleted with it and makes the fit items
            // exclusive, so checking one unchecks the others.
            auto* fits = new QActionGroup(&menu);
            for (const card::PhotoFit fit : card::kPhotoFits) {
                QAction* item = menu.addAction(card::photoFitMenuText(fit), [this, fit] { sharing_.setFit(fit); });
                item->setCheckable(true);
                item->setChecked(sharing_.fit() == fit);
                item->setShortcutVisibleInContextMenu(false);  // no key
                fits->addAction(item);
            }
        }
        // exec blocks until the menu closes, and the item lambdas, which capture this, run during
        // that call.
        menu.exec(at);
    }

private:
    QImage picture() const { return sharing_.picture ? sharing_.picture() : QImage(); }

    // Every drag enter, move and drop over this window is consumed. With no droppable local file
    // it is ignored, which refuses it, so no child such as an edit box takes the dragged text.
    // Events over other windows return false and pass on.
    bool dropEvent(QObject* watched, QDropEvent* event) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != window_) return false;
        const QString path = droppedFile(*event->mimeData());
        if (path.isEmpty()) {
            event->ignore();
            return true;
        }
        // Accepting on enter and move is what lets a drop arrive at all; the photo path is set
        // only on the drop itself.
        event->acceptProposedAction();
        if (event->type() == QEvent::Drop && sharing_.setPhotoPath) sharing_.setPhotoPath(path);
        return true;
    }

    bool mouseEvent(QMouseEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (event->button() == Qt::LeftButton) {
                // Kept so later moves can measure how far the pointer has gone since the press.
                pressedAt_ = event->position().toPoint();
                // A press on a framed photo moves the photo, not the card.
                onPhoto_ = sharing_.holdsPhoto && sharing_.holdsPhoto(pressedAt_);
            }
            return false;
        }
        // A move starts a drag only with the left button held, off the photo, and at least
        // startDragDistance away in Manhattan length. With a distance of 10, a move of 6 right and
        // 4 down starts it, but 6 and 3 (sum 9) does not.
        if (onPhoto_ || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return false;
        std::unique_ptr<QMimeData> data = cardDragData(picture(), sharing_.name ? sharing_.name() : QString());
        // A null picture gives no data, and the move passes on to the canvas.
        if (!data) return false;
        auto* drag = new QDrag(canvas_);
        drag->setPixmap(
            QPixmap::fromImage(data->imageData().value<QImage>().scaledToWidth(160, Qt::SmoothTransformation)));
        // QDrag takes ownership of the data, hence the release.
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction);
        return true;
    }

    QWidget* window_;
    QWidget* canvas_;
    CardSharing sharing_;
    QPoint pressedAt_;
    // Set on each left press, so a drag begun on the photo never drags the card out however far it
    // moves.
    bool onPhoto_ = false;
};

}  // namespace

void copyCardToClipboard(const QImage& picture) {
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

std::unique_ptr<QMimeData> cardDragData(const QImage& picture, const QString& name) {
    // A null picture carries nothing; otherwise the image and the process mark are always set.
    if (picture.isNull()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setImageData(picture);
    data->setData(QString::fromLatin1(kDragSourceFormat), thisProcess());
    // The PNG file and its URL are added only when the folder exists and the write succeeds;
    // otherwise the drag carries just the image and the mark.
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
    // A drag from this process carries its own id and is refused. A drag without the format reads
    // back empty bytes, which never equal the non-empty id.
    if (data.data(QString::fromLatin1(kDragSourceFormat)) == thisProcess()) return {};
    const QList<QUrl> urls = data.urls();
    // Only the first URL counts; a list whose first entry is not local yields nothing even if
    // later ones are.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return QFileInfo(urls.first().toLocalFile()).absoluteFilePath();
}

void installCardSharing(QWidget& window, QWidget& canvas, CardSharing sharing) {
    // Owned by the window through its parent, yet installed on the application, so it sees events
    // of every child widget without being installed on each one.
    auto* filter = new SharingFilter(window, canvas, std::move(sharing));
    window.setAcceptDrops(true);
    qApp->installEventFilter(filter);
    auto* copy = new QShortcut(kCopyCardShortcut, &window);
    // WindowShortcut makes the key work while any widget of this window has focus.
    copy->setContext(Qt::WindowShortcut);
    // With the filter as context, the connection ends when the filter is deleted with the window.
    QObject::connect(copy, &QShortcut::activated, filter, [filter] { filter->copy(); });
    canvas.setToolTip(QStringLiteral("名片：可拖到别的程序里，右键可复制或保存。") +
                      toolTipText(QStringLiteral("复制名片"), kCopyCardShortcut));
    auto* print = new QShortcut(kPrintCardShortcut, &window);
    print->setContext(Qt::WindowShortcut);
    QObject::connect(print, &QShortcut::activated, filter, [filter] { filter->print(); });
}

std::vector<std::uint8_t> cardPagePdf(const card::PrintedCard& printed, card::PrintChoice choice,
                                      const QPageSize& pageSize) {
    const std::optional<card::SheetGeometry> geometry = card::sheetGeometry(pageSize);
    // Empty bytes when the page size has no sheet geometry or the card is null.
    if (!geometry || printed.isNull()) return {};
    return card::cardsPdf(*geometry, card::cardsFor(choice, *geometry, printed),
                          printed.texts.empty() ? QString() : printed.texts.front().text);
}

namespace {

std::function<std::optional<card::PrintChoice>(QWidget*)>& printChoiceQuestion() {
    // Empty until setPrintChoiceQuestion sets it; a function-local static, so it exists on first
    // use.
    static std::function<std::optional<card::PrintChoice>(QWidget*)> question;
    return question;
}

}  // namespace

std::optional<card::PrintChoice> askPrintChoice(QWidget* parent) {
    // A set question replaces the dialog entirely.
    if (printChoiceQuestion()) return printChoiceQuestion()(parent);
    QMessageBox box(QMessageBox::Question, QStringLiteral("导出 PDF"), QStringLiteral("导出一张名片，还是一整页名片？"),
                    QMessageBox::Cancel, parent);
    QPushButton* one = box.addButton(QStringLiteral("一张名片"), QMessageBox::AcceptRole);
    QPushButton* sheet = box.addButton(QStringLiteral("整页名片"), QMessageBox::AcceptRole);
    box.setDefaultButton(one);
    box.exec();
    if (box.clickedButton() == one) return card::PrintChoice::OneCard;
    if (box.clickedButton() == sheet) return card::PrintChoice::FullSheet;
    // Cancel, Escape or closing the box clicks neither button, so nothing is chosen.
    return std::nullopt;
}

void setPrintChoiceQuestion(std::function<std::optional<card::PrintChoice>(QWidget*)> question) {
    printChoiceQuestion() = std::move(question);
}

bool printCard(QPrinter& printer, const card::PrintedCard& printed, card::PrintChoice choice) {
    // The page is laid out from the paper's corner, whatever margins the
    // printer keeps: the cut marks sit well inside them.
    printer.setFullPage(true);
    // Geometry is read after setFullPage, from the printer's own page size.
    const std::optional<card::SheetGeometry> geometry = card::sheetGeometry(printer.pageLayout().pageSize());
    if (!geometry || printed.isNull()) return false;
    card::SheetPainter sheets(printer, *geometry);
    // If painting on the printer cannot begin, nothing is drawn and false is returned.
    if (!sheets.isActive()) return false;
    for (const card::PrintedCard* one : card::cardsFor(choice, *geometry, printed)) sheets.add(*one);
    sheets.finish();
    return true;
}

void showPrintDialog(QWidget* parent, const card::PrintedCard& printed) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(card::fullPageLayout(printer.pageLayout().pageSize()));
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印名片"));
    auto* choice = new QComboBox(&dialog);
    choice->addItem(QStringLiteral("一张名片"));
    choice->addItem(QStringLiteral("整页名片"));
    // The choice sits in the dialog's first tool bar found as a child. Without one the choice is
    // not shown, and index 0 keeps printing to one card.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addWidget(choice);
    }
    // Captures printed and choice by reference; the connection goes with the dialog, which is
    // local and blocks in exec.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        printCard(*target, printed,
                  choice->currentIndex() == 1 ? card::PrintChoice::FullSheet : card::PrintChoice::OneCard);
    });
    // Changing the choice repaints the preview, which emits paintRequested again with the new
    // choice.
    QObject::connect(choice, &QComboBox::currentIndexChanged, &dialog, [&dialog] {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) preview->updatePreview();
    });
    dialog.exec();
}

}  // namespace app
