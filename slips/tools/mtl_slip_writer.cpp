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

#include "app/globals.h"
#include "db/connect.h"
#include "db/numbering.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"
#include "slips/sin.h"

#include <QCoreApplication>
#include <QDate>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString oneLine(QString t) {
    return t.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char('|'));
}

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fputs("usage: mtl-slip-writer CNT WS ERRFILE DATE LINES [SLIPS [PAUSE]]\n", stderr);
        return 2;
    }
    AnswerOk answers;
    dlg::setInterceptor(&answers);
    const QString connectionString = a[1];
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
