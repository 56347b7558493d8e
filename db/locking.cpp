/*
 * Keeps advisory edit locks in each record's EditInfo and EditTime columns, addressed by RNo or by
 * a key column. checkAndTake reads the lock and asks the user before taking over a held one. It
 * then takes the lock with an UPDATE that matches only while EditInfo still holds what was read,
 * reading again for up to kMaxRounds when another workstation moved it. release clears EditInfo
 * without checking the holder. Both report any exception through WriteErr under the caller's label
 * and return false.
 */
#include "db/locking.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/catalogue.h"
#include "db/literals.h"
#include "db/records.h"
#include "db/table_keys.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <functional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxRounds = 100;

// One lock request. label names the routine in the error log. holder is the text written into
// EditInfo: the workstation for RNo locks, the user ID for key locks. byKey chooses the messages
// shown.
struct LockWay {
    QString label;
    QString table;
    QString where; // " WHERE …" addressing the one record
    QString holder;
    bool byKey;
};

// The key variants compare the key text with the table's unique key column
// only, so check, take and release address one record at most.
QString keyCondition(const QString& table, const QString& key) {
    // An empty column throws here, so the key variants never build a WHERE clause that names no
    // column.
    const QString column = lockKeyColumn(table);
    if (column.isEmpty())
        throw Failure(FailNo::Generic, QStringLiteral("資料表 %1 沒有可用於鎖定的鍵欄位").arg(table));
    // The key literal stands on the left, trimmed by QuotStr: key " A'1 " on Supp gives " WHERE
    // 'A''1' = SuppNo".
    return QStringLiteral(" WHERE ") + QuotStr(key) + QStringLiteral(" = ") + column;
}

QString warningByRNo(const QString& holder, const QString& time) {
    return QStringLiteral("<TXChkLOCK>") + kCrLf + QStringLiteral("本筆記錄已被工作站(") + holder +
           QStringLiteral(")鎖定編輯") + kCrLf + QStringLiteral("    鎖定時間:") + time + kCrLf +
           QStringLiteral("    是否要繼續執行作業?");
}

QString warningByKey(const QString& holder, const QString& time) {
    return QStringLiteral("<TXChkLOCKByKey>") + kCrLf + QStringLiteral("USERID") + holder + kCrLf +
           QStringLiteral("EDITTIME") + time + kCrLf + QStringLiteral("ConfirmEXEC?");
}

bool checkAndTake(const LockWay& way) {
    try {
        sql::Connection& cn = sharedConnection();
        // all rounds together wait no longer than one lock wait (the user's
        // answers do not count)
        const sql::LockWaitBound bound(cn);
        // The single LockWaitBound covers every round, so retries share one lock-wait budget.
        for (int round = 1;; ++round) {
            // Only other workstations moving the lock make us read again; a
            // lock that never settles is reported rather than chased forever.
            if (round > kMaxRounds)
                throw Failure(FailNo::Generic, QStringLiteral("鎖定欄位持續被其他工作站變更, 請稍後再試"));
            gvSQL = QStringLiteral("SELECT EditInfo, EditTime ") + QStringLiteral(" FROM ") + way.table +
                    way.where;
            auto rs = cn.execute(gvSQL);
            // No row means the RNo or key names no record. The user sees the error, and no lock is
            // taken.
            if (rs->eof()) {
                rs->close();
                gvPrompt = way.byKey ? QStringLiteral("ErrorKey") : LocalMsg(QStringLiteral("ErrorRNo"));
                dlg::MsgBox(gvPrompt, dlg::Icon::None, dlg::Buttons::Ok);
                return false;
            }
            const QString holder = rs->text(QStringLiteral("EditInfo"));
            const QString since = rs->text(QStringLiteral("EditTime"));
            rs->close();

            QString stillAsSeen;
            if (holder.isEmpty()) {
                // A free lock is taken only while it is still free, whether NULL or empty.
                stillAsSeen = QStringLiteral(" AND (EditInfo IS NULL OR EditInfo = '')");
            } else {
                dlg::Answer answer;
                if (way.byKey) {
                    gvPrompt = warningByKey(holder, since);
                    answer = dlg::MsgBox(gvPrompt, dlg::Icon::Question, dlg::Buttons::YesNo);
                } else {
                    gvPrompt = warningByRNo(holder, since);
                    answer = dlg::MsgBox(gvPrompt, dlg::Icon::Warning, dlg::Buttons::YesNo,
                                         QStringLiteral("資料使用中"));
                }
                // Any answer but Yes returns false and leaves the lock untouched.
                if (answer != dlg::Answer::Yes) return false;
                // quotExact keeps the holder's blanks, so the update matches only the exact text
                // that was read. QuotStr would trim it.
                stillAsSeen = QStringLiteral(" AND EditInfo = ") + quotExact(holder);
            }

            gvSQL = QStringLiteral("UPDATE ") + way.table + QStringLiteral(" SET ") +
                    QStringLiteral(" EditInfo = ") + QuotStr(way.holder) + QStringLiteral(", ") +
                    QStringLiteral(" EditTime = ") + gvNowFunc + way.where + stillAsSeen;
            long affected = 0;
            cn.execute(gvSQL, &affected);
            // Zero rows affected means EditInfo changed since the read, so the loop reads it
            // again.
            if (affected >= 1) return true;
            // Another workstation changed the lock between our read and our
            // take: read it again and let the user judge the new holder.
        }
    } catch (...) {
        WriteErr(way.label);
        return false;
    }
}

// where is a callable, so that a keyCondition throw for a table without a key column happens
// inside this try and is logged.
bool release(const QString& label, const QString& table, const std::function<QString()>& where) {
    try {
        gvSQL = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                QStringLiteral(" EditInfo = '', ") + QStringLiteral(" EditTime = ") + gvNowFunc + where();
        sql::Connection& cn = sharedConnection();
        const sql::LockWaitBound bound(cn);
        cn.execute(gvSQL);
        return true;
    } catch (...) {
        WriteErr(label);
        return false;
    }
}

QString rnoCondition(long long rno) {
    return QStringLiteral(" WHERE RNo = ") + QString::number(rno);
}

} // namespace

QString lockKeyColumn(const QString& table) {
    static const QList<std::pair<QString, QString>> keys{
        {QStringLiteral("Supp"), QStringLiteral("SuppNo")},
        {QStringLiteral("STK"), QStringLiteral("STKNo")},
        {QStringLiteral("Corp"), QStringLiteral("CompNo")},
        {QStringLiteral("Acct"), QStringLiteral("AcctNo")},
        {QStringLiteral("CUST"), QStringLiteral("CUSTNO")},
        {QStringLiteral("PSTAFF"), QStringLiteral("PerNo")},
        {QStringLiteral("Bank"), QStringLiteral("BankNo")},
        {QStringLiteral("PItem"), QStringLiteral("WageNo")},
    };
    QString known;
    for (const auto& [name, column] : keys)
        if (name.compare(table.trimmed(), Qt::CaseInsensitive) == 0) known = column;
    QString declared;
    try {
        // Only a Failure from the catalogue query is swallowed, and only when a known column
        // exists. Otherwise it propagates to the caller.
        declared = declaredKeyColumn(sharedConnection(), table);
    } catch (const Failure&) {
        // a server that cannot answer the catalogue query: the suite's own tables still work
        if (known.isEmpty()) throw;
    }
    // the suite's spelling where the server folded the name to lower case
    if (declared.isEmpty() || declared.compare(known, Qt::CaseInsensitive) == 0) return known;
    return declared;
}

bool TXChkLock(const QString& table, long long rno) {
    return checkAndTake({QStringLiteral("TXChkLock"), table, rnoCondition(rno), gvWorkStation, false});
}

bool TXUnLock(const QString& table, long long rno) {
    return release(QStringLiteral("TXUnLock"), table, [rno] { return rnoCondition(rno); });
}

bool TXChkLockByKey(const QString& table, const QString& key) {
    QString where;
    try {
        where = keyCondition(table, key);
    } catch (...) {
        WriteErr(QStringLiteral("TXChkLockByKey"));
        return false;
    }
    return checkAndTake({QStringLiteral("TXChkLockByKey"), table, where, gvUserID, true});
}

bool TXUnLockByKEY(const QString& table, const QString& key) {
    // The lambda captures by reference; release calls it before returning, while table and key are
    // still alive.
    return release(QStringLiteral("TXUnLockByKEY"), table, [&] { return keyCondition(table, key); });
}
