#include "photo_problem.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <variant>

#include "pictures/decoders.h"

namespace render {

namespace {

QString failureText(const pictures::Failure& failure) {
    using pictures::FailureKind;
    const char* kind = "malformed";
    switch (failure.kind) {
    case FailureKind::Malformed: kind = "malformed"; break;
    case FailureKind::Unsupported: kind = "unsupported"; break;
    case FailureKind::TooLarge: kind = "too large"; break;
    case FailureKind::Truncated: kind = "truncated"; break;
    case FailureKind::OutOfMemory: kind = "out of memory"; break;
    case FailureKind::Unreadable: kind = "unreadable"; break;
    }
    QString text = QString::fromLatin1(kind);
    if (!failure.reason.empty()) text += QStringLiteral(": ") + QString::fromStdString(failure.reason);
    return text;
}

}  // namespace

QString photoProblem(const QString& path) {
    // A device or a pipe could be read for ever, or block the open itself.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir())
        return QStringLiteral("cannot be opened: not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be opened: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot be read: ") + file.errorString();
    const auto result = pictures::decodePicture(
        pictures::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (const auto* failure = std::get_if<pictures::Failure>(&result))
        return QStringLiteral("is not a picture the tool reads (") + failureText(*failure) + QLatin1Char(')');
    return QStringLiteral("cannot be read");
}

}  // namespace render
