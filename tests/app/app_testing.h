// Shared by the app tests: one QApplication for the test program and the main
// window launched as the start routine launches it.
#pragma once

#include <QApplication>
#include <QTest>

#include <memory>

#include "app/handlers.h"
#include "app/start.h"
#include "app/window.h"
#include "app/window_builder.h"

namespace apptest {

// Kept to the end of the process on purpose: the test library's own input
// devices are destroyed at exit and must not outlive the application.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// The main window as start-up launches it (fresh globals, built hidden,
// Created raised, then shown), without the message loop. Shown and active.
inline std::unique_ptr<app::Window> launch() {
    application();
    app::offscreenCanvas = {};
    std::unique_ptr<app::Window> window(app::launchMainWindow());
    if (window) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }
    return window;
}

// Built from the description only: hidden, Created not yet raised, so no card
// drawn and no offscreen canvas made.
inline std::unique_ptr<app::Window> buildOnly() {
    application();
    app::offscreenCanvas = {};
    return app::buildWindow(app::mainWindowDescription());
}

// Counts drawCard calls for the life of the object.
class DrawCardCounter {
public:
    DrawCardCounter() {
        app::setDrawCardListener([this] { ++count_; });
    }
    ~DrawCardCounter() { app::setDrawCardListener({}); }
    DrawCardCounter(const DrawCardCounter&) = delete;
    DrawCardCounter& operator=(const DrawCardCounter&) = delete;
    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace apptest
