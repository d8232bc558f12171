/*
 * Keeps one card document for the main window and puts its composed card on the visible canvas and
 * on the hidden twin, while photos are decoded on the thread pool through a single future watcher.
 * Input changes go through redraw or show. show starts a decode when the document asks for one,
 * composes at the screen's scale, and leaves the twin's 1x copy for an idle turn. decodeEnded
 * hands a finished decode to the document and starts the next pending one, while finishedCard
 * blocks until no request is left. The event filter on the visible canvas turns drags, wheel turns
 * and double-clicks over the photo into pans, zooms and crop resets.
 */
#include "app/window_card.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <QtConcurrent/QtConcurrentRun>
#include "card/card_templates.h"
#include "card/photo_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app {

namespace {

// A guarded pointer, so windowCard() returns nullptr once the card object is destroyed with its
// window instead of dangling.
QPointer<WindowCard>& current() {
    static QPointer<WindowCard> card;
    return card;
}

}  // namespace

WindowCard* windowCard() { return current().data(); }

// The composed image is thrown away; the call is made only for finishedCard's waiting and its
// final show().
void waitForPhoto() {
    if (WindowCard* card = windowCard()) card->finishedCard(1);
}

WindowCard::WindowCard(QWidget& window, DrawPanel& visible, DrawPanel& twin, QLineEdit& photoBox)
    : QObject(&window), visible_(&visible), twin_(&twin), photoBox_(&photoBox), canvasObject_(&visible) {
    // A later WindowCard replaces the earlier one as the one windowCard() returns.
    current() = this;
    // Only the watcher's finished signal drives decodeEnded; nothing polls the future.
    connect(&watcher_, &QFutureWatcherBase::finished, this, &WindowCard::decodeEnded);
    visible.installEventFilter(this);
}

bool WindowCard::holdsPhoto(QPoint point) const {
    // All four conditions must hold: a known template, the point inside its photo box, a framing
    // to move, and a fit other than Stretch. A missing template returns false before the box is
    // tested.
    const card::CardTemplate* design = card::cardTemplate(document_.inputs().templateIndex);
    return design != nullptr && design->photoBox.contains(point) && document_.framing().has_value() &&
           document_.inputs().fit != card::PhotoFit::Stretch;
}

void WindowCard::setFit(card::PhotoFit fit) {
    document_.setFit(fit);
    show();
}

bool WindowCard::eventFilter(QObject* watched, QEvent* event) {
    // Compared as objects: a canvas being destroyed is no longer a DrawPanel.
    if (watched != canvasObject_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons, and presses outside the photo, go on to the canvas unchanged.
        if (mouse->button() != Qt::LeftButton || !holdsPhoto(mouse->position().toPoint())) return false;
        photoHeldAt_ = mouse->position();
        visible_->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move without a prior press on the photo, or with the left button no longer down, is
        // not consumed.
        if (!photoHeldAt_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        // Pans by the distance since the last step, not since the press, so each move adds only
        // its own part.
        document_.panPhoto(mouse->position() - *photoHeldAt_);
        photoHeldAt_ = mouse->position();
        show();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release is consumed only when it ends a photo drag.
        if (!photoHeldAt_) return false;
        photoHeldAt_.reset();
        visible_->setCursor(Qt::ArrowCursor);
        return true;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!holdsPhoto(wheel->position().toPoint())) return false;
        // One notch (120) zooms by a sixth, closer when turned away from the user.
        const double notches = wheel->angleDelta().y() / 120.0;
        // A wheel event over the photo with no vertical turn is still consumed, so the canvas
        // never receives it.
        if (notches == 0) return true;
        document_.zoomPhoto(wheel->position(), std::pow(1.0 + 1.0 / 6.0, notches));
        show();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!holdsPhoto(mouse->position().toPoint())) return false;
        // Dropping the crop brings back the automatic framing.
        document_.setCrop(std::nullopt);
        show();
        return true;
    }
    default: return false;
    }
}

// A running decode holds the document's decoder, not the document: it ends
// on its own, and nothing waits for its result.
WindowCard::~WindowCard() { watcher_.disconnect(this); }

int WindowCard::composeScale(qreal ratio) {
    // Example: a ratio of 1.5 gives 2. The small subtraction keeps a ratio a hair above 2.0, left
    // by floating-point rounding, at 2 instead of raising it to 3.
    if (ratio <= 1.0) return 1;
    return std::min(static_cast<int>(std::ceil(ratio - 1e-9)), card::kLargestCardScale);
}

card::ComposeResult WindowCard::redraw() {
    // The date and the photo path are tested before composing, so the card composed below reflects
    // them.
    document_.refreshDate();
    document_.checkPhoto();
    return show();
}

card::ComposeResult WindowCard::show() {
    // Started before the visible canvas is checked, so a decode starts even when the canvas is
    // gone.
    startDecode();
    if (visible_ == nullptr) return document_.result();

    const qreal ratio = visible_->devicePixelRatioF();
    const int scale = composeScale(ratio);
    const QImage& composed = document_.card(scale);
    // At scale 1 both canvases get the same image at once and any sharp picture from a denser
    // screen is cleared.
    if (scale == 1) {
        visible_->setSharpPicture(QImage());
        visible_->surface().drawImage(composed, 0, 0);
        if (twin_ != nullptr) twin_->surface().drawImage(composed, 0, 0);
    } else {
        QImage sharp = composed;
        // A fractional scale: the next whole scale's card reduced by a proper
        // filter to the screen's pixels, so no stroke of the text is dropped.
        const QSize onScreen(qRound(card::kCardWidth * ratio), qRound(card::kCardHeight * ratio));
        // At a whole ratio the composed card already has the screen's size and is used as it is.
        if (onScreen != composed.size())
            sharp = composed.scaled(onScreen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sharp.setDevicePixelRatio(ratio);
        visible_->setSharpPicture(sharp);
        // The flag coalesces: several shows before the event loop is idle queue a single syncTwin.
        if (!twinPending_) {
            twinPending_ = true;
            QTimer::singleShot(0, this, &WindowCard::syncTwin);
        }
    }
    // The busy cursor stays until a show after the decode ends sets the arrow back.
    visible_->setCursor(decoding() ? Qt::BusyCursor : Qt::ArrowCursor);
    markPhotoBox();
    return document_.result();
}

QString WindowCard::photoProblem(const card::CardDocument& document) {
    switch (document.photoState()) {
    // A photo still decoding counts as no problem, so the box is not marked while the user waits.
    case card::PhotoState::Pending:
    case card::PhotoState::Loaded: return {};
    case card::PhotoState::Default:
        // A path that trims to empty means no photo was asked for; any other path in this state
        // was not found.
        return card::trimPhotoPath(document.inputs().photoPath).isEmpty() ? QString() : QStringLiteral("找不到文件");
    case card::PhotoState::Failed: break;
    }
    const std::optional<pictures::Failure>& failure = document.photoFailure();
    if (!failure) return QStringLiteral("无法读取");
    const QString reason = QString::fromStdString(failure->reason);
    switch (failure->kind) {
    case pictures::FailureKind::Unreadable:
        // An operating-system error number, when there is one, gives the more precise reason, in
        // the local 8-bit encoding.
        if (failure->systemError != 0)
            return QStringLiteral("无法读取：%1").arg(QString::fromLocal8Bit(std::strerror(failure->systemError)));
        return reason == QLatin1String("not a regular file") ? QStringLiteral("不是图片文件（不是普通文件）")
                                                             : QStringLiteral("无法读取");
    case pictures::FailureKind::Unsupported:
        return reason == QLatin1String("first bytes match no picture format") ? QStringLiteral("不是图片文件")
                                                                              : QStringLiteral("不支持的格式");
    case pictures::FailureKind::TooLarge: return QStringLiteral("图片太大");
    case pictures::FailureKind::Malformed:
    case pictures::FailureKind::Truncated: return QStringLiteral("文件已损坏");
    case pictures::FailureKind::OutOfMemory: return QStringLiteral("内存不足，无法读取图片");
    }
    // Reached for a failure kind that none of the cases above handle.
    return QStringLiteral("无法读取");
}

void WindowCard::markPhotoBox() {
    if (photoBox_ == nullptr) return;
    const QString problem = photoProblem(document_);
    // The dynamic property holds whether the box is marked now.
    const bool marked = photoBox_->property("photoProblem").toBool();
    // The box's own tooltip is saved only while unmarked, so the problem tooltip never overwrites
    // the saved one.
    if (!marked) photoBoxTip_ = photoBox_->toolTip();
    if (problem.isEmpty()) {
        // Nothing was marked, so there is nothing to undo and the box's style is left alone.
        if (!marked) return;
        photoBox_->setStyleSheet(QString());
        photoBox_->setToolTip(photoBoxTip_);
        photoBox_->setProperty("photoProblem", false);
        return;
    }
    photoBox_->setStyleSheet(QStringLiteral("QLineEdit { color: #c00000; }"));
    photoBox_->setToolTip(QStringLiteral("照片无法显示：%1").arg(problem));
    photoBox_->setProperty("photoProblem", true);
}

void WindowCard::syncTwin() {
    twinPending_ = false;
    // The visible canvas's own surface also gets the 1x card, as in the scale-1 path, so both
    // canvases hold the same image.
    const QImage& once = document_.card(1);
    if (visible_ != nullptr) visible_->surface().drawImage(once, 0, 0);
    if (twin_ != nullptr) twin_->surface().drawImage(once, 0, 0);
}

void WindowCard::startDecode() {
    // Only one decode runs at a time; a newer request waits until decodeEnded or finishedCard
    // starts it.
    if (watcher_.isRunning()) return;
    const card::PhotoRequest request = document_.photoRequest();
    // No valid request means the document wants no decode now.
    if (!request.valid()) return;
    watcher_.setFuture(QtConcurrent::run(document_.photoJob(request)));
}

void WindowCard::decodeEnded() {
    // A finished signal that arrives after the watcher has taken a newer future is ignored.
    if (watcher_.isRunning()) return;  // an older decode's news: the running one has the say
    const bool accepted = document_.acceptPhoto(watcher_.result());
    // A newer path may be waiting; it starts before the card is shown.
    startDecode();
    // When the result was refused and a newer decode is running, the card keeps its previous
    // picture rather than being redrawn for nothing.
    if (accepted || !decoding()) {
        show();
        emit photoShown();
    }
}

QImage WindowCard::finishedCard(int scale) {
    document_.checkPhoto();
    for (;;) {
        // This blocks the GUI thread until the worker ends.
        if (watcher_.isRunning()) watcher_.waitForFinished();
        // A decode that ended before its news arrived is taken here (a
        // superseded one is refused), so nothing is decoded twice.
        if (watcher_.future().resultCount() > 0) document_.acceptPhoto(watcher_.result());
        // The loop ends only when the document asks for no more decodes, so a path changed while a
        // decode runs is decoded too before returning.
        if (!document_.photoRequest().valid()) break;
        startDecode();
    }
    // Updates the screen and the photo box as well, since no decodeEnded may follow the decodes
    // taken here.
    show();
    return document_.card(scale);
}

}  // namespace app
