#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testing_support {

// One part of a workbook (a sheet, the shared strings) as its XML text; empty
// when the file or the part cannot be read.
inline QString unzipPart(const QString& file, const QString& part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cells of a column from the second row on that a spreadsheet reads as
// numbers (no string type), by their references.
inline QStringList numberCells(const QString& sheet, const QString& column) {
    QStringList numbers;
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"([^>]*)>"));
    static const QRegularExpression text(QStringLiteral("t=\"(s|str|inlineStr)\""));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) != column || m.captured(2).toInt() < 2) continue;
        if (!m.captured(3).contains(text)) numbers << m.captured(1) + m.captured(2);
    }
    return numbers;
}

} // namespace testing_support
