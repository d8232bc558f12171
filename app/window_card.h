// The main window's card: the card document behind `画板1`, the photo's
// decode on a worker thread, and how the card reaches the screen.
//
// A keystroke composes only the card the screen shows: the 1x card on an
// ordinary screen, the card at the next whole scale on a dense one (reduced
// by a proper filter to the screen's size when the scale is fractional).
// The hidden twin `offscreenCanvas` is brought up to the 1x card once the
// window is idle. A new photo is decoded off the GUI thread; meanwhile the
// card keeps the photo it showed before, and the card shows a busy cursor.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "app/draw_panel.h"
#include "card/card_document.h"

namespace app {

class WindowCard : public QObject {
    Q_OBJECT
public:
    // `photoBox` is marked when the file it names cannot be shown: red
    // text, and the reason in its tooltip.
    WindowCard(QWidget& window, DrawPanel& visible, DrawPanel& twin, QLineEdit& photoBox);
    ~WindowCard() override;

    card::CardDocument& document() { return document_; }

    // A redraw for a changed input: the date and the photo path tested
    // again, then show().
    card::ComposeResult redraw();
    // Shows the document's card on `画板1`, starting the photo's decode when
    // one is wanted. Returns the result of the card composed.
    card::ComposeResult show();

    // The card at `scale` with the photo the box names: a running decode is
    // waited for, so a saved, copied or dragged card never lacks its photo.
    QImage finishedCard(int scale);

    bool decoding() const { return watcher_.isRunning(); }

    // Whether a press at `point` of the card (1x card pixels) takes hold of
    // the photo: a photo file is shown, framed (not squeezed), under it.
    bool holdsPhoto(QPoint point) const;
    // The photo's fit, as the card's menu offers it; a new fit shows at once.
    card::PhotoFit fit() const { return document_.inputs().fit; }
    void setFit(card::PhotoFit fit);

    // The scale the visible card is composed at on a screen of `ratio`
    // device pixels per pixel: the next whole scale, at most the largest.
    static int composeScale(qreal ratio);

    // What the photo box says of its photo: empty when the card shows what
    // it names (or it names nothing and is empty), else the reason, in the
    // user's words.
    static QString photoProblem(const card::CardDocument& document);

signals:
    // A photo decode ended and the card shows its result.
    void photoShown();

protected:
    // The photo placed by hand on `画板1`: a drag moves it in its frame, the
    // wheel zooms around the pointer, a double-click brings back the
    // automatic framing. Each step redraws at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDecode();
    void decodeEnded();
    void syncTwin();
    void markPhotoBox();

    card::CardDocument document_;
    QPointer<DrawPanel> visible_;
    QPointer<DrawPanel> twin_;
    QPointer<QLineEdit> photoBox_;
    const QObject* canvasObject_;  // `画板1` as the object its events come from
    QString photoBoxTip_;          // the box's own tooltip, shown while nothing is wrong
    QFutureWatcher<std::shared_ptr<const card::PhotoDecode>> watcher_;
    bool twinPending_ = false;
    std::optional<QPointF> photoHeldAt_;  // where the last step of a photo drag was
};

// The window's card, once onWindowCreated has made it; nullptr before.
WindowCard* windowCard();

// Waits until the card shows the photo the box names (a running decode has
// ended and its card is on screen); at once when nothing is decoding.
void waitForPhoto();

}  // namespace app
