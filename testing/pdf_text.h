/*
 * Turns a PDF into its text, one string per page, using pdftotext in layout mode.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

// What pdftotext reads, one entry per page.
inline QStringList pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A run longer than a minute yields no pages.
    if (!p.waitForFinished(60000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Output that ends in a form feed leaves an empty last entry, which is dropped.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

} // namespace testing_support
