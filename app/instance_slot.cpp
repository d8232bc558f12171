#include "app/instance_slot.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace app {

InstanceSlot::InstanceSlot(const QString& folder) : folder_(folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    for (int number = 0; number < kMostSlots; ++number) {
        auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("slot-%1.lock").arg(number)));
        // Only a lock whose process is gone is stale, however old it is.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            number_ = number;
            return;
        }
    }
}

InstanceSlot::~InstanceSlot() {
    if (!lock_) return;
    lock_.reset();
    // The last one out removes the folder; one that still holds a lock stays.
    QDir().rmdir(folder_);
}

QString instanceSlotFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    QString display = QGuiApplication::platformName();
    const char* variable = display == QLatin1String("xcb")       ? "DISPLAY"
                           : display == QLatin1String("wayland") ? "WAYLAND_DISPLAY"
                                                                 : nullptr;
    if (variable != nullptr) display += QLatin1Char('-') + qEnvironmentVariable(variable);
    // Only what is safe in a file name.
    for (QChar& c : display)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return QDir(runtime).filePath(QStringLiteral("tessivanev-windows-") + display);
}

}  // namespace app
