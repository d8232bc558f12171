#include "app/window_builder.h"

#include <QShortcut>

#include <algorithm>
#include <optional>

#include "app/controls.h"
#include "app/draw_panel.h"
#include "app/handlers.h"
#include "app/runtime.h"
#include "files/common_dlg.h"

namespace app {

QString toolTipText(const QString& what, const QKeySequence& shortcut) {
    if (shortcut.isEmpty()) return what;
    return what + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

QWidget* createControl(const UnitDesc& desc, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (desc.kind) {
    case UnitKind::Window: return nullptr;
    case UnitKind::ShapeBox: {
        std::optional<QColor> fill;
        if (desc.fill) {
            fill = card::toQColor(*desc.fill);
        }
        widget = new ShapeBox(card::toQColor(desc.background), fill, parent);
        break;
    }
    case UnitKind::Label: widget = new Label(desc.text, desc.multiLine, parent); break;
    case UnitKind::EditBox: {
        auto* edit = new EditBox(parent);
        edit->setText(desc.text);
        edit->setCursorPosition(0);
        widget = edit;
        break;
    }
    case UnitKind::ComboBox: {
        auto* combo = new ComboBox(parent);
        combo->addItems(desc.items);
        combo->setCurrentIndex(desc.selected);
        // The open list shows every item without scrolling.
        combo->setMaxVisibleItems(std::max(10, static_cast<int>(desc.items.size())));
        widget = combo;
        break;
    }
    case UnitKind::Button: {
        auto* button = new Button(desc.text, parent);
        if (!desc.shortcut.isEmpty()) {
            // As a click: the focus stays where it was (the button's own
            // shortcut would move it onto the button).
            auto* key = new QShortcut(desc.shortcut, button);
            key->setContext(Qt::WindowShortcut);
            QObject::connect(key, &QShortcut::activated, button, &Button::click);
        }
        widget = button;
        break;
    }
    case UnitKind::DrawPanel: {
        const card::DrawingState state = desc.canvasState ? *desc.canvasState : card::DrawingState::cardCanvas();
        widget = new app::DrawPanel(state, desc.place.width(), desc.place.height(), parent);
        widget->setFocusPolicy(Qt::NoFocus);
        break;
    }
    case UnitKind::CommonDlg:
        widget = new files::CommonDlg(parent);
        widget->setFocusPolicy(Qt::NoFocus);
        break;
    }
    widget->setGeometry(desc.place);
    if (!desc.toolTip.isEmpty()) widget->setToolTip(toolTipText(desc.toolTip, desc.shortcut));
    return widget;
}

void connectEvents(Unit& unit, ControlRef ref) {
    if (auto* edit = qobject_cast<EditBox*>(unit.widget)) {
        QObject::connect(edit, &EditBox::changed, edit, [ref] { raiseEvent(ref, Event::TextChanged); });
    } else if (auto* combo = qobject_cast<ComboBox*>(unit.widget)) {
        // Posted, so the handler runs after the toolkit has finished updating
        // the selection. An event raised while suppressed is dropped here and
        // not delivered later; delivery checks the depth again.
        QObject::connect(combo, &ComboBox::activated, combo, [ref, combo] {
            if (suppressionDepth() > 0) {
                return;
            }
            QMetaObject::invokeMethod(
                combo, [ref] { raiseEvent(ref, Event::ListItemSelected); }, Qt::QueuedConnection);
        });
    } else if (auto* button = qobject_cast<Button*>(unit.widget)) {
        QObject::connect(button, &Button::clicked, button, [ref] { raiseEvent(ref, Event::Clicked); });
    }
}

std::unique_ptr<Window> buildWindow(const WindowDesc& description) {
    if (!descriptionIsValid(description)) {
        return nullptr;
    }
    SuppressEvents quiet;  // building puts texts, items and selections in: no events
    auto window = std::make_unique<Window>(description);

    for (const UnitDesc& desc : description.units) {
        QWidget* parent = desc.parent.isEmpty() ? window.get() : window->widget(desc.parent);
        if (parent == nullptr) {
            return nullptr;
        }
        window->addUnit(desc, parent);
    }
    for (const BindingDesc& binding : description.bindings) {
        const int unitId = binding.unit.isEmpty() ? 0 : window->ref(binding.unit).control;
        window->setBinding(unitId, binding.event, findHandler(binding.handler));
    }

    // Stacking: among siblings a later unit lies above an earlier one.
    // Tab order: the focusable controls in creation order, wrapping.
    QWidget* previous = nullptr;
    QWidget* first = nullptr;
    for (const auto& unit : window->units()) {
        QWidget* widget = unit->widget;
        widget->raise();
        if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            } else {
                first = widget;
            }
            previous = widget;
        }
    }
    for (const auto& unit : window->units()) {
        // The file chooser control has no on-screen presence and takes no room.
        if (unit->desc.visible && unit->desc.kind != UnitKind::CommonDlg) {
            unit->widget->show();
        } else {
            unit->widget->hide();
        }
    }
    if (first != nullptr) {
        first->setFocus(Qt::OtherFocusReason);
    }
    return window;
}

}  // namespace app
