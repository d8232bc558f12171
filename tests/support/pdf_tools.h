// Reading a PDF back as a user's tools read it: poppler's pdfinfo, pdffonts,
// pdftotext and pdftoppm (the set-up installs poppler-utils). A test that
// finds them missing reports itself skipped.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace support {

inline bool havePdfTools() {
    for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

#define TESS_SKIP_WITHOUT_PDF_TOOLS() \
    if (!support::havePdfTools()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm, ...) are not installed"

// A tool's standard output (UTF-8), or an empty text after a failure.
inline QString pdfTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed on " << args.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString writePdfFile(const QTemporaryDir& dir, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(QStringLiteral("read-back.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

// pdfinfo's "Pages:" and "Page size:" lines.
inline int pdfPages(const QString& pdf) {
    for (const QString& line : pdfTool(QStringLiteral("pdfinfo"), {pdf}).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The first page's size in points, from pdfinfo.
inline QSizeF pdfPageSizePoints(const QString& pdf) {
    for (const QString& line : pdfTool(QStringLiteral("pdfinfo"), {pdf}).split('\n')) {
        if (!line.startsWith(QStringLiteral("Page size:"))) continue;
        const QStringList words = line.mid(10).simplified().split(' ');
        if (words.size() >= 3) return {words[0].toDouble(), words[2].toDouble()};
    }
    return {};
}

inline QString pdfText(const QString& pdf) { return pdfTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}); }

// Page `page` (from 1) rasterised by pdftoppm at `dpi`.
inline QImage pdfPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    pdfTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

inline double mmToDots(double mm, int dpi) { return mm * dpi / 25.4; }

// A pixel that is not paper white.
inline bool isInked(QRgb pixel) { return qRed(pixel) < 235 || qGreen(pixel) < 235 || qBlue(pixel) < 235; }

// The bounding box of the inked pixels inside `within` (pixels).
inline QRect inkedBox(const QImage& page, const QRect& within) {
    QRect box;
    const QRect area = within.intersected(page.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInked(row[x])) box |= QRect(x, y, 1, 1);
    }
    return box;
}

}  // namespace support
