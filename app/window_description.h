// The stored description of a window: every unit with its kind, name,
// parent, place, size, texts, list items, selection and visibility, and the
// table of event bindings. It is data; `buildWindow` walks it in order and
// nothing about the layout is coded per control.
#pragma once

#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/events.h"
#include "card/surface.h"

namespace app {

enum class UnitKind { Window, ShapeBox, EditBox, ComboBox, Label, Button, DrawPanel, CommonDlg };

struct UnitDesc {
    UnitKind kind = UnitKind::ShapeBox;
    QString name;       // kind and running number, e.g. "编辑框1"
    QString parent;     // the containing unit; empty for the window
    QRect place;        // left, top in the parent's client area; outer size
    QString text;       // caption, initial text or button caption
    QStringList items;  // list items, in this order
    int selected = -1;  // zero-based selected item
    bool visible = true;
    bool multiLine = false;                               // captions: several lines from the top
    card::Colour background = card::kSystemColourMarker;  // frames and captions
    std::optional<card::Colour> fill;                     // frames: none = hollow
    std::optional<card::DrawingState> canvasState;        // canvases
    QString toolTip;                                      // what the control does, in a few words
    QKeySequence shortcut;                                // buttons: clicks it anywhere in the window
};

// The names of the main window's controls that the program refers to.
namespace names {
inline constexpr char16_t kUpperFrame[] = u"外形框1";  // holds the inputs and buttons
inline constexpr char16_t kLowerFrame[] = u"外形框2";  // holds the card canvas; the window is fitted to it
inline constexpr char16_t kPhotoPathBox[] = u"编辑框1";
inline constexpr char16_t kBrowseButton[] = u"按钮1";
inline constexpr char16_t kCardCanvas[] = u"画板1";
inline constexpr char16_t kNameBox[] = u"编辑框2";
inline constexpr char16_t kSexList[] = u"组合框1";
inline constexpr char16_t kAgeBox[] = u"编辑框3";
inline constexpr char16_t kMakeButton[] = u"按钮2";
inline constexpr char16_t kFileChooser[] = u"通用对话框1";
inline constexpr char16_t kTemplateList[] = u"组合框2";
}  // namespace names

// `unit` empty binds the window's own event.
struct BindingDesc {
    QString unit;
    Event event = Event::Created;
    QString handler;
};

struct WindowDesc {
    QString caption;
    QPoint storedPlace;  // not used: the window starts centred
    QSize outerSize;     // frame and title bar included
    QString iconResource;
    std::vector<UnitDesc> units;  // in creation order
    std::vector<BindingDesc> bindings;
};

// The tool's one window.
const WindowDesc& mainWindowDescription();

// Whether a description can be built: every parent is the window or a frame
// created before the unit, names are unique and every handler is known.
bool descriptionIsValid(const WindowDesc& description);

}  // namespace app
