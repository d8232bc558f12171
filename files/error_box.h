// The tool's error box: a modal message box with the critical icon and one OK
// button. The file work shows its failures in it over the main window, and
// the run-time error report shows its message in it with no owner. There is
// one box for both, replaceable so tests can read the text without anyone
// clicking OK.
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

// Shows the message and returns when the user has closed the box. Without an
// application the text goes to standard error instead.
void showErrorBox(const ErrorMessage& message);

// The file work's form: owned by `owner` and titled with its window's title.
void showErrorBox(QWidget* owner, const QString& text);

// Replaces the box; an empty function puts the default back.
void setErrorBox(ErrorBox box);

}  // namespace files
