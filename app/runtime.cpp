#include "app/runtime.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "app/error_box.h"

namespace app {

namespace {

int depth = 0;

}  // namespace

int suppressionDepth() { return depth; }
void raiseSuppression() { ++depth; }
void lowerSuppression() {
    if (depth > 0) {
        --depth;
    }
}

QString runtimeErrorMessage(int code, const QString& text) {
    QString message = QStringLiteral("运行时出错!\r\n\r\n");
    if (code != 0) {
        message += QStringLiteral("错误代码：") + QString::number(code) + QStringLiteral("\r\n\r\n");
    }
    if (!text.isEmpty()) {
        message += QStringLiteral("错误信息：") + text + QStringLiteral("\r\n");
    }
    return message;
}

void reportRuntimeError(int code, const QString& text) {
    raiseSuppression();  // for good: no handler runs from here on
    installErrorBox();
    files::showErrorBox({nullptr, QStringLiteral("错误"), runtimeErrorMessage(code, text)});
    if (qApp != nullptr) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->hide();
        }
    }
    std::fflush(nullptr);
    // _Exit skips the end routine registered at start, as it must.
    std::_Exit(-1);
}

}  // namespace app
