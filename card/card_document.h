// The card document: everything one card is made from, and the card itself
// composed on demand. The window, the renderer, the benchmark and the tests
// all make cards through it, so there is one redraw.
//
// It holds the inputs (template, photo path and the folder a relative path
// is read from, name, sex, age, the date), owns the photo's decoder, and
// keeps what it composed until an input changes: the photo as drawn into
// its frame at each scale, and the card at each scale. Asking for the card
// at a scale composes only that scale.
//
// The photo is decoded once per change, for every scale, at the size the
// largest card draws it. The decode can run on another thread: the window
// takes `photoRequest()`, runs `decodePhoto()` on a worker and hands the
// result back with `acceptPhoto()`, composing meanwhile with the photo it
// showed before. Everything else is called on one thread, the owner's.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "card/card_composer.h"
#include "card/card_layout.h"
#include "pictures/decode_result.h"

namespace card {

// What the photo box names, and what became of it.
enum class PhotoState {
    Default,  // nothing is named (empty, or no such entry): the placeholder silhouette
    Pending,  // a file is named and its decode has not arrived yet
    Loaded,   // the named file decoded and fills the photo area
    Failed,   // the named file does not load: the template shows through
};

// One decode of the photo file, read-only once made.
struct PhotoDecode {
    QString path;                              // the file, as read
    std::uint64_t request = 0;                 // the request it answers
    QImage picture;                            // upright, as the canvas draws it; null when it failed
    std::vector<QRect> faces;                  // frontal faces found in it, in its pixels, largest first
    std::optional<pictures::Failure> failure;  // why it failed
    // The entry as stat saw it before the read: a failed entry that still
    // looks the same is not decoded again.
    std::optional<std::array<std::int64_t, 7>> entry;
};

// A decode the card waits for: the file and the request's number. A newer
// request supersedes an older one.
struct PhotoRequest {
    QString path;
    std::uint64_t number = 0;
    bool valid() const { return number != 0; }
};

class CardDocument {
public:
    using Clock = std::function<CardDate()>;
    explicit CardDocument(Clock clock = &CardDate::today);
    ~CardDocument();
    CardDocument(const CardDocument&) = delete;
    CardDocument& operator=(const CardDocument&) = delete;

    // The inputs. A setter that changes nothing keeps what was composed.
    void setTemplateIndex(int index);
    void setPhotoText(const QString& text);  // as typed: trimmed and resolved here
    // Where a relative photo path is read from; the current folder when empty.
    void setBaseFolder(const QString& folder);
    void setName(const QString& name);
    void setSex(const QString& sex);
    void setAge(const QString& age);
    void setInputs(const CardInputs& inputs);
    // How the photo fills its frame; a new fit drops a hand framing.
    void setFit(PhotoFit fit);
    // The hand framing, in the photo's pixels (photoSize()): nothing for the
    // fit's own framing. Held inside the photo at the frame's proportions.
    void setCrop(std::optional<QRectF> crop);
    // The photo moved inside its frame by `delta` card pixels at scale 1 (a
    // drag on the card), and zoomed by `factor` (above 1 closer) around
    // `at`, a point of the 1x card. Both start from the framing shown and
    // leave a hand framing; a different photo drops it.
    void panPhoto(QPointF delta);
    void zoomPhoto(QPointF at, double factor);
    // The framing the card shows: the crop and the face chosen, in the
    // photo's pixels; nothing while no photo file is shown.
    std::optional<PhotoFraming> framing() const;
    // The size of the decoded photo: the pixels framing() counts in.
    QSize photoSize() const;
    // Decode the photo at its full size (the renderer, where a framing is
    // given or reported in the photo's own pixels), not for the largest card.
    void setFullSizePhoto(bool full);

    // A fixed date for the card, or nothing for the clock's date.
    void setDate(std::optional<CardDate> date);
    const CardInputs& inputs() const;
    const QString& baseFolder() const;

    // The date on the card. With no fixed date, the clock is read when the
    // document is made and at each refreshDate(), which returns whether the
    // date changed.
    CardDate date() const;
    bool refreshDate();

    // The photo. checkPhoto() tests the photo box's path again, as every
    // redraw must (a file may appear, go or be rewritten behind the tool's
    // back): an entry is looked for and, when it is the file last decoded,
    // examined without being read. It returns whether a decode is now
    // wanted (photoRequest()).
    bool checkPhoto();
    PhotoState photoState() const;
    // Why the named file did not load (photoState() Failed), from the decode
    // that ran; nothing otherwise.
    const std::optional<pictures::Failure>& photoFailure() const;
    // The entry the photo box names, resolved; empty when it names nothing.
    const QString& photoFile() const;
    PhotoRequest photoRequest() const;

    // The decode of the requested file, to run on any thread while the owner
    // goes on (decodes run one at a time). The job needs nothing of the
    // document but its decoder, which it shares: it may outlive the document.
    using PhotoJob = std::function<std::shared_ptr<const PhotoDecode>()>;
    PhotoJob photoJob(const PhotoRequest& request) const;
    std::shared_ptr<const PhotoDecode> decodePhoto(const PhotoRequest& request) { return photoJob(request)(); }
    // Takes a decode back on the owner's thread. False, and nothing changes,
    // when a newer request superseded it.
    bool acceptPhoto(const std::shared_ptr<const PhotoDecode>& decode);
    // checkPhoto() and, when a decode is wanted, the decode, on this thread.
    void loadPhotoNow();
    pictures::FileDecodeCounts photoDecodeCounts() const;

    // The card at `scale` (1 to kLargestCardScale), composed when asked and
    // kept until an input changes. What became of the photo is result().
    const QImage& card(int scale);
    ComposeResult result() const;
    // Composes the card at `scale` onto a surface of its own (cardSize(scale)).
    ComposeResult composeOn(Surface& surface, int scale);

    // How many cards were composed, for tests and the benchmark.
    std::uint64_t compositions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace card
