// IdCkNum: a typed number checked against a number pattern.
// Invariants: no crash or hang; the result is 0 or 1; a number holding any
// character but digits, points and a leading sign is refused with the
// formatted text empty; an accepted number is a plain decimal with at most one
// point whose integer and decimal positions fit those the pattern offers (its
// commas offer none); with a pattern of only "#", "0", "," and one "." (no
// comma after it), an accepted number's formatted text, commas taken out,
// reads back as exactly the number, however many digits it has; no box (the
// failure report) ever comes, as nothing in the check can fail.
#include "fuzz/harness.h"

#include "platform/core/decimal.h"
#include "util/numeric.h"

#include <QRegularExpression>

namespace {

// Characters before and after the first point.
std::pair<qsizetype, qsizetype> positions(const QString& s) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? std::pair<qsizetype, qsizetype>{s.size(), 0} : std::pair{dot, s.size() - dot - 1};
}

// The exact value of a number text, trailing zeros of its digits moved into
// the exponent, so that equal values compare equal.
LeadingNumber exactly(const QString& text) {
    LeadingNumber n = leadingNumber(text);
    while (n.digits.size() > 1 && n.digits.endsWith(QLatin1Char('0'))) {
        n.digits.chop(1);
        ++n.exponent;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    fuzz::allowBoxes(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "number\npattern"
    QByteArray num, pat;
    fuzz::splitAt(fuzz::bytes(data, size), '\n', &num, &pat);
    const QString number = QString::fromUtf8(num), pattern = QString::fromUtf8(pat);
    const QString ctx = QStringLiteral("\"%1\" / \"%2\"").arg(number, pattern);

    QString formatted = QStringLiteral("stale");
    const int boxes = fuzz::boxesShown();
    const int r = IdCkNum(number, pattern, formatted);
    const bool boxed = fuzz::boxesShown() != boxes;
    FUZZ_CHECK(r == 0 || r == 1, ctx);

    static const QRegularExpression typable(QStringLiteral("^[+-]?[0-9.]*$"));
    const QString n = number.trimmed(), p = pattern.trimmed();
    if (!typable.match(n).hasMatch()) {
        FUZZ_CHECK(r == 1 && formatted.isEmpty() && !boxed, ctx);
        return 0;
    }
    const bool onlySignAndPoints = !n.contains(QRegularExpression(QStringLiteral("[0-9]")));
    const QString value = onlySignAndPoints ? QStringLiteral("0") : n;
    FUZZ_CHECK(!boxed, ctx);
    if (r == 1) return 0;

    FUZZ_CHECK(value.count(QLatin1Char('.')) <= 1 && !p.isEmpty(), ctx);
    const auto have = positions(value);
    auto offer = positions(p);
    offer.first -= p.count(QLatin1Char(','));
    FUZZ_CHECK(have.first + have.second > 0 && have.first <= offer.first && have.second <= offer.second, ctx);

    // (a comma after the point counts as a decimal position but holds no digit)
    static const QRegularExpression digitPattern(QStringLiteral("^[#0,]*(\\.[#0]*)?$"));
    if (digitPattern.match(p).hasMatch()) {
        const LeadingNumber read = exactly(QString(formatted).remove(QLatin1Char(',')));
        const LeadingNumber typed = exactly(value);
        FUZZ_CHECK(read.negative == typed.negative && read.digits == typed.digits &&
                       read.exponent == typed.exponent,
                   ctx + QStringLiteral(" formatted as ") + formatted);
    }
    return 0;
}
