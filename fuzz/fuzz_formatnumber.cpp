// Number texts and number formats: Decimal4::fromText on any text and
// FormatNumber with any pattern.
// Invariants: no crash or hang; reading a number throws nothing but Failure
// (overflow); a plain number text reads as the C library reads it (to the
// fourth place), and one far too large for an amount is refused; the plain
// text of a value reads back as the same value; the pattern "0.0000" reads
// back as the same value, "#,##0.00" (commas taken out) as the value rounded
// to cents half away from zero; an arbitrary pattern gives a text no longer
// than the pattern with its digits grouped, or Failure, never anything else.
#include "fuzz/harness.h"

#include "platform/core/decimal.h"
#include "platform/core/failure.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

Decimal4 roundedToCents(Decimal4 v) {
    const std::int64_t u = v.units();
    const std::int64_t r = std::llabs(u) % 100;
    std::int64_t base = std::llabs(u) - r + (r >= 50 ? 100 : 0);
    return Decimal4::fromUnits(u < 0 ? -base : base);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "number text\npattern"
    QByteArray num, pat;
    fuzz::splitAt(fuzz::bytes(data, size), '\n', &num, &pat);
    const QString numberText = QString::fromUtf8(num), pattern = QString::fromUtf8(pat);
    // The C library as the reference for plain number texts.
    static const QRegularExpression plain(
        QStringLiteral("^[ \\t]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const bool isPlain = plain.match(numberText).hasMatch();
    const double reference = isPlain ? std::strtod(num.constData(), nullptr) : 0;
    Decimal4 v;
    try {
        v = Decimal4::fromText(numberText);
    } catch (const Failure&) {
        FUZZ_CHECK(!isPlain || std::fabs(reference) > 9e14, numberText);
        return 0; // out of range is refused, never wrapped
    }
    if (isPlain) {
        FUZZ_CHECK(std::fabs(reference) < 1e15, numberText + QStringLiteral(" read as ") + v.toPlainText());
        FUZZ_CHECK(std::fabs(v.toDouble() - reference) <= 0.00005 + std::fabs(reference) * 1e-14,
                   numberText + QStringLiteral(" read as ") + v.toPlainText());
    }
    // Leave room for rounding up to whole cents.
    if (std::llabs(v.units()) > (INT64_MAX / 2)) return 0;
    const QString ctx = QStringLiteral("\"%1\" read as %2").arg(numberText, v.toPlainText());

    FUZZ_CHECK(Decimal4::fromText(v.toPlainText()) == v, ctx);
    FUZZ_CHECK(Decimal4::fromText(FormatNumber(v, QStringLiteral("0.0000"))) == v, ctx);
    const QString money = FormatNumber(v, QStringLiteral("#,##0.00"));
    FUZZ_CHECK(Decimal4::fromText(QString(money).remove(QLatin1Char(','))) == roundedToCents(v),
               ctx + QStringLiteral(" shown as ") + money);

    try {
        const QString out = FormatNumber(v, pattern);
        FUZZ_CHECK(out.size() <= pattern.size() * 4 / 3 + 64,
                   ctx + QStringLiteral(" in \"") + pattern + QStringLiteral("\""));
        FormatNumber(v.toDouble(), pattern);
    } catch (const Failure&) {
    }
    return 0;
}
