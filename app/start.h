// Start-up: from an existing QApplication to the end of the message loop.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace app {

// What start-up is asked: by the command line, and by the instances of the
// tool already running.
struct StartOptions {
    // The photo the first card shows (what "Open With" in a file manager
    // passes), absolute; empty leaves the photo box as its description has it.
    QString photoPath;
    // This instance's slot number (instance_slot.h): 0 for the first, whose
    // window opens centred; each further one opens a step right and down.
    int instance = 0;
};

// Reads the command line as QCoreApplication::arguments() gives it, program
// name first and Qt's own options already taken out: the first argument is
// the photo, made absolute against `startFolder` (the folder the tool was
// started from); later ones are ignored. An empty argument names no photo.
StartOptions readCommandLine(const QStringList& arguments, const QString& startFolder);

// Runs the tool. The command line is read against the folder the tool was
// started from; then, since relative photo paths typed later resolve against
// the program's own folder, that is made the working folder. Drag folders
// that crashed runs left behind are swept, this instance takes its slot, and
// SIGTERM and SIGINT are taken over (stop_signals.h). Then the main window is
// launched (see launchMainWindow) and the message loop runs until the window
// is closed; closing it destroys it. The drag folder is removed and the slot
// given back; then it returns 0, and the end routine runs at exit; after
// SIGTERM or SIGINT the process ends by that signal instead. A window
// description that cannot be read or built ends the process through the
// run-time error report.
int start(QApplication& application);

class Window;

// Builds the main window from its description, hidden and with events
// suppressed, with the photo box starting at `options.photoPath` when one is
// given and moved for `options.instance`; then raises its Created event: onWindowCreated fits the window and
// draws the first card (with that photo) while nobody can see it yet. The
// position- and size-changed events follow (nothing binds them), and only
// then is the window shown and activated, with the card already on its
// canvas. Returns the window, owned by the caller, or nullptr when a handler
// closed it.
Window* launchMainWindow(const StartOptions& options = {});

// Installs Qt's own Chinese texts (choosers, questions, Yes and No) from
// Qt's translations folder, once; true when they were found. start does it
// first.
bool loadToolkitTranslations(QApplication& application);

// What the program does in an orderly shutdown: nothing. The run-time error
// report ends the process without it.
void endRoutine();

}  // namespace app
