#include "app/window_card.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QPointer<WindowCard>& current() {
    static QPointer<WindowCard> card;
    return card;
}

}  // namespace

WindowCard* windowCard() { return current().data(); }

void waitForPhoto() {
    if (WindowCard* card = windowCard()) card->finishedCard(1);
}

WindowCard::WindowCard(QWidget& window, app::DrawPanel& visible, app::DrawPanel& twin)
    : QObject(&window), visible_(&visible), twin_(&twin) {
    current() = this;
    connect(&watcher_, &QFutureWatcherBase::finished, this, &WindowCard::decodeEnded);
}

// A running decode holds the document's decoder, not the document: it ends
// on its own, and nothing waits for its result.
WindowCard::~WindowCard() { watcher_.disconnect(this); }

int WindowCard::composeScale(qreal ratio) {
    if (ratio <= 1.0) return 1;
    return std::min(static_cast<int>(std::ceil(ratio - 1e-9)), card::kLargestCardScale);
}

card::ComposeResult WindowCard::show() {
    document_.refreshDate();
    document_.checkPhoto();
    startDecode();
    if (visible_ == nullptr) return document_.result();

    const qreal ratio = visible_->devicePixelRatioF();
    const int scale = composeScale(ratio);
    const QImage& composed = document_.card(scale);
    if (scale == 1) {
        visible_->setSharpPicture(QImage());
        visible_->surface().drawImage(composed, 0, 0);
        if (twin_ != nullptr) twin_->surface().drawImage(composed, 0, 0);
    } else {
        QImage sharp = composed;
        // A fractional scale: the next whole scale's card reduced by a proper
        // filter to the screen's pixels, so no stroke of the text is dropped.
        const QSize onScreen(qRound(card::kCardWidth * ratio), qRound(card::kCardHeight * ratio));
        if (onScreen != composed.size())
            sharp = composed.scaled(onScreen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sharp.setDevicePixelRatio(ratio);
        visible_->setSharpPicture(sharp);
        if (!twinPending_) {
            twinPending_ = true;
            QTimer::singleShot(0, this, &WindowCard::syncTwin);
        }
    }
    visible_->setCursor(decoding() ? Qt::BusyCursor : Qt::ArrowCursor);
    return document_.result();
}

void WindowCard::syncTwin() {
    twinPending_ = false;
    const QImage& once = document_.card(1);
    if (visible_ != nullptr) visible_->surface().drawImage(once, 0, 0);
    if (twin_ != nullptr) twin_->surface().drawImage(once, 0, 0);
}

void WindowCard::startDecode() {
    if (watcher_.isRunning()) return;
    const card::PhotoRequest request = document_.photoRequest();
    if (!request.valid()) return;
    watcher_.setFuture(QtConcurrent::run(document_.photoJob(request)));
}

void WindowCard::decodeEnded() {
    if (watcher_.isRunning()) return;  // an older decode's news: the running one has the say
    const bool accepted = document_.acceptPhoto(watcher_.result());
    // A newer path may be waiting; it starts before the card is shown.
    startDecode();
    if (accepted || !decoding()) {
        show();
        emit photoShown();
    }
}

QImage WindowCard::finishedCard(int scale) {
    while (watcher_.isRunning() || document_.photoRequest().valid()) {
        if (watcher_.isRunning()) {
            watcher_.waitForFinished();
            document_.acceptPhoto(watcher_.result());
        } else {
            document_.loadPhotoNow();
        }
        show();
    }
    return document_.card(scale);
}

}  // namespace app
