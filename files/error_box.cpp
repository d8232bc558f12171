/*
 * Sends every error message to one replaceable box: the one set with setErrorBox, or else the
 * default box, which starts out writing one line to standard error. Both boxes live in
 * function-local statics.
 */
#include "files/error_box.h"

#include <cstdio>
#include <utility>

namespace files {
namespace {

ErrorBox& defaultErrorBox() {
    static ErrorBox box = writeErrorToStandardError;
    return box;
}

ErrorBox& currentErrorBox() {
    static ErrorBox box;
    return box;
}

}  // namespace

void writeErrorToStandardError(const ErrorMessage& message) {
    std::fprintf(stderr, "%s\n", message.text.toLocal8Bit().constData());
}

void showErrorBox(const ErrorMessage& message) {
    const ErrorBox& box = currentErrorBox() ? currentErrorBox() : defaultErrorBox();
    box(message);
}

void showErrorBox(QWidget* owner, const QString& text) {
    QString title = owner != nullptr ? owner->window()->windowTitle() : QString();
    // An owner whose window has no title, or no owner at all, gets the tool's own title.
    if (title.isEmpty()) title = QStringLiteral("Tessivanev1.0");
    showErrorBox(ErrorMessage{owner, title, text});
}

void setErrorBox(ErrorBox box) { currentErrorBox() = std::move(box); }

void setDefaultErrorBox(ErrorBox box) {
    defaultErrorBox() = box ? std::move(box) : ErrorBox(writeErrorToStandardError);
}

}  // namespace files
