// mtl-line-editor: another program of the suite editing purchase lines with
// plain SQL, for the killed-writer test and scripts/bench --crash. Each
// transaction inserts, updates and deletes a few lines of Sin: an update moves
// a line to another day (often across a month), store, supplier or item, or
// changes its quantity and amount; it sleeps a little between statements, so
// that a kill falls inside transactions as well as between them.
//
//   mtl-line-editor CNT WS FIRSTMONTH MONTHS [TRANSACTIONS [moves]]
//
// The lines it writes have SinNo "PX" and the writer, Remark WS, a store
// "A01".."A03", a supplier "P01".."P04" and an item "Q01".."Q04" (few keys, so
// that two writers often meet on the same monthly total), and a date in the
// MONTHS months from FIRSTMONTH ("YYYY/MM"), the first and the last second of
// a month among them. Updates and deletes take any writer's lines of that
// kind. It prints "IN" once a transaction has written its first statement,
// "TX <n>" once it has committed and "FAIL
// <reason>" when one failed and was rolled back (a deadlock, a lock wait run
// out, the server gone): the writer then reconnects when it must and carries
// on, as a workstation would.
//
// With "moves", each transaction is one statement that moves one of those
// lines from supplier "P01" to "P02" or back, so that two editors keep moving
// lines past each other between the same two monthly totals.

#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"
#include "slips/tools/tool_output.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

using slipTools::oneLine;
using slipTools::say;

const QString kInsert = QStringLiteral(
    "INSERT INTO Sin (SInDate, SPODate, SlipDate, SinNo, DeptNo, SuppNo, SlipType, ItemNo, STKNo, InQty, "
    "InPrice, InAmt, Remark, UserID, UpdUserID) VALUES (%1, %1, %1, %2, %3, %4, 'IN', %5, %6, %7, 0, %8, %9, "
    "%9, %9)");
// One of the editors' lines from a random place on: updates and deletes meet
// each other's lines as well as their own.
const QString kOneLine =
    QStringLiteral(" WHERE RNo IN (SELECT RNo FROM Sin WHERE SinNo LIKE 'PX%' AND RNo >= %1 "
                   "ORDER BY RNo LIMIT 1)");
const QString kLastRNo = QStringLiteral("SELECT MAX(RNo) FROM Sin");

class Editor {
public:
    Editor(QString ws, QDate firstMonth, int months)
        : ws_(std::move(ws)), first_(firstMonth), months_(months) {}

    void move(sql::Connection& cn) {
        cn.execute(
            QStringLiteral("UPDATE Sin SET SuppNo = CASE SuppNo WHEN 'P01' THEN 'P02' ELSE 'P01' END") +
            kOneLine.arg(someRNo(cn)));
    }

    void transaction(sql::Connection& cn) {
        sql::Transaction tx(cn, sql::Transaction::Kind::Immediate);
        const int statements = static_cast<int>(random_->bounded(1, 5));
        for (int i = 0; i < statements; ++i) {
            const quint32 what = random_->bounded(10);
            if (what < 4)
                insert(cn);
            else if (what < 8)
                update(cn);
            else
                cn.execute(QStringLiteral("DELETE FROM Sin") + kOneLine.arg(someRNo(cn)));
            // written and not yet committed: a kill now must take it all back
            if (i == 0) say(QStringLiteral("IN"));
            QThread::msleep(random_->bounded(5, 25));
        }
        tx.commit();
    }

private:
    QString quoted(const QString& t) const { return QLatin1Char('\'') + t + QLatin1Char('\''); }
    QString code(const char* prefix, int kinds) const {
        return quoted(QStringLiteral("%1%2")
                          .arg(QLatin1String(prefix))
                          .arg(random_->bounded(1, kinds + 1), 2, 10, QLatin1Char('0')));
    }
    // A day of the months, often the first or the last second of its month.
    QString date() const {
        const QDate month = first_.addMonths(static_cast<int>(random_->bounded(months_)));
        switch (random_->bounded(4)) {
        case 0:
            return quoted(month.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00"));
        case 1:
            return quoted(month.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd")) +
                          QStringLiteral(" 23:59:59"));
        default:
            return quoted(
                month.addDays(random_->bounded(month.daysInMonth())).toString(QStringLiteral("yyyy/MM/dd")) +
                QStringLiteral(" 12:00:00"));
        }
    }
    // Four places, negative now and then (returns): the sums must stay exact.
    QString amount(int whole) const {
        const qint64 units = random_->bounded(-whole * 1000, whole * 10000);
        return QString::number(static_cast<double>(units) / 10000.0, 'f', 4);
    }
    qint64 someRNo(sql::Connection& cn) const {
        auto rs = cn.execute(kLastRNo);
        const qint64 last = rs->eof() ? 0 : rs->text(0).toLongLong();
        return last > 0 ? static_cast<qint64>(random_->bounded(static_cast<quint64>(last) + 1)) : 0;
    }
    void insert(sql::Connection& cn) {
        ++inserted_;
        cn.execute(kInsert.arg(date(), quoted(QStringLiteral("PX") + ws_), code("A", 3), code("P", 4))
                       .arg(inserted_)
                       .arg(code("Q", 4), amount(20), amount(5000), quoted(ws_)));
    }
    void update(sql::Connection& cn) {
        QStringList set;
        // one change or several at once, the month most often
        const quint32 kinds = random_->bounded(1u, 32u);
        if (kinds & 1) set << QStringLiteral("SInDate = ") + date();
        if (kinds & 2) set << QStringLiteral("DeptNo = ") + code("A", 3);
        if (kinds & 4) set << QStringLiteral("SuppNo = ") + code("P", 4);
        if (kinds & 8) set << QStringLiteral("STKNo = ") + code("Q", 4);
        if (kinds & 16)
            set << QStringLiteral("InQty = ") + amount(20) << QStringLiteral("InAmt = ") + amount(5000);
        cn.execute(QStringLiteral("UPDATE Sin SET ") + set.join(QStringLiteral(", ")) +
                   kOneLine.arg(someRNo(cn)));
    }

    QString ws_;
    QDate first_;
    int months_;
    qint64 inserted_ = 0;
    QRandomGenerator* random_ = QRandomGenerator::global();
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fputs("usage: mtl-line-editor CNT WS FIRSTMONTH MONTHS [TRANSACTIONS [moves]]\n", stderr);
        return 2;
    }
    const QDate first = QDate::fromString(a[3] + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    const int months = a[4].toInt();
    const long long transactions = a.size() > 5 ? a[5].toLongLong() : 0;
    const bool moves = a.size() > 6 && a[6] == QLatin1String("moves");
    if (!first.isValid() || months < 1) {
        std::fputs("mtl-line-editor: FIRSTMONTH is YYYY/MM and MONTHS at least 1\n", stderr);
        return 2;
    }
    Editor editor(a[2], first, months);
    std::unique_ptr<sql::Connection> cn;
    long long done = 0;
    while (transactions == 0 || done < transactions) {
        try {
            if (!cn) {
                cn = std::make_unique<sql::Connection>();
                cn->open(a[1]);
            }
            if (moves)
                editor.move(*cn);
            else
                editor.transaction(*cn);
            ++done;
            say(QStringLiteral("TX %1").arg(done));
            // a person between two changes: others get the database file too
            QThread::msleep(QRandomGenerator::global()->bounded(5, 30));
        } catch (const std::exception& e) {
            say(QStringLiteral("FAIL ") + oneLine(QString::fromUtf8(e.what())));
            // the transaction is rolled back; a connection of its own again,
            // as the server may have dropped this one
            cn.reset();
            QThread::msleep(20);
        }
    }
    return 0;
}
