// The tool's error box: a modal message box with the critical icon and one
// OK button, centred on the window it is over. The file work shows its
// failures through files::showErrorBox (files/error_box.h) and the run-time
// error report its message; this is the box both show once it is installed.
#pragma once

#include "files/error_box.h"

namespace app {

// Shows the message in the box and returns when the user has closed it.
// Without an application the text goes to standard error instead.
void showMessageBox(const files::ErrorMessage& message);

// Makes the box the one files::showErrorBox shows when no other is set
// (start-up and the run-time error report do this).
void installErrorBox();

}  // namespace app
