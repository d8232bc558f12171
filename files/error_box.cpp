#include "files/error_box.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace files {
namespace {

void showMessageBox(const ErrorMessage& message) {
    if (qApp == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
        return;
    }
    // The toolkit breaks lines at "\n"; the run-time report's lines end in "\r\n".
    QString shown = message.text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, message.title, shown, QMessageBox::Ok, message.owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorBox& currentErrorBox() {
    static ErrorBox box = showMessageBox;
    return box;
}

}  // namespace

void showErrorBox(const ErrorMessage& message) { currentErrorBox()(message); }

void showErrorBox(QWidget* owner, const QString& text) {
    QString title = owner != nullptr ? owner->window()->windowTitle() : QString();
    if (title.isEmpty()) title = QStringLiteral("Tessivanev1.0");
    showErrorBox(ErrorMessage{owner, title, text});
}

void setErrorBox(ErrorBox box) { currentErrorBox() = box ? std::move(box) : ErrorBox(showMessageBox); }

}  // namespace files
