// SIGTERM and SIGINT end the tool as closing its window does: the message
// loop ends and start-up's end removes what the run made (the drag folder,
// the instance slot) before the process goes. The handler only writes the
// signal's number to a pipe; the GUI thread reads it and quits the loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace app {

class StopSignals : public QObject {
public:
    // Takes over SIGTERM and SIGINT. Each handler is reset to the default by
    // its first signal, so a second one ends a tool that no longer answers.
    StopSignals();
    // Puts the default handlers back.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that ended the message loop, or 0.
    int received() const { return received_; }

    // Ends the process by `signal`, as if nothing had caught it, so whoever
    // started the tool sees how it ended.
    [[noreturn]] static void endBy(int signal);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

}  // namespace app
