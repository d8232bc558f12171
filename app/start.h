// Start-up: from an existing QApplication to the end of the message loop.
#pragma once

class QApplication;

namespace app {

// Runs the tool. Relative photo paths resolve against the program's own
// folder, so that is made the working folder first. Then the main window is
// launched (see launchMainWindow) and the message loop runs until the window
// is closed; closing it destroys it. Returns 0, and the end routine runs at
// exit. A window description that cannot be read or built ends the process
// through the run-time error report instead.
int start(QApplication& application);

class Window;

// Builds the main window from its description, hidden and with events
// suppressed, then raises its Created event: onWindowCreated fits the window
// and draws the first card while nobody can see it yet. The position- and
// size-changed events follow (nothing binds them), and only then is the
// window shown and activated, with the card already on its canvas. Returns
// the window, owned by the caller, or nullptr when a handler closed it.
Window* launchMainWindow();

// Installs Qt's own Chinese texts (choosers, questions, Yes and No) from
// Qt's translations folder, once; true when they were found. start does it
// first.
bool loadToolkitTranslations(QApplication& application);

// What the program does in an orderly shutdown: nothing. The run-time error
// report ends the process without it.
void endRoutine();

}  // namespace app
