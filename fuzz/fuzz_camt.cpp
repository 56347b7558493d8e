// CAMT: an amount in the formal numerals of cheques.
// Invariants: no crash or hang; an amount from 0 below a million million
// gives, without a box, a text made only of the numerals 零..玖 and the units
// 拾佰仟萬億, ending in "元整"; read back by the reader below it is the
// amount's whole units (fractions dropped); the usual form never writes two
// 零 in a row nor 零 before 萬, 億 or the end, and no 萬 right after 億; the
// full form is numeral and unit in turn, one numeral per digit. A negative
// amount or a larger one gives "" and one box. The text form gives what its
// exact whole part gives (its digits before the point, the exponent applied,
// never a rounded number), or "" and one box when that is negative or has 13
// digits or more.
#include "fuzz/harness.h"

#include "business/camt.h"
#include "platform/core/decimal.h"

#include <cstring>

namespace {

const QString kNumerals = QStringLiteral("零壹貳參肆伍陸柒捌玖");
const QString kEnd = QStringLiteral("元整");

// The amount a formal-numeral text names: digits with the units after them,
// 萬 closing the ten-thousands group and 億 the hundred-millions.
std::int64_t readBack(const QString& text) {
    std::int64_t total = 0, group = 0, digit = 0;
    for (const QChar c : QStringView(text).chopped(kEnd.size())) {
        if (const qsizetype d = kNumerals.indexOf(c); d >= 0) {
            digit = d;
        } else if (c == u'拾' || c == u'佰' || c == u'仟') {
            group += digit * (c == u'拾' ? 10 : c == u'佰' ? 100 : 1000);
            digit = 0;
        } else if (c == u'萬') {
            total += (group + digit) * 10000;
            group = digit = 0;
        } else if (c == u'億') {
            total = (total + group + digit) * 100000000;
            group = digit = 0;
        }
    }
    return total + group + digit;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    fuzz::allowBoxes(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: the form flag (its value, any non-zero is the full form) and
    // whether the rest is a number's units (8 bytes) or a text.
    const int full = static_cast<signed char>(data[0]) >> 1;
    if (data[0] & 1) {
        std::int64_t units = 0;
        std::memcpy(&units, data + 1, std::min<size_t>(size - 1, sizeof units));
        // mostly amounts in range, sometimes any
        if (size - 1 <= sizeof units) units = (units & INT64_MAX) % (Decimal4::kScale * 1000000000000LL);
        const Decimal4 amount = Decimal4::fromUnits(units);
        const QString ctx = amount.toPlainText() + QStringLiteral(" full=") + QString::number(full);
        const int boxes = fuzz::boxesShown();
        const QString text = CAMT(amount, full);
        const bool boxed = fuzz::boxesShown() != boxes;
        const std::int64_t whole = units / Decimal4::kScale;
        if (units < 0 || whole >= 1000000000000LL) {
            FUZZ_CHECK(text.isEmpty() && fuzz::boxesShown() == boxes + 1, ctx + text);
            return 0;
        }
        FUZZ_CHECK(!boxed && text.endsWith(kEnd), ctx + text);
        const QString body = text.chopped(kEnd.size());
        for (const QChar c : body)
            FUZZ_CHECK(kNumerals.contains(c) || QStringLiteral("拾佰仟萬億").contains(c), ctx + text);
        FUZZ_CHECK(readBack(text) == whole, ctx + text);
        const QString digits = QString::number(whole);
        if (full) {
            FUZZ_CHECK(body.size() == digits.size() * 2 - 1, ctx + text);
            for (qsizetype i = 0; i < body.size(); i += 2)
                FUZZ_CHECK(body[i] == kNumerals[digits[i / 2].unicode() - u'0'], ctx + text);
        } else {
            for (const char* bad : {"零零", "零萬", "零億", "億萬"})
                FUZZ_CHECK(!body.contains(QString::fromUtf8(bad)), ctx + text);
            FUZZ_CHECK(!body.endsWith(u'零') && !body.startsWith(u'零'), ctx + text);
        }
        return 0;
    }
    const QString typed = fuzz::text(data + 1, size - 1);
    // the whole part of the exact value, worked out here digit by digit
    const LeadingNumber n = leadingNumber(typed);
    bool fits = !(n.negative && !n.isZero());
    std::int64_t whole = 0;
    const qint64 wholeDigits = n.digits.size() + n.exponent;
    if (fits && !n.isZero() && wholeDigits > 0) {
        fits = wholeDigits <= 12;
        for (qint64 i = 0; fits && i < wholeDigits; ++i)
            whole = whole * 10 + (i < n.digits.size() ? n.digits[i].unicode() - u'0' : 0);
    }
    const int boxes = fuzz::boxesShown();
    const QString text = CAMT(typed, full);
    if (!fits) {
        FUZZ_CHECK(text.isEmpty() && fuzz::boxesShown() == boxes + 1, typed);
        return 0;
    }
    FUZZ_CHECK(fuzz::boxesShown() == boxes, typed + text);
    FUZZ_CHECK(CAMT(Decimal4::fromUnits(whole * Decimal4::kScale), full) == text, typed + text);
    FUZZ_CHECK(fuzz::boxesShown() == boxes, typed + text);
    return 0;
}
