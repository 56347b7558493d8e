// The injection corpus: every hostile text of testing/hostile_texts.h goes
// through every place where a user, a file or the settings store hands over a
// value that reaches SQL. After each text every table of the suite and menu
// databases is unchanged, and every statement that carried the text (the
// statement log of PostgreSQL, a trace of every SQLite connection) holds it
// only inside a string literal.
//
// A new place is one line in places(), writingPlaces() (a routine whose job
// is to write the text) or headlessPlaces() (the headless report's options).
#include "app/main/bmMain.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/main/tests/program_db_fixture.h"
#include "app/signon.h"
#include "business/lookups.h"
#include "db/aplog.h"
#include "db/connect.h"
#include "db/dump.h"
#include "db/locking.h"
#include "db/numbering.h"
#include "db/params.h"
#include "db/records.h"
#include "db/rights.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/core/text.h"
#include "platform/database/database.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/headless_report.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "slips/sin.h"
#include "testing/hostile_texts.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMutex>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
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

// The texts each place gets. Under the sanitizers, where a run is many times
// slower, every place still gets the first text of each class of hostile text
// (set MTL_INJECTION_FULL=1 for all of them); the full corpus runs in the
// plain build.
QStringList corpus() {
    QStringList all = hostileTexts();
#ifdef MTL_INJECTION_SAMPLE
    if (qEnvironmentVariable("MTL_INJECTION_FULL") == QLatin1String("1")) return all;
    const std::function<bool(const QString&)> classes[] = {
        [](const QString& t) { return t == QLatin1String("'"); },
        [](const QString& t) { return t.contains(QLatin1String("DROP TABLE")) && t.size() < 100; },
        [](const QString& t) { return t.contains(QLatin1String(" OR ")) && !t.contains(QLatin1Char('\\')); },
        [](const QString& t) { return t.startsWith(QLatin1String("--")); },
        [](const QString& t) { return t.contains(QLatin1String("/*")); },
        [](const QString& t) { return t.startsWith(QLatin1String("\\'")); },
        [](const QString& t) { return t.contains(QLatin1String("\\' OR")); },
        [](const QString& t) { return t.contains(QLatin1Char('"')); },
        [](const QString& t) { return t.contains(QLatin1Char('%')); },
        [](const QString& t) { return t.startsWith(QLatin1Char(' ')); },
        [](const QString& t) { return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\t')); },
        [](const QString& t) { return t.contains(QChar(0)); },
        [](const QString& t) { return t.contains(QChar(0xFF07)) || t.contains(QChar(0x02BC)); },
        [](const QString& t) { return t == QLatin1String("#"); },
        [](const QString& t) { return t.contains(QChar(0x8A31)) && t.size() < 100; }, // Big5 second byte 0x5C
        [](const QString& t) {
            return t.endsWith(QLatin1String("' OR '1'='1")) && t.front().unicode() >= 0x80;
        },
        [](const QString& t) { return t.size() > 100 && t.size() < 1000; },
        [](const QString& t) { return t.size() >= 1000; },
    };
    QStringList sample;
    for (const auto& inClass : classes)
        for (const QString& t : all)
            if (inClass(t)) {
                if (!sample.contains(t)) sample << t;
                break;
            }
    return sample;
#else
    return all;
#endif
}

struct Place {
    const char* name;
    std::function<void(const QString&)> run;
    // Tables ("suite.<table>", lower case) the place writes the text into on
    // purpose; every other table must stay as it was.
    QStringList writes = {};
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
        QMap<QString, QByteArray> before = tableDigests();
        for (const Place& place : places) {
            for (const QString& hostile : corpus()) {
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
                const QMap<QString, QByteArray> after = tableDigests();
                EXPECT_EQ(after.keys(), before.keys()) << place.name << " added or dropped a table";
                for (auto it = after.cbegin(); it != after.cend(); ++it) {
                    // SQLite's record-number counters move with every insert,
                    // also one taken back; the rows themselves are compared
                    if (it.key() == QLatin1String("suite.sqlite_sequence") ||
                        it.key() == QLatin1String("menu.sqlite_sequence"))
                        continue;
                    if (place.writes.contains(it.key())) {
                        before[it.key()] = it.value(); // written on purpose, checked by the place
                        continue;
                    }
                    EXPECT_EQ(it.value(), before.value(it.key()))
                        << place.name << " changed " << it.key().toStdString() << " with \""
                        << hostile.left(40).toStdString() << "\"";
                }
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
    QList<Place> headlessPlaces(const QString& connect) {
        auto option = [this, connect](const char* name) {
            return [this, connect, name](const QString& text) {
                QStringList args = {"--from",    "2000/12/01", "--to",           "2000/12/12",
                                    "--connect", connect,      "--user",         "U1",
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

    // True when the column takes the text whole: no NUL (never sent), and on
    // PostgreSQL no more characters than varchar(width) holds (SQLite keeps any
    // length).
    bool fits(const QString& text, int width) const {
        if (text.contains(QChar(0))) return false;
        return !isPostgres() || text.toUcs4().size() <= width;
    }

    static bool reported(const ErrorReportWatch& watch, const QString& label) {
        for (const ErrorReported& r : watch.reports())
            if (r.label == label) return true;
        return false;
    }

    long long maxRNo(const QString& table) {
        auto rs = cn->execute(QStringLiteral("SELECT MAX(RNo) AS n FROM ") + table);
        return rs->eof() ? 0 : rs->text(QStringLiteral("n")).toLongLong();
    }

    // The column of the rows added after RNo last.
    QStringList newValues(const QString& table, const QString& column, long long last) {
        QStringList out;
        for (auto rs = cn->execute(QStringLiteral("SELECT %1 AS v FROM %2 WHERE RNo > %3 ORDER BY RNo")
                                       .arg(column, table)
                                       .arg(last));
             !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("v"));
        return out;
    }

    QString valueAt(const QString& table, const QString& column, const QString& where) {
        auto rs = cn->execute(QStringLiteral("SELECT %1 AS v FROM %2 WHERE %3").arg(column, table, where));
        return rs->eof() ? QStringLiteral("<no row>") : rs->text(QStringLiteral("v"));
    }

    // The test's own statement with the values bound; false when the database
    // refused it (a text the column cannot hold).
    bool execBound(const QString& statement, const QVariantList& values) {
        try {
            sql::Command c;
            c.setActiveConnection(cn);
            c.setCommandText(statement);
            for (qsizetype i = 0; i < values.size(); ++i)
                c.appendParameter(sql::Command::createParameter(
                    QStringLiteral("p%1").arg(i), sql::type::VarWChar, sql::Direction::Input, 0, values[i]));
            c.execute();
            return true;
        } catch (const Failure&) {
            return false;
        }
    }

    // A routine that writes the text into table.column: with a column that
    // holds it the one new row reads back equal to it and nothing was
    // reported; otherwise the failure was reported under label and no row was
    // added.
    void expectAdded(const char* label, const QString& table, const QString& column, int width,
                     const QString& text, long long last, const ErrorReportWatch& watch) {
        const QStringList added = newValues(table, column, last);
        if (fits(text, width)) {
            EXPECT_EQ(added, QStringList{text})
                << label << " did not store " << column.toStdString() << " as given";
            EXPECT_FALSE(reported(watch, QString::fromUtf8(label))) << label;
        } else {
            EXPECT_TRUE(added.isEmpty()) << label << " wrote a row the column cannot hold";
            EXPECT_TRUE(reported(watch, QString::fromUtf8(label))) << label << " failed without a report";
        }
    }

    // Places whose job is to write or delete the text given.
    QList<Place> writingPlaces() {
        const QStringList apLog = {QStringLiteral("suite.xxaplog")};
        auto writeAPLog =
            [this](const char* column, int width,
                   const std::function<void(const QString&)>& call) -> std::function<void(const QString&)> {
            return [this, column, width, call](const QString& t) {
                const long long last = maxRNo(QStringLiteral("xxAPLOG"));
                ErrorReportWatch watch;
                call(t);
                expectAdded("WriteAPLog", QStringLiteral("xxAPLOG"), QString::fromUtf8(column), width, t,
                            last, watch);
            };
        };

        // The slip line every SIN place starts from: the seeded row's values.
        // Added lines are dated before any period the report places ask for.
        auto slip = [](const char* date = "2000/12/01") {
            SINRec r;
            r.SInDate = QString::fromUtf8(date);
            r.DeptNo = QStringLiteral("A01");
            r.SuppNo = QStringLiteral("S001");
            r.STKNo = QStringLiteral("A001");
            r.InQty = 3;
            r.InAmt = 100;
            return r;
        };
        struct TextField {
            QVariant SINRec::*member;
            const char* column;
            int width;
        };
        static const QList<TextField> textFields = {
            {&SINRec::SinNo, "SinNo", 20},
            {&SINRec::DeptNo, "DeptNo", 10},
            {&SINRec::SuppNo, "SuppNo", 20},
            {&SINRec::SlipType, "SlipType", 4},
            {&SINRec::Paid, "Paid", 1},
            {&SINRec::STKNo, "STKNo", 30},
            {&SINRec::Unit, "Unit", 10},
            {&SINRec::DUnit, "DUnit", 10},
            {&SINRec::DSpec, "DSpec", 80},
            {&SINRec::InvNo, "InvNo", 20},
            {&SINRec::UUnit, "UUnit", 10},
            {&SINRec::STKFlag, "STKFlag", 2},
            {&SINRec::LTYPE, "LTYPE", 2},
            {&SINRec::Remark, "Remark", 255},
            {&SINRec::UpdUserID, "UpdUserID", 20},
        };
        auto allFit = [this](const QString& t) {
            for (const TextField& f : textFields)
                if (!fits(t, f.width)) return false;
            return true;
        };
        const QStringList sin = {QStringLiteral("suite.sin")};

        // DelByKey and DelByPKey take exactly the row whose key is the text: a
        // neighbour that differs by its last character stays.
        auto deletesExactly = [this](const char* label, const std::function<bool(const QString&)>& del) {
            return [this, label, del](const QString& t) {
                const QString neighbour = t.left(t.size() - 1);
                execBound(QStringLiteral("INSERT INTO xxAPLOG (ProgID, LogMsg) VALUES ('INJN', ?)"),
                          {neighbour});
                const QByteArray before = tableDigest(cn, QStringLiteral("xxAPLOG"));
                const bool stored =
                    execBound(QStringLiteral("INSERT INTO xxAPLOG (ProgID, LogMsg) VALUES ('INJ', ?)"), {t});
                EXPECT_EQ(stored, fits(t, 1000)) << label << ": the test could not set up its row";
                ErrorReportWatch watch;
                const bool ok = del(t);
                EXPECT_EQ(tableDigest(cn, QStringLiteral("xxAPLOG")), before)
                    << label << " did not take exactly the row with the key";
                // a NUL is never sent, so the delete is reported rather than run
                EXPECT_EQ(ok, !t.contains(QChar(0))) << label;
                EXPECT_EQ(reported(watch, QString::fromUtf8(label)), t.contains(QChar(0))) << label;
                exec(cn, QStringLiteral("DELETE FROM xxAPLOG WHERE ProgID IN ('INJ', 'INJN')"));
            };
        };

        // A lock taken by a holder named with the text: the holder reads back
        // whole, or the lock is refused with a report and the record stays free.
        auto lockHolder = [this](const char* label, QString* holderGlobal, const std::function<bool()>& take,
                                 const std::function<void()>& release) {
            return [this, label, holderGlobal, take, release](const QString& t) {
                const QString kept = *holderGlobal;
                *holderGlobal = t;
                ErrorReportWatch watch;
                const bool ok = take();
                const QString holder = valueAt(QStringLiteral("Supp"), QStringLiteral("EditInfo"),
                                               QStringLiteral("SuppNo = 'S001'"));
                *holderGlobal = kept;
                if (fits(t, 40)) {
                    EXPECT_TRUE(ok) << label;
                    EXPECT_EQ(holder, t) << label << " stored another holder";
                } else {
                    EXPECT_FALSE(ok) << label;
                    EXPECT_TRUE(reported(watch, QString::fromUtf8(label))) << label;
                    EXPECT_EQ(holder, QString()) << label << " left a partial lock";
                }
                release();
            };
        };

        // The import reads Big5; the file carries what Big5 can hold of the text.
        auto importFile = [this](const QString& header, const QString& line) {
            QString path = install.dat() + QStringLiteral("/inject.csv");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ADD_FAILURE() << "cannot write " << path.toStdString();
            f.write(big5::encode(header + QStringLiteral("\r\n") + line + QStringLiteral("\r\n")));
            f.close();
            return path;
        };

        return {
            // record routines taking a key text (first: the activity-log
            // places after them store the same texts in the key column)
            {"QryByKeyText",
             [](const QString& t) { QryByKeyText(QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg"), t); }},
            {"DelByKey", deletesExactly("DelByKey",
                                        [](const QString& t) {
                                            return DelByKey(QStringLiteral("xxAPLOG"),
                                                            QStringLiteral("LogMsg"), t);
                                        })},
            {"DelByPKey", deletesExactly("DelByPKey",
                                         [](const QString& t) {
                                             return DelByPKey(QStringLiteral("xxAPLOG"),
                                                              QStringLiteral("LogMsg"), t);
                                         })},
            {"DelByPKey in the caller's transaction",
             deletesExactly("DelByPKey",
                            [](const QString& t) {
                                gCnn->beginTrans();
                                const bool ok =
                                    DelByPKey(QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg"), t, gCnn);
                                gCnn->commitTrans();
                                return ok;
                            })},
            // the activity log: each value of the row
            {"WriteAPLog program",
             writeAPLog("ProgID", 20,
                        [](const QString& t) { WriteAPLog(t, QStringLiteral("A"), QStringLiteral("M")); }),
             apLog},
            {"WriteAPLog action",
             writeAPLog("ActionID", 255,
                        [](const QString& t) { WriteAPLog(QStringLiteral("P"), t, QStringLiteral("M")); }),
             apLog},
            {"WriteAPLog message",
             writeAPLog("LogMsg", 1000,
                        [](const QString& t) { WriteAPLog(QStringLiteral("P"), QStringLiteral("A"), t); }),
             apLog},
            {"WriteAPLog remark",
             writeAPLog("Remark", 255,
                        [](const QString& t) {
                            WriteAPLog(QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("M"), t);
                        }),
             apLog},
            {"WriteAPLog user",
             writeAPLog("UserID", 20,
                        [](const QString& t) {
                            gvUserID = t;
                            WriteAPLog(QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("M"));
                            gvUserID = QStringLiteral("U1");
                        }),
             apLog},
            {"WriteAPLog workstation",
             writeAPLog("LoginWS", 255,
                        [](const QString& t) {
                            const QString ws = gvWorkStation;
                            gvWorkStation = t;
                            WriteAPLog(QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("M"));
                            gvWorkStation = ws;
                        }),
             apLog},
            // purchase-slip lines
            {"ADD_SIN remark",
             [this, slip](const QString& t) {
                 SINRec r = slip("1999/01/01");
                 r.Remark = t;
                 const long long last = maxRNo(QStringLiteral("Sin"));
                 ErrorReportWatch watch;
                 EXPECT_EQ(ADD_SIN(r, gCnn), fits(t, 255));
                 expectAdded("ADD_SIN", QStringLiteral("Sin"), QStringLiteral("Remark"), 255, t, last, watch);
             },
             sin},
            {"ADD_SIN every text field",
             [this, slip, allFit](const QString& t) {
                 SINRec r = slip("1999/01/01");
                 for (const TextField& f : textFields)
                     r.*f.member = t;
                 const long long last = maxRNo(QStringLiteral("Sin"));
                 ErrorReportWatch watch;
                 const bool fit = allFit(t);
                 EXPECT_EQ(ADD_SIN(r, gCnn), fit);
                 EXPECT_EQ(reported(watch, QStringLiteral("ADD_SIN")), !fit);
                 for (const TextField& f : textFields)
                     EXPECT_EQ(newValues(QStringLiteral("Sin"), QString::fromUtf8(f.column), last),
                               fit ? QStringList{t} : QStringList())
                         << f.column;
             },
             sin},
            {"ADD_SIN numbers and dates",
             [this, slip](const QString& t) {
                 SINRec r = slip();
                 for (QVariant SINRec::*m :
                      {&SINRec::TaxRate, &SINRec::ItemNo, &SINRec::InQty, &SINRec::InPrice, &SINRec::InAmt,
                       &SINRec::UQty, &SINRec::QryQty, &SINRec::RcvQty, &SINRec::SPODate, &SINRec::SInDate,
                       &SINRec::SlipDate, &SINRec::SendDate})
                     r.*m = t;
                 const long long last = maxRNo(QStringLiteral("Sin"));
                 // no number and no date in the text: zeros and empty dates
                 ASSERT_TRUE(ADD_SIN(r, gCnn));
                 EXPECT_EQ(newValues(QStringLiteral("Sin"), QStringLiteral("InQty"), last).size(), 1);
                 EXPECT_EQ(text::Val(valueAt(QStringLiteral("Sin"), QStringLiteral("InQty"),
                                             QStringLiteral("RNo = ") + r.RNo.toString())),
                           0.0);
                 EXPECT_EQ(valueAt(QStringLiteral("Sin"), QStringLiteral("SInDate"),
                                   QStringLiteral("RNo = ") + r.RNo.toString()),
                           QString());
             },
             sin},
            {"UPD_SIN remark",
             [this, slip](const QString& t) {
                 SINRec r = slip();
                 r.RNo = 1;
                 r.Remark = QStringLiteral("before");
                 ASSERT_TRUE(UPD_SIN(r, gCnn));
                 r.Remark = t;
                 ErrorReportWatch watch;
                 EXPECT_EQ(UPD_SIN(r, gCnn), fits(t, 255));
                 EXPECT_EQ(reported(watch, QStringLiteral("UPD_SIN")), !fits(t, 255));
                 EXPECT_EQ(
                     valueAt(QStringLiteral("Sin"), QStringLiteral("Remark"), QStringLiteral("RNo = 1")),
                     fits(t, 255) ? t : QStringLiteral("before"));
             },
             sin},
            {"UPD_SIN every text field",
             [this, slip, allFit](const QString& t) {
                 SINRec r = slip();
                 r.RNo = 1;
                 ASSERT_TRUE(UPD_SIN(r, gCnn));
                 for (const TextField& f : textFields)
                     r.*f.member = t;
                 const bool fit = allFit(t);
                 EXPECT_EQ(UPD_SIN(r, gCnn), fit);
                 for (const TextField& f : textFields)
                     EXPECT_EQ(valueAt(QStringLiteral("Sin"), QString::fromUtf8(f.column),
                                       QStringLiteral("RNo = 1")),
                               fit ? t : (slip().*f.member).toString())
                         << f.column;
             },
             sin},
            // locking: the key, and the holder (user or workstation) it writes
            {"TXChkLockByKey key", [](const QString& t) { TXChkLockByKey(QStringLiteral("Supp"), t); }},
            {"TXUnLockByKEY key", [](const QString& t) { TXUnLockByKEY(QStringLiteral("Supp"), t); }},
            {"TXChkLockByKey holder",
             lockHolder(
                 "TXChkLockByKey", &gvUserID,
                 [] { return TXChkLockByKey(QStringLiteral("Supp"), QStringLiteral("S001")); },
                 [] { TXUnLockByKEY(QStringLiteral("Supp"), QStringLiteral("S001")); }),
             {QStringLiteral("suite.supp")}},
            {"TXChkLock holder",
             lockHolder(
                 "TXChkLock", &gvWorkStation, [] { return TXChkLock(QStringLiteral("Supp"), 1); },
                 [] { TXUnLock(QStringLiteral("Supp"), 1); }),
             {QStringLiteral("suite.supp")}},
            // a holder already stored goes back into the take's condition
            {"TXChkLockByKey over a stored holder",
             [this](const QString& t) {
                 const bool stored =
                     execBound(QStringLiteral("UPDATE Supp SET EditInfo = ? WHERE SuppNo = 'S001'"), {t});
                 if (stored) boxes.answer(dlg::Answer::Yes); // take it over
                 EXPECT_TRUE(TXChkLockByKey(QStringLiteral("Supp"), QStringLiteral("S001")));
                 EXPECT_EQ(valueAt(QStringLiteral("Supp"), QStringLiteral("EditInfo"),
                                   QStringLiteral("SuppNo = 'S001'")),
                           gvUserID);
                 TXUnLockByKEY(QStringLiteral("Supp"), QStringLiteral("S001"));
             },
             {QStringLiteral("suite.supp")}},
            // numbering: the counter named by the text, or the failure and its activity row
            {"getXXNo code",
             [this](const QString& t) {
                 const long long last = maxRNo(QStringLiteral("xxNO"));
                 const long long lastLog = maxRNo(QStringLiteral("xxAPLOG"));
                 long long n = 0;
                 QString formatted;
                 ErrorReportWatch watch;
                 const bool ok = getXXNo(t, QStringLiteral("G"), n, formatted);
                 EXPECT_EQ(ok, fits(t, 20));
                 expectAdded("getNoMDB", QStringLiteral("xxNO"), QStringLiteral("NoCode"), 20, t, last,
                             watch);
                 if (!ok) {
                     const QString prompt =
                         QStringLiteral("編號程序錯誤-NoCode:") + t + QStringLiteral("/NoBy:G");
                     expectAdded("WriteAPLog", QStringLiteral("xxAPLOG"), QStringLiteral("ActionID"), 255,
                                 prompt, lastLog, watch);
                 }
             },
             {QStringLiteral("suite.xxno"), QStringLiteral("suite.xxaplog")}},
            {"getXXNo group",
             [this](const QString& t) {
                 const long long last = maxRNo(QStringLiteral("xxNO"));
                 long long n = 0;
                 QString formatted;
                 ErrorReportWatch watch;
                 const bool ok = getXXNo(QStringLiteral("N"), t, n, formatted);
                 EXPECT_EQ(ok, fits(t, 20));
                 expectAdded("getNoMDB", QStringLiteral("xxNO"), QStringLiteral("NoBy"), 20, t, last, watch);
                 if (ok) {
                     EXPECT_EQ(formatted, t + QStringLiteral("-001"));
                 }
             },
             {QStringLiteral("suite.xxno"), QStringLiteral("suite.xxaplog")}},
            // the import: the text as a value of the file, and as a column name
            {"LoadTextToDB value",
             [this, importFile](const QString& t) {
                 QString literal = t;
                 literal.replace(QLatin1Char('\''), QStringLiteral("''"));
                 const QString path = importFile(QStringLiteral("ProgID,LogMsg"),
                                                 QStringLiteral("'INJ','") + literal + QLatin1Char('\''));
                 // what one Big5 line can carry; a comma or a line end splits the value
                 const QString carried = big5::decode(big5::encode(t));
                 const bool oneValue = !t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('\r')) &&
                                       !t.contains(QLatin1Char('\n'));
                 const long long last = maxRNo(QStringLiteral("xxAPLOG"));
                 long count = -1;
                 ErrorReportWatch watch;
                 const bool ok = LoadTextToDB(path, QStringLiteral("xxAPLOG"), count);
                 if (oneValue) {
                     EXPECT_EQ(ok, fits(carried, 1000));
                     expectAdded("LoadTextToDB", QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg"), 1000,
                                 carried, last, watch);
                     if (ok) {
                         EXPECT_EQ(count, 1);
                     }
                 } else {
                     EXPECT_FALSE(ok) << "a value cut at its line end was taken";
                     EXPECT_TRUE(
                         newValues(QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg"), last).isEmpty());
                 }
             },
             apLog},
            {"LoadTextToDB column name",
             [importFile](const QString& t) {
                 const QString path = importFile(QStringLiteral("ProgID,") + t, QStringLiteral("'INJ','x'"));
                 long count = -1;
                 ErrorReportWatch watch;
                 EXPECT_FALSE(LoadTextToDB(path, QStringLiteral("xxAPLOG"), count));
                 EXPECT_TRUE(reported(watch, QStringLiteral("LoadTextToDB")));
                 EXPECT_EQ(count, -1);
             }},
        };
    }

    // throughOdbc: the program reaches both databases through the ODBC driver.
    void runAll(bool oldStrings, bool throughOdbc, QStringList* escaped) {
        configureServer(oldStrings);
        if (HasFatalFailure()) return;
        const QString programCnt = throughOdbc ? pgThroughOdbc(cntStr) : cntStr;
        if (throughOdbc) {
            store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), programCnt);
            menuCnt = pgThroughOdbc(menuCnt);
        }
        {
            const qint64 beforeStart = logSize();
            fmMTL630& w = start();
            ASSERT_FALSE(HasFailure());
            ASSERT_EQ(gCnn->dialect().driver(),
                      throughOdbc ? sql::Dialect::Driver::Odbc : gCnn->dialect().driver());
            // The program's sessions set the standard string rules at connect, so
            // the server reads their literals plainly whatever the database's
            // default: the log shows the setting, the checksums that nothing changed.
            if (oldStrings) {
                const QStringList said = serverStatements(beforeStart);
                EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [](const QString& st) {
                    return st.endsWith(QLatin1String("SET standard_conforming_strings = on"));
                })) << said.join('\n').toStdString();
            }
            *escaped << runCorpus(places(w) + writingPlaces(), false);
            destroyMainWindow();
            releaseSingleInstance();
        }
        // the twin runs the same validation, query and rights code; its own
        // options are checked on a server that reads literals plainly, and
        // through ODBC on one that does not
        if (!oldStrings || throughOdbc) *escaped << runCorpus(headlessPlaces(programCnt), false);
        std::printf("injection corpus: %d texts x places = %d runs, %d statements carried a text, %d tables "
                    "checked after each\n",
                    static_cast<int>(corpus().size()), runs, statementsWithText, tablesChecked);
        RecordProperty("runs", runs);
        RecordProperty("statements", statementsWithText);
    }

    QString serverLog;
    int runs = 0, statementsWithText = 0;
};

TEST_P(InjectionTest, EveryTextStaysInsideItsLiteralAndChangesNothing) {
    QStringList escaped;
    runAll(false, false, &escaped);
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
    runAll(true, false, &escaped);
    EXPECT_TRUE(escaped.isEmpty()) << escaped.size() << " statements let a text out of its literal, first:\n"
                                   << escaped.mid(0, 5).join("\n").toStdString();
}

// The same server rules with the program on the ODBC driver, which is taken to
// reach PostgreSQL by its provider name alone: the session must still get the
// standard string rules, or "\\'; DROP TABLE Sin; --" ends its literal early.
TEST_P(InjectionTest, BackslashesThroughOdbcOnAServerWithoutStandardConformingStrings) {
    if (!isPostgres()) GTEST_SKIP() << "a PostgreSQL setting";
    QStringList escaped;
    runAll(true, true, &escaped);
    EXPECT_TRUE(escaped.isEmpty()) << escaped.size() << " statements let a text out of its literal, first:\n"
                                   << escaped.mid(0, 5).join("\n").toStdString();
    EXPECT_GT(statementsWithText, 0);
}

// The two ways out of a literal once seen through ODBC on such a server: the
// headless report's supplier criterion dropped a table, and DelByKey with the
// key \\' OR 1=1 -- deleted every row.
TEST_P(InjectionTest, ReportCriterionAndDeleteKeyThroughOdbc) {
    if (!isPostgres()) GTEST_SKIP() << "a PostgreSQL setting";
    configureServer(true);
    exec(cn, "CREATE TABLE victim (x integer)");
    const QString odbc = pgThroughOdbc(cntStr);
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    runHeadlessReport({"--from", "2000/12/01", "--to", "2000/12/12", "--connect", odbc, "--user", "U1",
                       "--group", "G1", "--menu-connect", pgThroughOdbc(menuCnt), "--supp-from",
                       "\\'; DROP TABLE victim; --"},
                      out, err);
    EXPECT_NO_THROW(exec(cn, "SELECT COUNT(*) FROM victim")) << "the criterion dropped the table";

    exec(cn, "INSERT INTO xxAPLOG (ProgID, LogMsg) VALUES ('K1', 'one');\n"
             "INSERT INTO xxAPLOG (ProgID, LogMsg) VALUES ('K2', 'two')");
    ASSERT_TRUE(ConnectADO(odbc, gCnn));
    SetDBType();
    ASSERT_EQ(gCnn->dialect().driver(), sql::Dialect::Driver::Odbc);
    EXPECT_TRUE(
        DelByKey(QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg"), QStringLiteral("\\' OR 1=1 --")));
    EXPECT_EQ(cn->execute("SELECT COUNT(*) AS n FROM xxAPLOG WHERE ProgID IN ('K1', 'K2')")->text("n"), "2");
}

MTL_INSTANTIATE_DB_TEST(InjectionTest);

} // namespace
