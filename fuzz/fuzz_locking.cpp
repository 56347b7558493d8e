// The record locks' key and holder texts (TXChkLockByKey, TXChkLock and their
// releases) on the suite's Supp table in an in-memory database: the key that
// addresses a record, the holder written into EditInfo, the holder already
// stored that the take's condition names again, and the warning that shows it.
// Invariants: no crash or hang; a key addresses exactly the record whose key
// is the text without its outer blanks (U+FFFE and U+FFFF read as U+FFFD, as
// SQLite keeps them), never another; a key matching no
// record gives "false" and the one "ErrorKey" box, and changes nothing; a free
// record is taken without a box and holds the holder's text (outer blanks
// dropped) read back exactly; a held record asks once, its box naming the
// stored holder exactly; "No" changes nothing and "Yes" takes it over; a text
// holding NUL is refused (false, the failure in a box, nothing changed);
// a release empties the one record's holder only; no other row ever changes.
#include "fuzz/harness.h"
#include "fuzz/suite_db.h"

#include "app/globals.h"
#include "db/locking.h"
#include "platform/core/dialogs.h"
#include "platform/database/database.h"

#include <QMap>

namespace {

struct Row {
    QString key;
    QVariant holder; // EditInfo, NULL kept apart from ''
    QString since;
};

// Every row of Supp by record number.
QMap<long long, Row> rows() {
    QMap<long long, Row> out;
    auto rs =
        fuzz::suiteConnection().execute(QStringLiteral("SELECT RNo, SuppNo, EditInfo, EditTime FROM Supp"));
    while (!rs->eof()) {
        out.insert(rs->text(0).toLongLong(), {rs->text(1), rs->value(2), rs->text(3)});
        rs->moveNext();
    }
    rs->close();
    return out;
}

class Answers : public dlg::Interceptor {
public:
    dlg::Answer message(const dlg::Box& box) override {
        boxes << box;
        return box.buttons == dlg::Buttons::YesNo ? (yes ? dlg::Answer::Yes : dlg::Answer::No)
                                                  : dlg::Answer::Ok;
    }
    std::optional<QString> input(const dlg::Box& box) override {
        fuzz::fail("no input box is shown", box.text);
    }
    QList<dlg::Box> boxes;
    bool yes = false;
};

Answers g_answers;

bool sameRows(const QMap<long long, Row>& a, const QMap<long long, Row>& b, long long except) {
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        if (it.key() == except) continue;
        const Row other = b.value(it.key());
        if (!b.contains(it.key()) || other.key != it.value().key || other.holder != it.value().holder ||
            other.since != it.value().since)
            return false;
    }
    return a.size() == b.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    fuzz::openSuiteDatabase();
    dlg::setInterceptor(&g_answers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lines: the key asked for, the holder taking the lock, the holder stored
    // on the record, the record's own key, then Y (answer Yes) and R (by
    // record number, the holder being the workstation).
    const QStringList f = fuzz::text(data, size).split(QLatin1Char('\n'));
    const QString key = f.value(0), holder = f.value(1), stored = f.value(2);
    const QString recordKey = f.size() > 3 ? f.value(3) : key;
    const QString flags = f.value(4);
    g_answers.yes = flags.contains(QLatin1Char('Y'));
    const bool byRNo = flags.contains(QLatin1Char('R'));
    if (recordKey.size() > 200 || holder.size() > 200 || stored.size() > 200) return 0;
    // the connection sends no NUL, bound or not, so no stored text holds one
    if (recordKey.contains(QChar(0)) || stored.contains(QChar(0))) return 0;

    fuzz::execBound(QStringLiteral("DELETE FROM Supp"));
    fuzz::execBound(QStringLiteral("INSERT INTO Supp (SuppNo, SuppName, EditInfo, EditTime) VALUES "
                                   "('S01', 'A', NULL, NULL), ('S02', 'B', 'PC07', '2024/01/02 03:04:05')"));
    const bool extra = recordKey != QLatin1String("S01") && recordKey != QLatin1String("S02");
    if (extra)
        fuzz::execBound(
            QStringLiteral("INSERT INTO Supp (SuppNo, SuppName, EditInfo, EditTime) VALUES (?, 'C', ?, "
                           "'2024/05/06 07:08:09')"),
            {recordKey, stored.isEmpty() ? QVariant() : QVariant(stored)});
    const QMap<long long, Row> before = rows();

    // the record the key addresses, by an independent reading
    long long target = -1;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (it.value().key == fuzz::asKept(key)) target = it.key();
    if (byRNo) target = extra ? before.lastKey() : before.firstKey();

    gvUserID = holder;
    gvWorkStation = holder;
    g_answers.boxes.clear();
    const bool took =
        byRNo ? TXChkLock(QStringLiteral("Supp"), target) : TXChkLockByKey(QStringLiteral("Supp"), key);
    const QMap<long long, Row> after = rows();
    const QString ctx = QStringLiteral("key \"%1\" holder \"%2\" stored \"%3\"").arg(key, holder, stored);

    FUZZ_CHECK(sameRows(before, after, target), ctx + QStringLiteral(": another row changed"));
    const bool nul = (!byRNo && key.contains(QChar(0))) || holder.contains(QChar(0));
    if (target < 0 || nul) {
        FUZZ_CHECK(!took, ctx);
        FUZZ_CHECK(sameRows(before, after, -1), ctx + QStringLiteral(": a refused take changed a row"));
        if (!nul) {
            FUZZ_CHECK(g_answers.boxes.size() == 1 && g_answers.boxes[0].text == QLatin1String("ErrorKey"),
                       ctx);
        } else {
            FUZZ_CHECK(!g_answers.boxes.isEmpty(), ctx + QStringLiteral(": a refusal without a box"));
        }
    } else {
        const Row was = before.value(target);
        const QString held = was.holder.isNull() ? QString() : was.holder.toString();
        const bool free = held.isEmpty();
        if (free) {
            FUZZ_CHECK(took && g_answers.boxes.isEmpty(),
                       ctx + QStringLiteral(": a free record was not taken"));
        } else {
            FUZZ_CHECK(!g_answers.boxes.isEmpty(),
                       ctx + QStringLiteral(": a held record taken without asking"));
            const QString shown = g_answers.boxes[0].text;
            const QString expected =
                byRNo ? QStringLiteral("本筆記錄已被工作站(") + held + QStringLiteral(")鎖定編輯")
                      : QStringLiteral("\r\nUSERID") + held + QStringLiteral("\r\nEDITTIME");
            FUZZ_CHECK(shown.contains(expected), ctx + QStringLiteral(": the box shows ") + shown);
            if (!g_answers.yes) {
                FUZZ_CHECK(!took && sameRows(before, after, -1),
                           ctx + QStringLiteral(": taken though refused"));
            } else {
                QStringList shownAll;
                for (const dlg::Box& b : g_answers.boxes)
                    shownAll << b.text;
                FUZZ_CHECK(took && g_answers.boxes.size() == 1,
                           ctx + QStringLiteral(": a held record not taken over; boxes: ") +
                               shownAll.join(" / "));
            }
        }
        if (took) {
            const QString now = after.value(target).holder.toString();
            FUZZ_CHECK(now == fuzz::asKept(holder), ctx + QStringLiteral(": holder stored as ") + now);
            FUZZ_CHECK(!after.value(target).since.isEmpty(), ctx + QStringLiteral(": no time"));
        }
    }

    // release: the one record's holder is empty again, nothing else changes
    g_answers.boxes.clear();
    const bool released =
        byRNo ? TXUnLock(QStringLiteral("Supp"), target) : TXUnLockByKEY(QStringLiteral("Supp"), key);
    const QMap<long long, Row> freed = rows();
    FUZZ_CHECK(sameRows(after, freed, target), ctx + QStringLiteral(": a release changed another row"));
    if (!byRNo && key.contains(QChar(0))) {
        FUZZ_CHECK(!released && !g_answers.boxes.isEmpty() && sameRows(after, freed, -1), ctx);
    } else {
        FUZZ_CHECK(released && g_answers.boxes.isEmpty(), ctx + QStringLiteral(": a release failed"));
        if (target >= 0)
            FUZZ_CHECK(freed.value(target).holder.toString().isEmpty(), ctx + QStringLiteral(": still held"));
    }
    return 0;
}
