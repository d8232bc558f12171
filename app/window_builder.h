// Turning a stored window description into a live window: one control per
// unit description, wired to raise the program's events.
#pragma once

#include <QWidget>

#include <memory>

#include "app/events.h"
#include "app/window.h"
#include "app/window_description.h"

namespace app {

// A control's tooltip: what it does, then its shortcut as menus show it.
QString toolTipText(const QString& what, const QKeySequence& shortcut);

// Builds a window from its description with events suppressed: the window
// hidden, then every control at its place in creation order with its texts,
// items and selection, the stacking and tab order, the stored bindings, and
// the visible controls shown. nullptr when the description cannot be built.
std::unique_ptr<Window> buildWindow(const WindowDesc& description);

// The toolkit control for one unit description, at its place in `parent`,
// with its tooltip (the description's, and its shortcut after it); a button
// with a shortcut is clicked by that key anywhere in its window. nullptr for
// the window kind, which is no control.
QWidget* createControl(const UnitDesc& desc, QWidget* parent);

// Connects the control's toolkit notifications to the events it raises as
// `ref`: an edit box's TextChanged, a list's ListItemSelected, a button's
// Clicked. Other kinds raise nothing.
void connectEvents(Unit& unit, ControlRef ref);

}  // namespace app
