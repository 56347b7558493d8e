// mtl-race: one workstation of a concurrency test. The tests start several of
// these at once, each with a connection of its own, so that locking and
// numbering are raced by real processes as workstations would race them.
//
//   mtl-race number  CNT START_MS WS ERRFILE CODE GROUP COUNT
//   mtl-race lock    CNT START_MS WS ERRFILE TABLE RNO
//   mtl-race lockkey CNT START_MS WS ERRFILE TABLE KEY
//   mtl-race hold    CNT START_MS WS ERRFILE SECONDS   (holds a write transaction)
//   mtl-race holdno  CNT START_MS WS ERRFILE CODE GROUP SECONDS   (holds the counter row)
//   mtl-race nomdb   CNT START_MS WS ERRFILE CODE GROUP LOCKWAIT  (one getNoMDB, timed)
//
// START_MS is the wall-clock time (ms since the epoch) at which all start.
// LOCKWAIT is the connection's lock wait in seconds.
// Output: one line per number ("NO <n> <formatted>"), "RESULT true|false",
// "BOX <text>" for each box shown (answered No), "HELD" once holding, "TOOK
// <ms>" for a timed call, "FAIL <why>" when a number or a hold was not had.

#include "app/globals.h"
#include "db/connect.h"
#include "db/literals.h"
#include "db/locking.h"
#include "db/numbering.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class AnswerNo : public dlg::Interceptor {
public:
    dlg::Answer message(const dlg::Box& box) override {
        QString t = box.text;
        say(QStringLiteral("BOX ") +
            t.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char('|')));
        return box.buttons == dlg::Buttons::Ok ? dlg::Answer::Ok : dlg::Answer::No;
    }
    std::optional<QString> input(const dlg::Box&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fputs("usage: mtl-race number|lock|lockkey|hold|holdno|nomdb CNT START_MS WS ERRFILE ARGS...\n",
                   stderr);
        return 2;
    }
    const QString& mode = a[1];
    AnswerNo answers;
    dlg::setInterceptor(&answers);
    gvWorkStation = a[4];
    gvUserID = a[4];
    gvErrFile = a[5];
    if (!ConnectADO(a[2], gCnn)) return 3;
    SetDBType();
    if (mode == QLatin1String("nomdb") && a.size() >= 9) gCnn->setLockWaitSeconds(a[8].toInt());

    const qint64 start = a[3].toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);

    int rc = 0;
    if (mode == QLatin1String("number") && a.size() >= 9) {
        const int count = a[8].toInt();
        for (int i = 0; i < count; ++i) {
            long long n = 0;
            QString f;
            if (!getXXNo(a[6], a[7], n, f)) {
                say(QStringLiteral("FAIL ") + gvPrompt);
                rc = 1;
                break;
            }
            say(QStringLiteral("NO %1 %2").arg(n).arg(f));
        }
    } else if (mode == QLatin1String("lock") && a.size() >= 8) {
        say(QStringLiteral("RESULT ") +
            (TXChkLock(a[6], a[7].toLongLong()) ? QStringLiteral("true") : QStringLiteral("false")));
    } else if (mode == QLatin1String("lockkey") && a.size() >= 8) {
        say(QStringLiteral("RESULT ") +
            (TXChkLockByKey(a[6], a[7]) ? QStringLiteral("true") : QStringLiteral("false")));
    } else if (mode == QLatin1String("hold")) {
        sql::Transaction tx(*gCnn, sql::Transaction::Kind::Immediate);
        say(QStringLiteral("HELD"));
        QThread::sleep(static_cast<unsigned long>(a[6].toInt()));
    } else if (mode == QLatin1String("holdno") && a.size() >= 9) {
        try {
            sql::Transaction tx(*gCnn);
            sql::Recordset rs;
            rs.open(QStringLiteral("Select * From xxNO Where NoCode = ") + QuotStr(a[6]) +
                        QStringLiteral(" And NoBy = ") + QuotStr(a[7]),
                    gCnn, sql::Recordset::Mode::Update);
            say(QStringLiteral("HELD"));
            QThread::sleep(static_cast<unsigned long>(a[8].toInt()));
        } catch (const Failure& f) {
            say(QStringLiteral("FAIL ") + f.description());
            rc = 1;
        }
    } else if (mode == QLatin1String("nomdb") && a.size() >= 9) {
        long long n = 0;
        QString f;
        QElapsedTimer took;
        took.start();
        const bool ok = getNoMDB(a[6], a[7], n, &f);
        say(QStringLiteral("TOOK %1").arg(took.elapsed()));
        if (ok) {
            say(QStringLiteral("NO %1 %2").arg(n).arg(f));
        } else {
            say(QStringLiteral("FAIL (see ERRFILE)"));
            rc = 1;
        }
    } else {
        rc = 2;
    }
    dlg::setInterceptor(nullptr);
    if (gCnn) gCnn->close();
    gCnn.reset();
    return rc;
}
