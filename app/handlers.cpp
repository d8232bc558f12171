#include "app/handlers.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <map>
#include <optional>

#include "app/card_sharing.h"
#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/runtime.h"
#include "app/window.h"
#include "app/window_card.h"
#include "card/card_composer.h"
#include "card/card_layout.h"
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
    app::DrawPanel* canvas = nullptr;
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
    c.canvas = w.control<app::DrawPanel>(names::kCardCanvas);
    c.chooser = w.control<files::CommonDlg>(names::kFileChooser);
    const bool complete = c.lowerFrame != nullptr && c.photoPath != nullptr && c.name != nullptr && c.age != nullptr &&
                          c.sex != nullptr && c.templateList != nullptr && c.canvas != nullptr && c.chooser != nullptr;
    if (!complete) {
        return std::nullopt;
    }
    return c;
}

app::DrawPanel* canvasAt(ControlRef ref) {
    Window* window = findWindow(ref.window);
    if (window == nullptr) {
        return nullptr;
    }
    const Unit* unit = window->unit(ref.control);
    return unit != nullptr ? qobject_cast<app::DrawPanel*>(unit->widget.data()) : nullptr;
}

// The card that leaves the window, with the photo the box names: the 1x
// card for BMP, the largest card otherwise. Null before the first redraw.
QImage finishedCard(bool bmp) {
    WindowCard* card = windowCard();
    return card != nullptr ? card->finishedCard(bmp ? 1 : card::kLargestCardScale) : QImage();
}

// The card for paper: the window's card document as it stands (inputs,
// photo and date), once the photo the box names has been decoded, as a
// copied or saved card waits for it.
card::PrintedCard printedCardNow() {
    WindowCard* card = windowCard();
    if (card == nullptr) return {};
    card->finishedCard(card::kLargestCardScale);
    return card::printedCard(card->document());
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

// The key that clicks "制作", as the window description gives it.
QKeySequence makeButtonShortcut(const Window& window) {
    const Unit* make = window.unit(names::kMakeButton);
    return make != nullptr ? make->desc.shortcut : QKeySequence();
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
    app::DrawPanel* twin = canvasAt(offscreenCanvas);
    if (twin == nullptr) {
        return;
    }
    twin->setVisible(false);
    auto* windowCard = new WindowCard(window, *c->canvas, *twin, *c->photoPath);
    // A relative photo path is read from the program's own folder until a
    // chooser has been used (see onBrowseClicked).
    windowCard->document().setBaseFolder(QCoreApplication::applicationDirPath());
    installCardSharing(
        window, *c->canvas,
        {[] { return finishedCard(false); },
         [] {
             const std::optional<MainControls> now = mainControls();
             return now ? now->name->text() : QString();
         },
         &onMakeClicked,
         [](const QString& path) {
             // As browsing: one undo step of the box; the write raises
             // TextChanged and redraws once.
             if (const std::optional<MainControls> now = mainControls()) {
                 now->photoPath->replaceText(path);
             }
         },
         makeButtonShortcut(window), &printedCardNow, &exportCardPdf, [windowCard] { return windowCard->fit(); },
         [windowCard](card::PhotoFit fit) { windowCard->setFit(fit); },
         [windowCard](QPoint point) { return windowCard->holdsPhoto(point); }});
    drawCard();
}

void onEditChanged() { drawCard(); }

void onComboSelected() { drawCard(); }

void drawCard() {
    if (drawCardListener()) {
        drawCardListener()();
    }
    const std::optional<MainControls> c = mainControls();
    WindowCard* windowCard = app::windowCard();
    if (!c || windowCard == nullptr) {
        return;
    }
    card::CardDocument& document = windowCard->document();
    document.setTemplateIndex(c->templateList->currentIndex());
    document.setPhotoText(c->photoPath->text());
    document.setName(c->name->text());
    const int sex = c->sex->currentIndex();
    document.setSex(sex >= 0 && sex < c->sex->count() ? c->sex->itemText(sex) : QString());
    document.setAge(c->age->text());
    if (windowCard->redraw() == card::ComposeResult::TemplateOutOfRange) {
        reportRuntimeError(9, QString::fromUtf16(kError9Text));
    }
}

void onBrowseClicked() {
    const std::optional<MainControls> c = mainControls();
    if (!c) {
        return;
    }
    // The write raises TextChanged, which redraws the card before it returns;
    // it is one step of the box's undo history, so Ctrl+Z brings the old path back.
    EditBox* photoPath = c->photoPath;
    files::browseForPhoto(*c->chooser, [photoPath](const QString& path) {
        // A relative path typed later is read from the chosen photo's folder.
        if (WindowCard* card = windowCard()) card->document().setBaseFolder(QFileInfo(path).absolutePath());
        photoPath->replaceText(path);
    });
}

void onMakeClicked() {
    const std::optional<MainControls> c = mainControls();
    if (!c) {
        return;
    }
    // The card exactly as the last drawCard left it; saving does not redraw.
    files::saveCard(*c->chooser, {[] { return finishedCard(true); }, c->name->text(), c->photoPath->text(),
                                  [] { return finishedCard(false); }});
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
