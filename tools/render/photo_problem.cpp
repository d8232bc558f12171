#include "photo_problem.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include "pictures/decode_result.h"

namespace render {

QString photoProblem(const std::optional<pictures::Failure>& failure) {
    if (!failure) return QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString reason = QString::fromStdString(failure->reason);
    if (failure->kind == pictures::FailureKind::Unreadable) {
        // The loader's reasons are "cannot be opened", "not a regular file", …;
        // the system's own word for an open that failed says most to a user.
        QString text = QStringLiteral("cannot be opened");
        if (reason == QLatin1String("cannot be opened") && failure->systemError != 0)
            text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure->systemError));
        else if (!reason.isEmpty() && reason != QLatin1String("cannot be opened"))
            text += QStringLiteral(": ") + reason;
        return text;
    }
    QString text = QString::fromLatin1(pictures::failureKindName(failure->kind));
    if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    return QStringLiteral("is not a picture the tool reads (") + text + QLatin1Char(')');
}

}  // namespace render
