// Shared by the app tests: the test program's QApplication and the main
// window launched as the start routine launches it.
#pragma once

#include <QApplication>
#include <QTest>

#include <memory>

#include "app/handlers.h"
#include "app/start.h"
#include "app/window.h"
#include "app/window_builder.h"
#include "support/application.h"

namespace apptest {

using support::application;

// The main window as start-up launches it (fresh globals, built hidden,
// Created raised, then shown), without the message loop. Shown and active.
inline std::unique_ptr<app::Window> launch(const app::StartOptions& options = {}) {
    application();
    app::offscreenCanvas = {};
    std::unique_ptr<app::Window> window(app::launchMainWindow(options));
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
