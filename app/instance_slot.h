// Which of the tool's running instances on one display this is. Each holds a
// numbered slot, a lock file in the user's runtime folder, for as long as it
// runs; a second instance takes the lowest free number and opens its window
// that many steps right and down from the first (Window::offsetForInstance),
// instead of exactly on top of it. A crashed instance's lock is stale and
// taken over, since its process is gone.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace app {

class InstanceSlot {
public:
    // Takes the lowest free slot among the lock files in `folder`, making the
    // folder when needed; number 0 with nothing held when it cannot.
    explicit InstanceSlot(const QString& folder);
    // Gives the slot back, and removes the folder when it is left empty.
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;
    ~InstanceSlot();

    int number() const { return number_; }
    bool held() const { return lock_ != nullptr; }

    // The most slots looked at; an instance beyond them counts as the first.
    static constexpr int kMostSlots = 64;

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    int number_ = 0;
};

// The folder of the slots of this user's instances on the display this
// process shows its windows on: one per platform and display in the user's
// runtime folder ("tessivanev-windows-xcb-_0").
QString instanceSlotFolder();

}  // namespace app
