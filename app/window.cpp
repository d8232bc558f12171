// The window and the registry of its controls.
#include "app/window.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>

#include "app/escape_closer.h"
#include "app/window_builder.h"
#include "app/draw_panel.h"

// Resources of a static library must be initialised by name, outside any
// namespace; once is enough.
static void initialiseResources() {
    // The static is initialised on the first call only, so later windows skip the resource
    // initialisation.
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)done;
}

namespace app {

namespace {

// A function-local static, built on first use. The map is ordered by identity, so mainWindow tries
// the oldest window first.
std::map<int, Window*>& loadedWindows() {
    static std::map<int, Window*> windows;
    return windows;
}

// Identities grow by one for each window and are never reused during a run.
int nextWindowId = 1;

// Without a maximise hint, and with CustomizeWindowHint, the title bar offers only the system
// menu, minimise and close.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// The platform's default GUI font of this tool: a CJK face at 12 pixels, the
// line height the stored layout was made for.
QFont defaultGuiFont() {
    // The families are tried in order, with the application font's own family last as the
    // fallback.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun"), font.family()});
    // Pixels rather than points, so the line height does not change with the screen's DPI setting.
    font.setPixelSize(12);
    return font;
}

}  // namespace

Window::Window(const WindowDesc& description)
    : QWidget(nullptr, kWindowFlags), id_(nextWindowId++), description_(&description) {
    // Registered first, so findWindow can reach the window while it is still being set up.
    loadedWindows()[id_] = this;
    initialiseResources();
    setWindowTitle(description.caption);
    if (!description.iconResource.isEmpty()) {
        setWindowIcon(QIcon(description.iconResource));
    }
    setFont(defaultGuiFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, card::toQColor(card::kSystemColourMarker));
    setPalette(colours);
    // Without auto-fill the palette's window colour would not be painted behind the controls.
    setAutoFillBackground(true);

    placeCentred(description.outerSize);

    escapeFilter_ = std::make_unique<EscapeCloser>(this);
    // Installed on the whole application, so Esc is seen whichever child has the focus.
    qApp->installEventFilter(escapeFilter_.get());
}

Window::~Window() {
    // The window may outlive the application object, and then there is nothing to remove the
    // filter from.
    if (qApp != nullptr) {
        qApp->removeEventFilter(escapeFilter_.get());
    }
    // Once removed here, findWindow returns nullptr for this identity.
    loadedWindows().erase(id_);
    // The controls go with the window; their records must not outlive it.
    units_.clear();
}

ControlRef Window::ref(QStringView name) const {
    const Unit* found = unit(name);
    return found != nullptr ? ControlRef{id_, found->id} : ControlRef{};
}

Unit* Window::unit(int id) {
    for (auto& u : units_) {
        if (u->id == id) {
            return u.get();
        }
    }
    return nullptr;
}

const Unit* Window::unit(int id) const { return const_cast<Window*>(this)->unit(id); }

const Unit* Window::unit(QStringView name) const {
    // Copies have their names cleared, so an empty name never matches and never finds a copy.
    if (name.isEmpty()) {
        return nullptr;
    }
    for (const auto& u : units_) {
        if (u->desc.name == name) {
            return u.get();
        }
    }
    return nullptr;
}

QWidget* Window::widget(QStringView name) const {
    const Unit* found = unit(name);
    return found != nullptr ? found->widget.data() : nullptr;
}

Unit& Window::addUnit(const UnitDesc& desc, QWidget* parent) {
    auto unit = std::make_unique<Unit>();
    // Identities start at 1, leaving 0 for the window itself; they only grow, so none repeats.
    unit->id = nextUnitId_++;
    unit->desc = desc;
    unit->widget = createControl(desc, parent);
    connectEvents(*unit, {id_, unit->id});
    units_.push_back(std::move(unit));
    return *units_.back();
}

Unit& Window::copyUnit(const Unit& source) {
    auto copy = std::make_unique<Unit>();
    copy->id = nextUnitId_++;
    copy->desc = source.desc;
    copy->desc.name.clear();
    copy->desc.visible = false;
    // A draw-panel copy starts from what the source shows now, not from the source's stored
    // description.
    if (const auto* panel = qobject_cast<const app::DrawPanel*>(source.widget.data())) {
        copy->desc.canvasState = panel->storedState();
    }
    copy->widget = createControl(copy->desc, source.widget->parentWidget());
    copy->widget->hide();
    copy->widget->stackUnder(source.widget);
    // The copy's events are served by the source's bindings (see redirectionEnd).
    copy->redirect = source.id;
    connectEvents(*copy, {id_, copy->id});

    const auto at = std::find_if(units_.begin(), units_.end(), [&](const auto& u) { return u.get() == &source; });
    // A copy goes right after its source in units(); when the source is not in the list, the copy
    // goes at the end.
    return **units_.insert(at == units_.end() ? at : at + 1, std::move(copy));
}

void Window::setBinding(int unitId, Event event, Handler handler) {
    if (unitId == 0) {
        windowBindings_[event] = std::move(handler);
    } else if (Unit* u = unit(unitId)) {
        u->bindings[event] = std::move(handler);
    }
}

// An empty Handler when the unit is unknown or nothing is bound to the event.
Handler Window::binding(int unitId, Event event) const {
    const std::map<Event, Handler>* table = &windowBindings_;
    if (unitId != 0) {
        const Unit* u = unit(unitId);
        if (u == nullptr) {
            return {};
        }
        table = &u->bindings;
    }
    const auto found = table->find(event);
    return found != table->end() ? found->second : Handler{};
}

const Unit* Window::redirectionEnd(const Unit& raising) const {
    // redirectEvents refuses cycles, so the chain ends; the bound guards
    // against a chain that was never set through it.
    const Unit* current = &raising;
    // At most units_.size()+1 steps. The walk stops at the first unit whose target is missing or
    // of another kind; for example, copy B redirected to button A gives A, but if A were a list it
    // would give B.
    for (std::size_t steps = 0; steps <= units_.size(); ++steps) {
        const Unit* next = current->redirect != 0 ? unit(current->redirect) : nullptr;
        if (next == nullptr || next->desc.kind != raising.desc.kind) {
            break;
        }
        current = next;
    }
    return current;
}

void Window::clearRedirections() {
    for (auto& u : units_) {
        u->redirect = 0;
    }
}

Window* findWindow(int id) {
    const auto found = loadedWindows().find(id);
    return found != loadedWindows().end() ? found->second : nullptr;
}

Window* mainWindow() {
    for (const auto& [id, window] : loadedWindows()) {
        // Compared by address, so only the window built from the stored description counts, not
        // one built from a copy of it.
        if (window->isBuiltFrom(mainWindowDescription())) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace app
