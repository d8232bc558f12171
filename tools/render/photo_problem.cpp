#include "photo_problem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <variant>

#include "pictures/decode_result.h"
#include "pictures/decoders.h"

namespace render {

QString photoProblem(const QString& path) {
    // The same bounded load the card uses: a folder, device or pipe is refused
    // without being read, and no file is read past the largest picture file.
    errno = 0;
    const pictures::DecodeResult result = pictures::decodePictureFile(QFile::encodeName(path).toStdString());
    const auto* failure = std::get_if<pictures::Failure>(&result);
    if (failure == nullptr) return QStringLiteral("cannot be read");  // it loads now: it changed meanwhile
    const QString reason = QString::fromStdString(failure->reason);
    if (failure->kind == pictures::FailureKind::Unreadable) {
        // The loader's reasons are "cannot be opened", "not a regular file", …;
        // the system's own word for an open that failed says most to a user.
        QString text = QStringLiteral("cannot be opened");
        if (reason == QLatin1String("cannot be opened") && errno != 0)
            text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        else if (!reason.isEmpty() && reason != QLatin1String("cannot be opened"))
            text += QStringLiteral(": ") + reason;
        return text;
    }
    QString text = QString::fromLatin1(pictures::failureKindName(failure->kind));
    if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    return QStringLiteral("is not a picture the tool reads (") + text + QLatin1Char(')');
}

}  // namespace render
