// What the benchmarks share: the window's redraw, and running a command-line
// decoder as someone would time it from the shell.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "card/card_document.h"
#include "card/card_layout.h"
#include "card/surface.h"

extern char** environ;

namespace bench {

// A keystroke as the window runs it: the inputs into the card document, the
// photo path tested again, the card composed at the scale the screen shows
// and drawn onto the visible canvas. The name alternates as it does while
// someone types. A changed photo is decoded here, on this thread, as the
// window's worker would, and the card waits for it.
class Window {
public:
    explicit Window(int scale = 1)
        : scale_(scale),
          visible_(card::cardSize(scale).width(), card::cardSize(scale).height(), card::DrawingState::cardCanvas()) {
        document_.setSex(card::sexItems().front());
        document_.setAge(QStringLiteral("30"));
    }
    void redraw(const QString& photo, std::int64_t keystroke) {
        document_.setName((keystroke & 1) != 0 ? QStringLiteral("张三丰") : QStringLiteral("张三"));
        document_.setPhotoText(photo);
        document_.refreshDate();
        document_.loadPhotoNow();
        visible_.drawImage(document_.card(scale_), 0, 0);
    }
    // What copying, dragging or saving a PNG asks for: the 3x card.
    const QImage& largest() { return document_.card(card::kLargestCardScale); }
    card::CardDocument& document() { return document_; }

private:
    static card::CardDate fixedDate() { return {2025, 1, 9}; }
    card::CardDocument document_{&fixedDate};
    int scale_;
    card::Surface visible_;
};

struct CommandRun {
    bool ok = false;
    double childCpuSeconds = 0;  // user + system time of the command
};

// Runs `args` (args[0] looked up in PATH) with standard output discarded and
// waits for it.
inline CommandRun runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0,
            double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6};
}

}  // namespace bench
