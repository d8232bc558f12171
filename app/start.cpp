#include "app/start.h"

#include "app/error_box.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdlib>

#include "app/controls.h"
#include "app/drag_folder.h"
#include "app/handlers.h"
#include "app/instance_slot.h"
#include "app/runtime.h"
#include "app/stop_signals.h"
#include "app/window.h"
#include "app/window_builder.h"

namespace app {

namespace {

void runEndRoutine() { endRoutine(); }

}  // namespace

void endRoutine() {}

bool loadToolkitTranslations(QApplication& application) {
    // Without the translation files Qt's texts stay English.
    static QTranslator translator;
    static const bool loaded = [&] {
        return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
               application.installTranslator(&translator);
    }();
    return loaded;
}

StartOptions readCommandLine(const QStringList& arguments, const QString& startFolder) {
    StartOptions options;
    const QString photo = arguments.value(1);
    if (!photo.isEmpty()) {
        options.photoPath = QDir::cleanPath(QDir(startFolder).absoluteFilePath(photo));
    }
    return options;
}

Window* launchMainWindow(const StartOptions& options) {
    installErrorBox();  // the file work's failures are shown in the window's box
    std::unique_ptr<Window> built = buildWindow(mainWindowDescription());
    if (!built) {
        reportRuntimeError(0, QStringLiteral("载入启动窗口失败"));
    }
    if (!options.photoPath.isEmpty()) {
        // The photo becomes the box's starting text, put in as quietly as the
        // build put in the others: the first card is Created's to draw.
        SuppressEvents quiet;
        built->control<EditBox>(QString::fromUtf16(names::kPhotoPathBox))->writeText(options.photoPath);
    }
    built->offsetForInstance(options.instance);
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
    loadToolkitTranslations(application);
    // A photo named on the command line is relative to where the tool was
    // started; relative photo paths typed later resolve against the
    // program's own folder.
    StartOptions options = readCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const WindowDesc& description = mainWindowDescription();
    if (!descriptionIsValid(description)) {
        reportRuntimeError(0, QStringLiteral("载入窗口模板数据段出错!"));
    }
    offscreenCanvas = {};        // made again by onWindowCreated
    std::atexit(runEndRoutine);  // the run-time error report leaves by _Exit and skips it
    sweepLeftoverDragFolders(QDir::tempPath());

    int endedBy = 0;
    {
        const InstanceSlot slot(instanceSlotFolder());
        options.instance = slot.number();
        StopSignals stopSignals;
        QPointer<Window> window = launchMainWindow(options);
        if (window) {
            // Closing destroys the window; the last window closed ends the loop.
            window->setAttribute(Qt::WA_DeleteOnClose);
            QApplication::setQuitOnLastWindowClosed(true);
        }
        // The message loop runs until no window of the program is left, or
        // a stop signal ends it.
        if (window) {
            application.exec();
        }
        delete window.data();  // already gone unless the loop ended some other way
        endedBy = stopSignals.received();
    }
    removeDragFolder();
    if (endedBy != 0) {
        StopSignals::endBy(endedBy);
    }
    return 0;
}

}  // namespace app
