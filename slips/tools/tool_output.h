#pragma once

// What the slip tools share with each other and with the test that drives
// them: their line-at-a-time output, and how a writer's slip number reads.

#include <QLatin1Char>
#include <QLatin1String>
#include <QString>

#include <cstdio>

namespace slipTools {

// One line on standard output at once, so a test that kills the tool knows
// exactly what it had done.
inline void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// A failure's text on one line of the tool's output.
inline QString oneLine(QString t) {
    return t.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char('|'));
}

// The number formatDocNo put after the group "LD": "LD-007" or "LD1234";
// -1 for another form.
inline long long slipNumber(const QString& sinNo) {
    QString digits = sinNo.mid(2);
    if (digits.startsWith(QLatin1Char('-'))) digits.remove(0, 1);
    bool ok = false;
    const long long n = digits.toLongLong(&ok);
    return ok && sinNo.startsWith(QLatin1String("LD")) ? n : -1;
}

} // namespace slipTools
