#include "app/handlers.h"

#include <map>
#include <optional>

#include "app/card_sharing.h"
#include "app/controls.h"
#include "app/runtime.h"
#include "app/window.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
#include "card/draw_panel.h"
#include "files/card_files.h"
#include "files/common_dlg.h"

namespace app {

ControlRef offscreenCanvas;

namespace {

std::function<void()>& drawCardListener() {
    static std::function<void()> listener;
    return listener;
}

// The main window's controls that the handlers work with, each looked up by
// its name once at the start of a handler and kept with its kind.
struct MainControls {
    Window* window = nullptr;
    const QWidget* lowerFrame = nullptr;
    EditBox* photoPath = nullptr;
    EditBox* name = nullptr;
    EditBox* age = nullptr;
    ComboBox* sex = nullptr;
    ComboBox* templateList = nullptr;
    card::DrawPanel* canvas = nullptr;
    files::CommonDlg* chooser = nullptr;
};

// The controls of the loaded main window; nothing when it is not loaded or
// lacks one of them.
std::optional<MainControls> mainControls() {
    MainControls c;
    c.window = mainWindow();
    if (c.window == nullptr) {
        return std::nullopt;
    }
    const Window& w = *c.window;
    c.lowerFrame = w.widget(names::kLowerFrame);
    c.photoPath = w.control<EditBox>(names::kPhotoPathBox);
    c.name = w.control<EditBox>(names::kNameBox);
    c.age = w.control<EditBox>(names::kAgeBox);
    c.sex = w.control<ComboBox>(names::kSexList);
    c.templateList = w.control<ComboBox>(names::kTemplateList);
    c.canvas = w.control<card::DrawPanel>(names::kCardCanvas);
    c.chooser = w.control<files::CommonDlg>(names::kFileChooser);
    const bool complete = c.lowerFrame != nullptr && c.photoPath != nullptr && c.name != nullptr && c.age != nullptr &&
                          c.sex != nullptr && c.templateList != nullptr && c.canvas != nullptr && c.chooser != nullptr;
    if (!complete) {
        return std::nullopt;
    }
    return c;
}

card::DrawPanel* canvasAt(ControlRef ref) {
    Window* window = findWindow(ref.window);
    if (window == nullptr) {
        return nullptr;
    }
    const Unit* unit = window->unit(ref.control);
    return unit != nullptr ? qobject_cast<card::DrawPanel*>(unit->widget.data()) : nullptr;
}

// The card at the largest scale, composed by every drawCard beside the 1x
// card on `offscreenCanvas`: what PNG and JPEG saves, the clipboard and a
// drag carry. Made on first use; the 1x card alone goes to BMP.
card::Surface& sharedCard() {
    static card::Surface surface(card::cardSize(card::kLargestCardScale).width(),
                                 card::cardSize(card::kLargestCardScale).height(), card::DrawingState::cardCanvas());
    return surface;
}

// The scale the visible card is composed at on a screen of `ratio` device
// pixels per pixel: the next whole scale above 1, at most the largest.
int screenScale(qreal ratio) {
    if (ratio <= 1.0) return 1;
    return ratio <= 2.0 ? 2 : card::kLargestCardScale;
}

// The card at 2x, for a screen of ratio up to 2; made on first use.
card::Surface& doubleCard() {
    static card::Surface surface(card::cardSize(2).width(), card::cardSize(2).height(),
                                 card::DrawingState::cardCanvas());
    return surface;
}

// The card as the last redraw left it, for the given type: the 1x card for
// BMP, the largest card otherwise. Null before the first redraw.
QImage lastCard(bool bmp) {
    const card::DrawPanel* canvas = canvasAt(offscreenCanvas);
    if (canvas == nullptr) {
        return QImage();
    }
    return bmp ? canvas->surface().memoryPicture() : sharedCard().memoryPicture();
}

// The card for paper: the inputs drawCard reads from the controls, read the
// same way, and today's date.
card::PrintedCard printedCardNow() {
    const std::optional<MainControls> c = mainControls();
    if (!c) return {};
    card::CardInputs inputs;
    inputs.templateIndex = c->templateList->currentIndex();
    inputs.photoPath = c->photoPath->text();
    inputs.name = c->name->text();
    const int sex = c->sex->currentIndex();
    inputs.sex = sex >= 0 && sex < c->sex->count() ? c->sex->itemText(sex) : QString();
    inputs.age = c->age->text();
    return card::printedCard(inputs, card::CardDate::today());
}

// "导出 PDF…": one card or a full sheet, then where to write it.
void exportCardPdf() {
    const std::optional<MainControls> c = mainControls();
    if (!c) return;
    const std::optional<card::PrintChoice> choice = askPrintChoice(c->window);
    if (!choice) return;
    files::saveCardPdf(*c->chooser, {c->name->text(), c->photoPath->text(),
                                     [choice] { return cardPagePdf(printedCardNow(), *choice); }});
}

// The window fit: the client area becomes as wide as the lower frame plus its
// left margin on both sides, and as high as the lower frame plus its top
// margin above and its left margin below. The sums are formed in double
// precision and truncated toward zero, exactly, since every input is an
// integer.
void fitWindow(Window& window, const QWidget& lowerFrame) {
    const int clientWidth = window.clientWidth();
    const int outerWidth = window.outerWidth();
    const int left = lowerFrame.x();
    const int frameWidth = lowerFrame.width();
    const double newWidth = double(outerWidth - clientWidth) + double(frameWidth) + double(left) * 2.0;
    window.setOuterWidth(static_cast<int>(newWidth));

    const int clientHeight = window.clientHeight();
    const int outerHeight = window.outerHeight();
    const int frameHeight = lowerFrame.height();
    const int top = lowerFrame.y();
    const int leftAgain = lowerFrame.x();
    const double newHeight = double(outerHeight - clientHeight) + double(frameHeight) + double(top) + double(leftAgain);
    window.setOuterHeight(static_cast<int>(newHeight));
}

}  // namespace

void onWindowCreated() {
    const std::optional<MainControls> c = mainControls();
    if (!c) {
        return;
    }
    Window& window = *c->window;
    fitWindow(window, *c->lowerFrame);
    const ControlRef photoPath = window.ref(names::kPhotoPathBox);
    redirectEvents(window.ref(names::kNameBox), photoPath);
    redirectEvents(window.ref(names::kAgeBox), photoPath);
    redirectEvents(window.ref(names::kTemplateList), window.ref(names::kSexList));
    offscreenCanvas = copyComponent(window.ref(names::kCardCanvas));
    if (card::DrawPanel* canvas = canvasAt(offscreenCanvas)) {
        canvas->setVisible(false);
    }
    installCardSharing(window, *c->canvas,
                       {[] { return lastCard(false); },
                        [] {
                            const std::optional<MainControls> now = mainControls();
                            return now ? now->name->text() : QString();
                        },
                        &onMakeClicked,
                        [](const QString& path) {
                            // As browsing: the write raises TextChanged and redraws once.
                            if (const std::optional<MainControls> now = mainControls()) {
                                now->photoPath->writeText(path);
                            }
                        },
                        &printedCardNow, &exportCardPdf});
    drawCard();
}

void onEditChanged() { drawCard(); }

void onComboSelected() { drawCard(); }

void drawCard() {
    if (drawCardListener()) {
        drawCardListener()();
    }
    const std::optional<MainControls> c = mainControls();
    card::DrawPanel* canvas = canvasAt(offscreenCanvas);
    if (!c || canvas == nullptr) {
        return;
    }
    card::CardInputs inputs;
    inputs.templateIndex = c->templateList->currentIndex();
    inputs.photoPath = c->photoPath->text();
    inputs.name = c->name->text();
    const int sex = c->sex->currentIndex();
    inputs.sex = sex >= 0 && sex < c->sex->count() ? c->sex->itemText(sex) : QString();
    inputs.age = c->age->text();
    const card::CardDate today = card::CardDate::today();

    if (card::composeCard(canvas->surface(), inputs, today) == card::ComposeResult::TemplateOutOfRange) {
        reportRuntimeError(9, QString::fromUtf16(kError9Text));
    }
    // The same inputs and date again: an out-of-range template was reported once.
    card::composeCard(sharedCard(), inputs, today, card::kLargestCardScale);
    canvas->surface().copyTo(c->canvas->surface());
    // On a dense screen the visible card shows the card at the screen's
    // scale, one card pixel to one screen pixel; at 3x that is the shared one.
    const qreal ratio = c->canvas->devicePixelRatioF();
    const int scale = screenScale(ratio);
    QImage sharp;
    if (scale == 2) {
        card::composeCard(doubleCard(), inputs, today, 2);
        sharp = doubleCard().memoryPicture();
    } else if (scale == card::kLargestCardScale) {
        sharp = sharedCard().memoryPicture();
    }
    if (!sharp.isNull()) sharp.setDevicePixelRatio(scale);
    c->canvas->setSharpPicture(sharp);
}

void onBrowseClicked() {
    const std::optional<MainControls> c = mainControls();
    if (!c) {
        return;
    }
    // The write raises TextChanged, which redraws the card before it returns.
    EditBox* photoPath = c->photoPath;
    files::browseForPhoto(*c->chooser, [photoPath](const QString& path) { photoPath->writeText(path); });
}

void onMakeClicked() {
    const std::optional<MainControls> c = mainControls();
    if (!c) {
        return;
    }
    // The card exactly as the last drawCard left it; saving does not redraw.
    files::saveCard(*c->chooser, {[] { return lastCard(true); }, c->name->text(), c->photoPath->text(),
                                  [] { return lastCard(false); }});
}

void setDrawCardListener(std::function<void()> listener) { drawCardListener() = std::move(listener); }

Handler findHandler(const QString& name) {
    static const std::map<QString, void (*)()> handlers = {
        {QStringLiteral("onWindowCreated"), &onWindowCreated}, {QStringLiteral("onEditChanged"), &onEditChanged},
        {QStringLiteral("onComboSelected"), &onComboSelected}, {QStringLiteral("onBrowseClicked"), &onBrowseClicked},
        {QStringLiteral("onMakeClicked"), &onMakeClicked},
    };
    const auto found = handlers.find(name);
    return found != handlers.end() ? Handler(found->second) : Handler{};
}

}  // namespace app
