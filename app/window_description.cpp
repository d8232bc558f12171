/*
 * Holds the main window's stored description, which is built once, and the check that buildWindow
 * runs before building any description. Small helpers return UnitDesc values that nest into each
 * other, and makeMainWindow lists units in creation order, each parent frame ahead of its
 * children, along with the event bindings that name handlers. descriptionIsValid enforces the
 * rules buildWindow relies on: unique names, parents that are earlier frames, a drawing state for
 * each canvas, and known handlers for all bindings.
 */
#include "app/window_description.h"

#include <QSet>

#include "app/handlers.h"
#include "card/card_layout.h"
#include "card/card_templates.h"

namespace app {

namespace {

constexpr card::Colour kWhite = 0xFFFFFF;

// Frames get no parent, so they are placed directly in the window.
UnitDesc frame(const char16_t* name, QRect place, card::Colour background, std::optional<card::Colour> fill) {
    UnitDesc unit;
    unit.kind = UnitKind::ShapeBox;
    unit.name = QString::fromUtf16(name);
    unit.place = place;
    unit.background = background;
    unit.fill = fill;
    return unit;
}

UnitDesc control(UnitKind kind, const char16_t* name, const char16_t* parent, QRect place) {
    UnitDesc unit;
    unit.kind = kind;
    unit.name = QString::fromUtf16(name);
    unit.parent = QString::fromUtf16(parent);
    unit.place = place;
    return unit;
}

// These helpers take and return by value, so calls can wrap each other.
UnitDesc withText(UnitDesc unit, const char16_t* text) {
    unit.text = QString::fromUtf16(text);
    return unit;
}

UnitDesc caption(const char16_t* name, QRect place, const char16_t* text, bool multiLine) {
    // Every caption is a child of the upper frame on a white background.
    UnitDesc unit = withText(control(UnitKind::Label, name, names::kUpperFrame, place), text);
    unit.multiLine = multiLine;
    unit.background = kWhite;
    return unit;
}

UnitDesc withTip(UnitDesc unit, const char16_t* toolTip, QKeySequence shortcut = {}) {
    unit.toolTip = QString::fromUtf16(toolTip);
    unit.shortcut = std::move(shortcut);
    return unit;
}

UnitDesc list(const char16_t* name, QRect place, QStringList items) {
    UnitDesc unit = control(UnitKind::ComboBox, name, names::kUpperFrame, place);
    unit.items = std::move(items);
    // The first item is selected at start.
    unit.selected = 0;
    return unit;
}

WindowDesc makeMainWindow() {
    WindowDesc d;
    d.caption = QStringLiteral("Tessivanev1.0");
    d.storedPlace = QPoint(50, 50);
    d.outerSize = QSize(439, 464);
    d.iconResource = QStringLiteral(":/window-icon.png");

    // Creation order; among siblings a later unit lies above an earlier one.
    d.units.push_back(frame(names::kUpperFrame, QRect(8, 8, 410, 88), kWhite, std::nullopt));
    // One multi-line label serves as the caption for all three rows, with blank lines between its
    // captions.
    d.units.push_back(caption(u"标签1", QRect(8, 12, 40, 60), u"照片：\r\n\r\n姓名：\r\n\r\n模板：", true));
    d.units.push_back(
        withTip(control(UnitKind::EditBox, names::kPhotoPathBox, names::kUpperFrame, QRect(44, 8, 284, 20)),
                u"照片文件的路径：输入路径、浏览，或把文件拖到窗口上"));
    d.units.push_back(withTip(
        withText(control(UnitKind::Button, names::kBrowseButton, names::kUpperFrame, QRect(336, 6, 64, 22)), u"浏览…"),
        u"选择照片文件", QKeySequence(Qt::CTRL | Qt::Key_O)));
    // The lower frame's fill is white; its background is the system-colour marker, which the
    // window also uses for its own background.
    d.units.push_back(frame(names::kLowerFrame, QRect(8, 102, 410, 291), card::kSystemColourMarker, kWhite));
    UnitDesc canvas =
        control(UnitKind::DrawPanel, names::kCardCanvas, names::kLowerFrame, QRect(QPoint(5, 5), card::kCardSize));
    // Required: descriptionIsValid refuses a draw panel without a drawing state.
    canvas.canvasState = card::DrawingState::cardCanvas();
    d.units.push_back(canvas);  // its tip tells of the sharing, which card_sharing.h sets up
    d.units.push_back(withTip(
        withText(control(UnitKind::EditBox, names::kNameBox, names::kUpperFrame, QRect(44, 31, 92, 20)), u"tessi.cn"),
        u"名片上的姓名"));
    d.units.push_back(caption(u"标签2", QRect(139, 31, 40, 20), u"性别：", false));
    d.units.push_back(withTip(list(names::kSexList, QRect(174, 31, 56, 20), card::sexItems()), u"名片上的性别"));
    d.units.push_back(caption(u"标签3", QRect(237, 31, 48, 20), u"年龄：", false));
    d.units.push_back(withTip(control(UnitKind::EditBox, names::kAgeBox, names::kUpperFrame, QRect(272, 31, 56, 20)),
                              u"名片上的年龄"));
    d.units.push_back(withTip(
        withText(control(UnitKind::Button, names::kMakeButton, names::kUpperFrame, QRect(336, 31, 64, 22)), u"制作"),
        u"把名片保存为图片文件", QKeySequence(Qt::CTRL | Qt::Key_S)));
    // It has a place, but buildWindow never shows this kind.
    d.units.push_back(control(UnitKind::CommonDlg, names::kFileChooser, names::kUpperFrame, QRect(240, 8, 24, 24)));
    d.units.push_back(
        withTip(list(names::kTemplateList, QRect(44, 56, 186, 20), card::templateListItems()), u"名片的样式"));

    // An empty unit name binds the event to the window itself (unit identity 0). The name box, the
    // age box and the template list have no bindings here.
    d.bindings = {
        {QString(), Event::Created, QStringLiteral("onWindowCreated")},
        {QString::fromUtf16(names::kBrowseButton), Event::Clicked, QStringLiteral("onBrowseClicked")},
        {QString::fromUtf16(names::kMakeButton), Event::Clicked, QStringLiteral("onMakeClicked")},
        {QString::fromUtf16(names::kSexList), Event::ListItemSelected, QStringLiteral("onComboSelected")},
        {QString::fromUtf16(names::kPhotoPathBox), Event::TextChanged, QStringLiteral("onEditChanged")},
    };
    return d;
}

}  // namespace

// Built on the first call; the fixed address is what isBuiltFrom and mainWindow compare.
const WindowDesc& mainWindowDescription() {
    static const WindowDesc description = makeMainWindow();
    return description;
}

bool descriptionIsValid(const WindowDesc& description) {
    if (description.units.empty() || description.outerSize.isEmpty()) {
        return false;
    }
    QSet<QString> names;
    QSet<QString> frames;
    for (const UnitDesc& unit : description.units) {
        if (unit.kind == UnitKind::Window || unit.name.isEmpty() || names.contains(unit.name)) {
            return false;
        }
        // frames holds only frames seen so far, so a parent listed after its child fails, just as
        // buildWindow could not find it yet.
        if (!unit.parent.isEmpty() && !frames.contains(unit.parent)) {
            return false;
        }
        // createControl dereferences the optional only when it is set, but a canvas without one is
        // refused here anyway.
        if (unit.kind == UnitKind::DrawPanel && !unit.canvasState) {
            return false;
        }
        names.insert(unit.name);
        if (unit.kind == UnitKind::ShapeBox) {
            // Only shape boxes can contain other units.
            frames.insert(unit.name);
        }
    }
    for (const BindingDesc& binding : description.bindings) {
        // A binding to a name that no unit has is refused instead of being dropped.
        if (!binding.unit.isEmpty() && !names.contains(binding.unit)) {
            return false;
        }
        if (!findHandler(binding.handler)) {
            return false;
        }
    }
    return true;
}

}  // namespace app
