// How the file work reports a failure: an error message for the window's
// error box (app/error_box.h, installed at start-up), over the main window;
// the run-time error report shows its message the same way, with no owner.
// There is one box for both, replaceable so tests can read the text without
// anyone clicking OK. Until a box is installed the message goes to standard
// error.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace files {

struct ErrorMessage {
    QWidget* owner = nullptr;  // the window the box is over, or none
    QString title;
    QString text;  // lines end in "\n" or "\r\n"
};

using ErrorBox = std::function<void(const ErrorMessage&)>;

// Shows the message and returns when the user has closed the box.
void showErrorBox(const ErrorMessage& message);

// The file work's form: owned by `owner` and titled with its window's title.
void showErrorBox(QWidget* owner, const QString& text);

// Replaces the box; an empty function puts the default back.
void setErrorBox(ErrorBox box);

// The box shown when none is set; an empty function puts standard error back.
void setDefaultErrorBox(ErrorBox box);

// Writes the message's text to standard error, one line.
void writeErrorToStandardError(const ErrorMessage& message);

}  // namespace files
