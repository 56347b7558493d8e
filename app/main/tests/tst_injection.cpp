// The injection corpus: every hostile text of testing/hostile_texts.h goes
// through every place where a user, a file or the settings store hands over a
// value that reaches SQL. After each text every table of the suite and menu
// databases is unchanged, and every statement that carried the text (the
// statement log of PostgreSQL, a trace of every SQLite connection) holds it
// only inside a string literal.
//
// A new place is one line in places() (or headlessPlaces() for the headless
// report's options).
#include "app/main/bmMain.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/main/tests/program_db_fixture.h"
#include "app/signon.h"
#include "business/lookups.h"
#include "db/connect.h"
#include "db/params.h"
#include "db/rights.h"
#include "db/schema.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/program.h"
#include "platform/settings_store.h"
#include "platform/tabs.h"
#include "purchase_summary/fmMTL630.h"
#include "purchase_summary/headless_report.h"
#include "testing/hostile_texts.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutex>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace testing_support;

namespace {

// Every statement any SQLite connection of the process prepares.
QMutex g_traceLock;
QStringList g_sqliteStatements;

int traceStatement(unsigned type, void*, void*, void* x) {
    if (type == SQLITE_TRACE_STMT) {
        const char* text = static_cast<const char*>(x);
        // "-- " marks a trigger's statement; those are no text of ours
        if (text && std::strncmp(text, "--", 2) != 0) {
            QMutexLocker lock(&g_traceLock);
            g_sqliteStatements << QString::fromUtf8(text);
        }
    }
    return 0;
}

int traceEveryConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

struct Place {
    const char* name;
    std::function<void(const QString&)> run;
};

class InjectionTest : public ProgramDbTest {
protected:
    void SetUp() override {
        static const bool traced = [] {
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
            return true;
        }();
        (void)traced;
        ProgramDbTest::SetUp();
    }

    static QString databaseName(const QString& cs) {
        return sql::parseConnectionString(cs).value(QStringLiteral("initial catalog"));
    }

    // PostgreSQL: every statement of the test's databases goes to the server
    // log; with oldStrings the databases also read backslashes in literals as
    // escapes, as servers before 9.1 did by default.
    void configureServer(bool oldStrings) {
        if (!isPostgres()) return;
        for (const QString& cs : {cntStr, menuCnt}) {
            const QString db = databaseName(cs);
            exec(cn, QStringLiteral("ALTER DATABASE ") + db + QStringLiteral(" SET log_statement = 'all'"));
            exec(cn, QStringLiteral("ALTER DATABASE ") + db +
                         QStringLiteral(" SET standard_conforming_strings = ") +
                         (oldStrings ? QStringLiteral("off") : QStringLiteral("on")));
        }
        serverLog = qEnvironmentVariable("MTL_PG_SOCKET") + QStringLiteral("/server.log");
        ASSERT_TRUE(QFile::exists(serverLog)) << "no server log at " << serverLog.toStdString();
    }

    qint64 logSize() const { return serverLog.isEmpty() ? 0 : QFileInfo(serverLog).size(); }

    // The statements of the server log written from offset on.
    QStringList serverStatements(qint64 from) const {
        QFile f(serverLog);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return {};
        QStringList out;
        bool open = false;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            static const QStringList starts = {QStringLiteral("LOG:  statement: "),
                                               QStringLiteral("LOG:  execute ")};
            bool started = false;
            for (const QString& s : starts) {
                const qsizetype at = line.indexOf(s);
                if (at >= 0) {
                    out << line.mid(at + s.size());
                    started = open = true;
                }
            }
            if (started) continue;
            if (open && line.startsWith(QLatin1Char('\t')))
                out.last() += QLatin1Char('\n') + line.mid(1);
            else
                open = false;
        }
        return out;
    }

    // Runs every text through every place; returns the texts that got out of
    // their literal (place: statement).
    QStringList runCorpus(const QList<Place>& places, bool backslashEscapes) {
        QStringList escaped;
        const QByteArray before = checksum();
        for (const Place& place : places) {
            for (const QString& hostile : hostileTexts()) {
                const QString text = injectionMarkerStart() + hostile + injectionMarkerEnd();
                {
                    QMutexLocker lock(&g_traceLock);
                    g_sqliteStatements.clear();
                }
                const qint64 from = logSize();
                place.run(text);
                QApplication::processEvents();
                QStringList statements = isPostgres() ? serverStatements(from) : QStringList();
                {
                    QMutexLocker lock(&g_traceLock);
                    if (!isPostgres()) statements = g_sqliteStatements;
                }
                for (const QString& st : statements) {
                    if (!st.contains(injectionMarkerStart(), Qt::CaseInsensitive)) continue;
                    ++statementsWithText;
                    const QString code = codeOutsideLiterals(st, backslashEscapes);
                    if (code.contains(QLatin1String("ZQ"), Qt::CaseInsensitive) ||
                        code.contains(QLatin1String("<unterminated literal>")))
                        escaped << QString::fromUtf8(place.name) + QStringLiteral(": ") + st.left(300);
                }
                const QByteArray after = checksum();
                EXPECT_EQ(after, before) << place.name << " changed the database with \""
                                         << hostile.left(40).toStdString() << "\"";
                ++runs;
            }
        }
        return escaped;
    }

    QList<Place> places(fmMTL630& w) {
        auto field = [&w](QLineEdit* f, void (fmMTL630::*validate)(bool&)) {
            return [&w, f, validate](const QString& text) {
                f->setText(text);
                bool cancel = false;
                (w.*validate)(cancel);
                if (w.tabPage->selectTab(1)) w.tabPage->selectTab(0);
                f->clear();
            };
        };
        return {
            // the query window's six criteria
            {"txtDateB", field(w.txtDateB, &fmMTL630::txtDateB_Validate)},
            {"txtDateE", field(w.txtDateE, &fmMTL630::txtDateE_Validate)},
            {"txtGLCOM1", field(w.txtGLCOM1, &fmMTL630::txtGLCOM1_Validate)},
            {"txtGLCOM2", field(w.txtGLCOM2, &fmMTL630::txtGLCOM2_Validate)},
            {"txtSuppNo1", field(w.txtSuppNo1, &fmMTL630::txtSuppNo1_Validate)},
            {"txtSuppNo2", field(w.txtSuppNo2, &fmMTL630::txtSuppNo2_Validate)},
            // master-table lookups
            {"GetSuppName",
             [](const QString& t) {
                 QString n;
                 GetSuppName(t, n);
             }},
            {"GetSTKDscp",
             [](const QString& t) {
                 QString a, b, c, u, p, i, du;
                 double m = 0;
                 GetSTKDscp(t, a, b, c, &u, &p, &m, &i, &du);
             }},
            {"GetSTKUnit",
             [](const QString& t) {
                 QString a, u;
                 double q = 0;
                 GetSTKUnit(t, a, &u, &q);
             }},
            {"GetDeptName",
             [](const QString& t) {
                 QString n;
                 GetDeptName(t, n);
             }},
            {"GetAcctName",
             [](const QString& t) {
                 QString n;
                 GetAcctName(t, n);
             }},
            {"GetCUSTName",
             [](const QString& t) {
                 QString n, s;
                 GetCUSTName(t, n, &s);
             }},
            {"GetCUSTSName",
             [](const QString& t) {
                 QString n, s;
                 GetCUSTSName(t, n, &s);
             }},
            {"GetPerName",
             [](const QString& t) {
                 QString n;
                 GetPerName(t, n);
             }},
            {"GetTITLE",
             [](const QString& t) {
                 QString n;
                 GetTITLE(t, n);
             }},
            {"GetBankName",
             [](const QString& t) {
                 QString n;
                 GetBankName(t, n);
             }},
            {"GetWageName",
             [](const QString& t) {
                 QString n, u, r;
                 double p = 0;
                 GetWageName(t, n, &u, &p, &r);
             }},
            // rights: user, group and program
            {"SetRight user",
             [this](const QString& t) {
                 signOn(t, "G1");
                 QString r;
                 SetRight("MTL630", r);
             }},
            {"SetRight group",
             [this](const QString& t) {
                 signOn("U1", t);
                 QString r;
                 SetRight("MTL630", r);
             }},
            {"SetRight program",
             [this](const QString& t) {
                 signOn("U1", "G1");
                 QString r;
                 SetRight(t, r);
             }},
            {"ChkRight", [](const QString& t) { ChkRight(t, t); }},
            {"EXEChkFlag", [this](const QString& t) { EXEChkFlag(t, t, menuCnt, "P"); }},
            {"getDeptRight",
             [](const QString& t) {
                 gvUserID = t;
                 gvGrpID = t;
                 getDeptRight();
                 gvUserID = "U1";
                 gvGrpID = "G1";
             }},
            {"CheckDeptRight", [](const QString& t) { CheckDeptRight(t); }},
            {"UpdUserPwd", [](const QString& t) { UpdUserPwd(t, t); }},
            // parameters and codes
            {"getParamValue",
             [](const QString& t) {
                 QString v;
                 getParamValue(t, v);
             }},
            {"ParamValue", [](const QString& t) { ParamValue(t); }},
            {"getCodeDscp",
             [](const QString& t) {
                 QString v;
                 getCodeDscp(t, t, v);
             }},
            {"SetParamValue",
             [this](const QString& t) {
                 if (SetParamValue(QStringLiteral("INJ"), t)) {
                     EXPECT_EQ(ParamValue(QStringLiteral("INJ")), t.trimmed()) << "stored other than given";
                 }
                 exec(cn, "UPDATE xxPARAM SET ParamValue = 'orig', UpdDate = NULL WHERE ParamID = 'INJ'");
             }},
            // error reports
            {"WriteErr", [](const QString& t) { WriteErr(t, Failure(1, t)); }},
            {"WriteErrQuiet", [](const QString& t) { WriteErrQuiet(t, Failure(1, t)); }},
            {"WriteLog", [](const QString& t) { WriteLog(t); }},
        };
    }

    // MTL630-report's criteria, each in turn, the others as a plain run has them.
    QList<Place> headlessPlaces() {
        auto option = [this](const char* name) {
            return [this, name](const QString& text) {
                QStringList args = {"--from",    "2000/12/01", "--to",           "2000/12/12",
                                    "--connect", cntStr,       "--user",         "U1",
                                    "--group",   "G1",         "--menu-connect", menuCnt};
                const qsizetype at = args.indexOf(QLatin1String(name));
                if (at >= 0)
                    args[at + 1] = text;
                else
                    args << QLatin1String(name) << text;
                QBuffer out, err;
                out.open(QIODevice::WriteOnly);
                err.open(QIODevice::WriteOnly);
                runHeadlessReport(args, out, err);
            };
        };
        return {
            {"--from", option("--from")},           {"--to", option("--to")},
            {"--dept-from", option("--dept-from")}, {"--dept-to", option("--dept-to")},
            {"--supp-from", option("--supp-from")}, {"--supp-to", option("--supp-to")},
            {"--user", option("--user")},           {"--group", option("--group")},
        };
    }

    void runAll(bool oldStrings, QStringList* escaped) {
        configureServer(oldStrings);
        if (HasFatalFailure()) return;
        {
            const qint64 beforeStart = logSize();
            fmMTL630& w = start();
            ASSERT_FALSE(HasFailure());
            // The program's sessions set the standard string rules at connect, so
            // the server reads their literals plainly whatever the database's
            // default: the log shows the setting, the checksums that nothing changed.
            if (oldStrings) {
                EXPECT_TRUE(serverStatements(beforeStart)
                                .contains(QStringLiteral("SET standard_conforming_strings = on")));
            }
            *escaped << runCorpus(places(w), false);
            destroyMainWindow();
            releaseSingleInstance();
        }
        // the twin runs the same validation, query and rights code; its own
        // options are checked once, on a server that reads literals plainly
        if (!oldStrings) *escaped << runCorpus(headlessPlaces(), oldStrings);
        std::printf("injection corpus: %d texts x places = %d runs, %d statements carried a text, %d tables "
                    "checked after each\n",
                    static_cast<int>(hostileTexts().size()), runs, statementsWithText, tablesChecked);
        RecordProperty("runs", runs);
        RecordProperty("statements", statementsWithText);
    }

    QString serverLog;
    int runs = 0, statementsWithText = 0;
};

TEST_P(InjectionTest, EveryTextStaysInsideItsLiteralAndChangesNothing) {
    QStringList escaped;
    runAll(false, &escaped);
    EXPECT_TRUE(escaped.isEmpty()) << escaped.join("\n").toStdString();
    EXPECT_GT(statementsWithText, 0); // the texts did reach statements
}

// Servers configured the old way read a backslash in a literal as an escape;
// the connection must not let that turn "\'" into the end of the literal
// (without the standard string rules set at connect, "\''; DELETE FROM Supp; --"
// empties Supp through every lookup).
TEST_P(InjectionTest, BackslashesOnAServerWithoutStandardConformingStrings) {
    if (!isPostgres()) GTEST_SKIP() << "a PostgreSQL setting";
    QStringList escaped;
    runAll(true, &escaped);
    EXPECT_TRUE(escaped.isEmpty()) << escaped.size() << " statements let a text out of its literal, first:\n"
                                   << escaped.mid(0, 5).join("\n").toStdString();
}

MTL_INSTANTIATE_DB_TEST(InjectionTest);

} // namespace
