/*
 * Keeps each user's last query criteria in the settings store, in a section named from gvUserID,
 * and reads them back. saveLastCriteria writes all six keys in one call. readLastCriteria reads
 * them, turns the dates through storedCriteriaDate and adds the this-month note to any problem it
 * reports.
 */
#include "purchase_summary/last_criteria.h"

#include "app/globals.h"
#include "dates/dates.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace {

// One section per user, so two users of the same program keep separate criteria.
QString criteriaSection() {
    return QStringLiteral("LastQuery_") + gvUserID;
}
const QString kKeyDateB = QStringLiteral("DateB");
const QString kKeyDateE = QStringLiteral("DateE");
const QString kKeyGLCOM1 = QStringLiteral("GLCOM1");
const QString kKeyGLCOM2 = QStringLiteral("GLCOM2");
const QString kKeySuppNo1 = QStringLiteral("SuppNo1");
const QString kKeySuppNo2 = QStringLiteral("SuppNo2");
const QString kCriteriaThisMonth = QStringLiteral("；查詢期間改用本月");

} // namespace

// Example: "113/05/07" gives year 113 + 1911 = 2024, so 2024-05-07; "2024/5/7" passes too, since
// month and day may have one digit.
std::optional<QDate> storedCriteriaDate(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        // The year part may have up to four digits and month and day up to two; only ASCII digits
        // count, so a sign or an inner space refuses the text (outer spaces went at the trim).
        const qsizetype most = i == 0 ? 4 : 2;
        if (part.isEmpty() || part.size() > most ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        numbers[i] = part.toInt();
    }
    // A one-digit year is refused, so "9/05/07" gives nothing.
    if (parts[0].size() == 1) return std::nullopt;
    const int year = parts[0].size() == 4 ? numbers[0] : numbers[0] + 1911;
    const QDate date(year, numbers[1], numbers[2]);
    // QDate refuses impossible days such as 2024/02/30.
    if (!date.isValid()) return std::nullopt;
    return date;
}

void saveLastCriteria(const PurchaseCriteria& c) {
    // all in one write: a store that takes only some would bring back a mixture
    store::saveSettings(program::id(), criteriaSection(),
                        {{kKeyDateB, DBDateSave(c.dateB)},
                         {kKeyDateE, DBDateSave(c.dateE)},
                         {kKeyGLCOM1, c.glcom1},
                         {kKeyGLCOM2, c.glcom2},
                         {kKeySuppNo1, c.suppNo1},
                         {kKeySuppNo2, c.suppNo2}});
}

LastCriteria readLastCriteria() {
    LastCriteria last;
    QString problem;
    const QMap<QString, QString> stored = store::readSettings(program::id(), criteriaSection(), &problem);
    // A store that cannot be read leaves found false and every field empty.
    if (!problem.isEmpty()) {
        last.problem = problem + kCriteriaThisMonth;
        return last;
    }
    if (stored.isEmpty()) return last; // never ran a query
    last.found = true;
    last.dateB = storedCriteriaDate(stored.value(kKeyDateB));
    last.dateE = storedCriteriaDate(stored.value(kKeyDateE));
    if (!last.dateB || !last.dateE) {
        // one without the other would make a period nobody asked for
        last.dateB.reset();
        last.dateE.reset();
        last.problem = QStringLiteral("上次的查詢期間 (") + stored.value(kKeyDateB) + QStringLiteral(" 至 ") +
                       stored.value(kKeyDateE) + QStringLiteral(") 不是正確的日期") + kCriteriaThisMonth;
    }
    // The codes come back even when the dates were refused above.
    last.glcom1 = stored.value(kKeyGLCOM1);
    last.glcom2 = stored.value(kKeyGLCOM2);
    last.suppNo1 = stored.value(kKeySuppNo1);
    last.suppNo2 = stored.value(kKeySuppNo2);
    return last;
}
