#include "app/start.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <cstdlib>

#include "app/handlers.h"
#include "app/runtime.h"
#include "app/window.h"
#include "app/window_builder.h"

namespace app {

namespace {

void runEndRoutine() { endRoutine(); }

}  // namespace

void endRoutine() {}

Window* launchMainWindow() {
    std::unique_ptr<Window> built = buildWindow(mainWindowDescription());
    if (!built) {
        reportRuntimeError(0, QStringLiteral("载入启动窗口失败"));
    }
    QPointer<Window> window = built.release();

    // A handler may close the window; each later step checks it is still there.
    raiseEvent(window->ref(), Event::Created);
    if (window) {
        raiseEvent(window->ref(), Event::Moved);
    }
    if (window) {
        raiseEvent(window->ref(), Event::Resized);
    }
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}

int start(QApplication& application) {
    // Relative photo paths resolve against the program's own folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const WindowDesc& description = mainWindowDescription();
    if (!descriptionIsValid(description)) {
        reportRuntimeError(0, QStringLiteral("载入窗口模板数据段出错!"));
    }
    offscreenCanvas = {};        // made again by onWindowCreated
    std::atexit(runEndRoutine);  // the run-time error report leaves by _Exit and skips it

    QPointer<Window> window = launchMainWindow();
    if (window) {
        // Closing destroys the window; the last window closed ends the loop.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::setQuitOnLastWindowClosed(true);
    }
    // The message loop runs until no window of the program is left.
    if (window) {
        application.exec();
    }
    delete window.data();  // already gone unless the loop ended some other way
    return 0;
}

}  // namespace app
