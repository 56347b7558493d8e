// mtl-slip-writer: one workstation entering purchase slips without pause, for
// the load benchmark and the killed-writer test. Each slip takes its document
// number (getXXNo) and writes its lines (ADD_SIN) inside one transaction, so a
// writer stopped at any point leaves the whole slip or nothing, and a number
// given out to a slip that never committed goes back with it.
//
//   mtl-slip-writer CNT WS ERRFILE DATE LINES [SLIPS [PAUSE]]
//
// Every line of a slip has SInDate DATE, SinNo the slip's number (counter
// "SIN", group "LD"), ItemNo its line number 1..LINES, and Remark the writer
// WS. It writes SLIPS slips (0: until stopped), PAUSE milliseconds apart (0
// by default: one slip after the other, as fast as the database takes them;
// on SQLite a writer that never pauses takes the file again before those
// waiting for it wake up), and prints "SLIP <number>
// <SinNo>" once a slip has committed. A failure (the server gone, a busy
// file) prints "FAIL <reason>"; the writer drops its connection, opens a new
// one and carries on.
//
//   mtl-slip-writer --check CNT LINES [OUTPUT...]
//
// Checks what writers of LINES lines a slip left (scripts/bench --load, after
// its writers have stopped): every slip numbered in group "LD" whole (lines 1
// to LINES, one writer), the numbers unique and without a gap from 1 (a number
// taken by a slip that never committed goes back with it), the counter at the
// next number, and every slip an OUTPUT file of a writer reported committed
// there, reported once. Prints the counts and each fault; exits 0 when all
// holds, 1 when not, 4 on a database failure.

#include "app/globals.h"
#include "db/connect.h"
#include "db/numbering.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"
#include "slips/sin.h"
#include "slips/tools/tool_output.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <map>
#include <set>

namespace {

using slipTools::oneLine;
using slipTools::say;

// Boxes have nobody to answer them: each is printed and taken as OK.
class AnswerOk : public dlg::Interceptor {
public:
    dlg::Answer message(const dlg::Box& box) override {
        say(QStringLiteral("BOX ") + oneLine(box.text));
        return dlg::Answer::Ok;
    }
    std::optional<QString> input(const dlg::Box&) override { return std::nullopt; }
};

bool connectWriter(const QString& connectionString) {
    if (!ConnectADO(connectionString, gCnn)) return false;
    SetDBType();
    // A slip the writer has seen committed must survive the server stopping
    // at once, whatever the server's own default.
    if (gCnn->dialect().reachesPostgres()) gCnn->execute(QStringLiteral("SET synchronous_commit TO on"));
    return true;
}

// Number and lines of one slip in one transaction; the number once committed.
long long writeSlip(const QString& ws, const QDate& day, int lines, QString& slipNo) {
    sql::Transaction tx(*gCnn, sql::Transaction::Kind::Immediate);
    long long number = 0;
    if (!getXXNo(QStringLiteral("SIN"), QStringLiteral("LD"), number, slipNo))
        throw Failure(FailNo::Generic, gvPrompt);
    for (int i = 1; i <= lines; ++i) {
        SINRec r;
        r.SPODate = day;
        r.SInDate = day;
        r.SlipDate = day;
        r.SinNo = slipNo;
        r.DeptNo = QStringLiteral("D01");
        r.SuppNo = QStringLiteral("S%1").arg(number % 50, 4, 10, QLatin1Char('0'));
        r.SlipType = QStringLiteral("IN");
        r.ItemNo = i;
        r.STKNo = QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
        r.InQty = i;
        r.InPrice = 10;
        r.InAmt = 10 * i;
        r.Remark = ws;
        r.UserID = ws;
        r.UpdUserID = ws;
        if (!ADD_SIN(r, gCnn)) throw Failure(FailNo::Generic, QStringLiteral("ADD_SIN"));
    }
    tx.commit();
    return number;
}

// The writers' slips: their numbers are in group "LD", which no other
// program's slips of the bench start with.
const QString kSlipsOfWriters = QStringLiteral(
    "SELECT SinNo, COUNT(*) AS N, COUNT(DISTINCT ItemNo) AS Items, MIN(ItemNo) AS First, MAX(ItemNo) AS "
    "Last, "
    "COUNT(DISTINCT Remark) AS Writers FROM Sin WHERE SinNo >= 'LD' AND SinNo < 'LE' GROUP BY SinNo");
const QString kCounter = QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'SIN' AND NoBy = 'LD'");

using slipTools::slipNumber;

int check(const QString& connectionString, int lines, const QStringList& outputs) {
    QStringList faults;
    std::set<long long> numbers;
    long long counter = 0;
    try {
        sql::Connection cn;
        cn.open(connectionString);
        for (auto rs = cn.execute(kSlipsOfWriters); !rs->eof(); rs->moveNext()) {
            const QString sinNo = rs->text(QStringLiteral("SinNo"));
            if (rs->text(QStringLiteral("N")).toInt() != lines ||
                rs->text(QStringLiteral("Items")).toInt() != lines ||
                rs->text(QStringLiteral("First")).toInt() != 1 ||
                rs->text(QStringLiteral("Last")).toInt() != lines ||
                rs->text(QStringLiteral("Writers")).toInt() != 1)
                faults << QStringLiteral(
                              "slip %1: %2 lines (items %3 to %4) of %5 writers, not %6 lines of one")
                              .arg(sinNo, rs->text(QStringLiteral("N")), rs->text(QStringLiteral("First")),
                                   rs->text(QStringLiteral("Last")), rs->text(QStringLiteral("Writers")))
                              .arg(lines);
            const long long n = slipNumber(sinNo);
            if (n <= 0)
                faults << QStringLiteral("slip %1: not a number of the counter").arg(sinNo);
            else if (!numbers.insert(n).second)
                faults << QStringLiteral("number %1 given to two slips").arg(n);
        }
        auto rs = cn.execute(kCounter);
        counter = rs->eof() ? 0 : rs->text(0).toLongLong();
        cn.close();
    } catch (const Failure& f) {
        std::fprintf(stderr, "mtl-slip-writer: %s\n", qUtf8Printable(f.description()));
        return 4;
    }
    const long long first = numbers.empty() ? 0 : *numbers.begin();
    const long long last = numbers.empty() ? 0 : *numbers.rbegin();
    if (!numbers.empty() && (first != 1 || last != static_cast<long long>(numbers.size())))
        faults << QStringLiteral("numbers %1 to %2 for %3 slips: a gap")
                      .arg(first)
                      .arg(last)
                      .arg(numbers.size());
    if (counter != last + 1) faults << QStringLiteral("counter at %1 after number %2").arg(counter).arg(last);
    std::map<long long, int> reported;
    for (const QString& output : outputs) {
        QFile f(output);
        if (!f.open(QIODevice::ReadOnly)) {
            faults << QStringLiteral("cannot read %1").arg(output);
            continue;
        }
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SLIP ")) ++reported[line.split(' ').value(1).toLongLong()];
    }
    for (const auto& [n, times] : reported) {
        if (times > 1) faults << QStringLiteral("number %1 reported committed %2 times").arg(n).arg(times);
        if (!numbers.count(n)) faults << QStringLiteral("slip %1 reported committed is not there").arg(n);
    }
    for (const QString& fault : faults)
        say(QStringLiteral("FAULT ") + fault);
    say(QStringLiteral("slips=%1 numbers=%2..%3 counter=%4 reported=%5 faults=%6")
            .arg(numbers.size())
            .arg(first)
            .arg(last)
            .arg(counter)
            .arg(reported.size())
            .arg(faults.size()));
    return faults.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("--check")) return check(a[2], a[3].toInt(), a.mid(4));
    if (a.size() < 6) {
        std::fputs("usage: mtl-slip-writer CNT WS ERRFILE DATE LINES [SLIPS [PAUSE]]\n"
                   "       mtl-slip-writer --check CNT LINES [OUTPUT...]\n",
                   stderr);
        return 2;
    }
    AnswerOk answers;
    dlg::setInterceptor(&answers);
    const QString& connectionString = a[1];
    gvWorkStation = a[2];
    gvUserID = a[2];
    gvErrFile = a[3];
    const QDate day = QDate::fromString(a[4], QStringLiteral("yyyy/MM/dd"));
    const int lines = a[5].toInt();
    const long long slips = a.size() > 6 ? a[6].toLongLong() : 0;
    const int pauseMs = a.size() > 7 ? a[7].toInt() : 0;
    if (!day.isValid() || lines < 1) {
        std::fputs("mtl-slip-writer: DATE is YYYY/MM/DD and LINES at least 1\n", stderr);
        return 2;
    }

    long long written = 0;
    while (slips == 0 || written < slips) {
        try {
            if ((!gCnn || !gCnn->isOpen()) && !connectWriter(connectionString))
                throw Failure(FailNo::Generic, QStringLiteral("no connection"));
            QString slipNo;
            const long long number = writeSlip(a[2], day, lines, slipNo);
            ++written;
            say(QStringLiteral("SLIP %1 %2").arg(number).arg(slipNo));
            if (pauseMs > 0) QThread::msleep(pauseMs);
        } catch (const std::exception& e) {
            say(QStringLiteral("FAIL ") + oneLine(QString::fromUtf8(e.what())));
            if (gCnn) gCnn->close();
            gCnn.reset();
            QThread::msleep(100);
        }
    }
    dlg::setInterceptor(nullptr);
    resetGlobals();
    return 0;
}
