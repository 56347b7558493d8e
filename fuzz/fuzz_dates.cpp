// The date routines on typed text, in every display style.
// Invariants: no crash, hang or box; DBDateSave and ROCDateSave give "" or a
// valid date (ROCDateSave's year within what two Minguo digits can name);
// dateAddSep gives "", the text unchanged, or the text with two separators
// added; DBDateDisp of a valid storage text is never "", and in the
// "CC/MM/DD" style storage -> display -> storage comes back to the same date
// for the years two Minguo digits cover (1912-2010).
#include "fuzz/harness.h"

#include "app/globals.h"
#include "dates/dates.h"

#include <QDate>

namespace {

const QStringList kStyles = {QStringLiteral("YYYY/MM/DD"), QStringLiteral("YY/MM/DD"),
                             QStringLiteral("CC/MM/DD"),   QStringLiteral("CCMMDD"),
                             QStringLiteral("YYMMDD"),     QStringLiteral("YYYY/MM"),
                             QStringLiteral("DD.MM.YYYY")};
const QStringList kSeps = {QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("."), QString()};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte picks style and separator; the rest is the typed text.
    gvCalendar = kStyles[data[0] % kStyles.size()];
    gvDateSep = kSeps[(data[0] / kStyles.size()) % kSeps.size()];
    if (gvDateSep.isEmpty()) gvDateSep = QStringLiteral("/");
    const QString typed = fuzz::text(data + 1, size - 1);
    const QString ctx =
        gvCalendar + QLatin1Char(' ') + gvDateSep + QStringLiteral(" \"") + typed + QLatin1Char('"');

    const QString withSep = dateAddSep(typed);
    FUZZ_CHECK(withSep.isEmpty() || withSep == typed || withSep.size() == typed.size() + 2 * gvDateSep.size(),
               ctx + QStringLiteral(" -> ") + withSep);

    for (const QString& in : {typed, withSep}) {
        const QString saved = DBDateSave(in);
        QDate d;
        FUZZ_CHECK(saved.isEmpty() || isValidDate(saved, &d), ctx + QStringLiteral(" saved as ") + saved);
        if (saved.isEmpty()) continue;
        FUZZ_CHECK(d.isValid(), ctx);
        for (const QString& style : kStyles)
            FUZZ_CHECK(!DBDateDisp(saved, style).isEmpty(), ctx + QStringLiteral(" shown empty in ") + style);
        CWeekDay(saved);
        if (gvCalendar == QLatin1String("CC/MM/DD") && d.year() >= 1912 && d.year() <= 2010) {
            const QString again = DBDateSave(DBDateDisp(saved));
            FUZZ_CHECK(again == saved,
                       ctx + QStringLiteral(" saved ") + saved + QStringLiteral(" again ") + again);
        }
    }

    const QString roc = ROCDateSave(typed);
    QDate r;
    FUZZ_CHECK(roc.isEmpty() || isValidDate(roc, &r), ctx + QStringLiteral(" ROC ") + roc);
    if (!roc.isEmpty() && typed.size() == 8)
        FUZZ_CHECK(r.year() >= 1911 - 9 && r.year() <= 1911 + 99, ctx + QStringLiteral(" ROC ") + roc);

    // Displaying whatever was typed as a value is safe too.
    DBDateDisp(typed);
    DBDateDisp(typed, gvCalendar);
    return 0;
}
