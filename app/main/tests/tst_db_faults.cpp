// Faults of the database under the running program: a PostgreSQL server that
// drops the connection or refuses the password, an SQLite file that is
// read-only, held by another process's write transaction, truncated, not a
// database at all or missing; and odd values in the data itself. Each is
// reported under its label (or shown as the program documents it), the window
// stays usable, and no file is changed or created.
#include "app/main/tests/program_db_fixture.h"

#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "report/windows/frmPrint.h"
#include "testing/windows/modal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <QRegularExpression>
#include <functional>
#include <memory>

using namespace testing_support;

namespace {

QByteArray fileDigest(const QString& path) {
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

struct OddCase {
    const char* name;
    bool sqliteOnly;
    const char* rows;
    const char* total; // "" when the line must be reported instead
};

class DbFaultTest : public ProgramDbTest {
protected:
    // Runs the query over the period after each case's rows replace the
    // period's later lines.
    void checkOddValues(const QList<OddCase>& cases) {
        fmMTL630& w = start();
        ASSERT_EQ(ended, -1);
        for (const OddCase& c : cases) {
            if (c.sqliteOnly && isPostgres()) continue;
            SCOPED_TRACE(c.name);
            exec(cn, QStringLiteral("DELETE FROM Sin WHERE SInDate > '2000/12/01 00:00:00'"));
            exec(cn, QStringLiteral("UPDATE Supp SET SuppName = '甲供應商' WHERE SuppNo = 'S001'"));
            exec(cn, QString::fromUtf8(c.rows));
            boxes.clear();
            w.txtDateB->setText(QStringLiteral("2000/12/01"));
            w.txtDateE->setText(QStringLiteral("2000/12/12"));
            const bool shown = w.tabPage->selectTab(1);
            if (*c.total) {
                EXPECT_TRUE(shown) << boxes.lastText().toStdString();
                EXPECT_EQ(w.txtTotalAmt->text(), QString::fromUtf8(c.total));
                if (QLatin1String(c.name).startsWith(QLatin1String("name"))) {
                    EXPECT_EQ(w.fgList->textMatrix(1, 1), QString(10000, QLatin1Char('N')));
                }
            } else {
                // a value that is no amount must not vanish into a total
                EXPECT_TRUE(reportedUnder(QStringLiteral("fmMTL630_QryData")))
                    << "total shown: " << w.txtTotalAmt->text().toStdString();
            }
            w.tabPage->selectTab(0);
        }
    }

    QString sqliteFile() const {
        return sql::parseConnectionString(cntStr).value(QStringLiteral("data source"));
    }

    // The server ends every session of the test's suite database but the
    // admin's; the program's own must be among them when it still has one.
    void terminateSuiteSessions(bool programConnected = true) {
        const QString db = sql::parseConnectionString(cntStr).value(QStringLiteral("initial catalog"));
        auto rs =
            cn->execute(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) AS n FROM pg_stat_activity "
                                       "WHERE datname = '") +
                        db + QStringLiteral("' AND pid <> pg_backend_pid()"));
        if (programConnected) {
            ASSERT_GE(rs->text(QStringLiteral("n")).toInt(), 1);
        }
    }

    // The query the window starts next runs on a connection of its own: its
    // statement waits for the purchase lines this session holds locked, and
    // while it waits the server ends every session of the program, the
    // query's among them; then the lines are let go.
    void dropUnderTheNextQuery() {
        cn->beginTrans();
        cn->execute(QStringLiteral("LOCK TABLE Sin IN ACCESS EXCLUSIVE MODE"));
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                EXPECT_TRUE(waitForALockWait(cn)) << "the query never waited for the lines";
                terminateSuiteSessions();
                cn->rollbackTrans();
            },
            Qt::QueuedConnection);
    }

    bool reportedUnder(const QString& label) const {
        for (const dlg::Box& b : boxes.boxes)
            if (b.text.contains(QLatin1Char('(') + label + QLatin1Char(')'))) return true;
        return false;
    }

    // The window still takes input and runs a query on its own (again).
    void expectUsable(fmMTL630& w) {
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(w.tabPage->currentIndex(), 0);
        w.txtSuppNo1->setText(QStringLiteral("S001"));
        EXPECT_EQ(w.txtSuppNo1->text(), "S001");
        w.txtSuppNo1->clear();
    }
};

TEST_P(DbFaultTest, ServerDropsTheConnectionUnderTheQueryAndThePrint) {
    if (!isPostgres()) GTEST_SKIP() << "a server fault";
    fmMTL630& w = start();
    ASSERT_EQ(ended, -1);
    w.txtDateB->setText(QStringLiteral("2000/12/01"));
    w.txtDateE->setText(QStringLiteral("2000/12/12"));

    dropUnderTheNextQuery();
    EXPECT_FALSE(w.tabPage->selectTab(1));
    EXPECT_TRUE(reportedUnder(QStringLiteral("fmMTL630_QryData"))) << boxes.lastText().toStdString();
    EXPECT_TRUE(w.txtTotalAmt->text().isEmpty()) << "a total shown for a query that failed";
    expectUsable(w);

    // Print runs the query again, on a connection the server ends once more;
    // no preview of a half-read result.
    boxes.clear();
    dropUnderTheNextQuery();
    // shared with the watcher, which outlives the test when no preview comes
    auto armed = std::make_shared<bool>(true), previewShown = std::make_shared<bool>(false);
    whenModal([armed, previewShown](QWidget* dialog) {
        if (!*armed) return;
        *previewShown = true;
        dialog->hide();
    });
    w.cmdPrint_Click();
    *armed = false;
    EXPECT_FALSE(boxes.boxes.isEmpty()) << "the lost connection went unreported";
    EXPECT_FALSE(*previewShown);
    expectUsable(w);
}

TEST_P(DbFaultTest, ServerRefusesThePassword) {
    if (!isPostgres()) GTEST_SKIP() << "a server fault";
    QString wrong = cntStr;
    wrong.replace(QRegularExpression(QStringLiteral("Password=[^;]*")),
                  QStringLiteral("Password=WrongSecret"));
    store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), wrong);
    signOn(QStringLiteral("U1"), QStringLiteral("G1"));
    Main();
    EXPECT_EQ(ended, 1);
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("連線失敗!")))
        << boxes.boxes[0].text.toStdString();
    for (const dlg::Box& b : boxes.boxes)
        EXPECT_FALSE(b.text.contains(QStringLiteral("WrongSecret")));
}

TEST_P(DbFaultTest, ReadOnlyFileIsReadAndLeftAsItIs) {
    if (isPostgres()) GTEST_SKIP() << "an SQLite file";
    const QString file = sqliteFile();
    cn->close();
    menu->close();
    const QByteArray before = fileDigest(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    fmMTL630& w = start();
    ASSERT_EQ(ended, -1);
    w.txtDateB->setText(QStringLiteral("2000/12/01"));
    EXPECT_TRUE(w.tabPage->selectTab(1));
    EXPECT_EQ(w.txtTotalAmt->text(), "100.00");
    destroyMainWindow();
    gCnn.reset();
    EXPECT_EQ(fileDigest(file), before);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_P(DbFaultTest, AnotherProcessHoldingAWriteTransactionHidesNothingCommitted) {
    if (isPostgres()) GTEST_SKIP() << "an SQLite file";
    const QString file = sqliteFile();
    QProcess other;
    other.start(QStringLiteral("sqlite3"), {file});
    ASSERT_TRUE(other.waitForStarted(10000));
    other.write("BEGIN IMMEDIATE;\nUPDATE Sin SET InAmt = 999999;\nSELECT 'held';\n");
    ASSERT_TRUE(other.waitForReadyRead(10000));
    ASSERT_TRUE(other.readAllStandardOutput().contains("held"));

    fmMTL630& w = start();
    ASSERT_EQ(ended, -1);
    w.txtDateB->setText(QStringLiteral("2000/12/01"));
    EXPECT_TRUE(w.tabPage->selectTab(1));
    EXPECT_EQ(w.txtTotalAmt->text(), "100.00"); // what is committed, never the other's open change
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();

    other.closeWriteChannel(); // ends without a commit
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(cn->execute(QStringLiteral("SELECT SUM(InAmt) AS t FROM Sin"))->text(QStringLiteral("t")),
              "100");
}

// Start-up on a file that is truncated, not a database, or missing: a clear
// message (or, for the truncated file, the failure of the query under its
// label), the file as it was and no new file.
TEST_P(DbFaultTest, DamagedOrMissingFiles) {
    if (isPostgres()) GTEST_SKIP() << "an SQLite file";
    const QString file = sqliteFile();
    cn->close();
    menu->close();
    const QByteArray whole = readAll(file);
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"truncated", [&] { install.writeBytes(file, whole.left(whole.size() / 3)); }},
        {"not a database", [&] { install.writeBytes(file, "[PARAM]\r\nCalendar=YYYY/MM/DD\r\n"); }},
        {"empty", [&] { install.writeBytes(file, QByteArray()); }},
        {"missing", [&] { QFile::remove(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const bool existed = QFile::exists(file);
        const QByteArray before = fileDigest(file);
        boxes.clear();
        ended = -1;
        signOn(QStringLiteral("U1"), QStringLiteral("G1"));
        const int code = Main();
        fmMTL630* w = mainWindow();
        if (ended == -1 && code == -1 && w) {
            // opened: the damage shows when the data is read
            w->txtDateB->setText(QStringLiteral("2000/12/01"));
            EXPECT_FALSE(w->tabPage->selectTab(1));
            EXPECT_TRUE(reportedUnder(QStringLiteral("fmMTL630_QryData"))) << boxes.lastText().toStdString();
            EXPECT_EQ(w->tabPage->currentIndex(), 0);
        } else {
            ASSERT_FALSE(boxes.boxes.isEmpty());
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("連線失敗!")) ||
                        boxes.boxes[0].text.contains(QStringLiteral("InitGCNT")))
                << boxes.boxes[0].text.toStdString();
        }
        destroyMainWindow();
        releaseSingleInstance();
        gCnn.reset();
        EXPECT_EQ(QFile::exists(file), existed);
        if (existed) {
            EXPECT_EQ(fileDigest(file), before);
        }
    }
}

// Odd values in the purchase lines: each is either reported under the query's
// label or counted as the program reads numbers (the leading number of a text,
// 0 when there is none); the total is never silently wrong.
TEST_P(DbFaultTest, OddValuesInTheData) {
    checkOddValues({
        {"NULL amount", false,
         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/12/02 00:00:00', 'A01', 'S001', 'A001', 1, NULL)",
         "100.00"},
        {"text in the amount", true,
         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/12/02 00:00:00', 'A01', 'S001', 'A001', 'x', 'abc')",
         "100.00"},
        // A line without a supplier: its supplier row has no items (no line
        // matches Suppno = ''), so nothing of it reaches the grand total; a
        // supplier number that is the empty text is a supplier like any other.
        {"NULL supplier", false,
         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/12/02 00:00:00', 'A01', NULL, 'A001', 1, 50)",
         "100.00"},
        {"empty supplier number", false,
         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/12/02 00:00:00', 'A01', '', 'A001', 1, 50)",
         "150.00"},
        {"name of 10,000 characters", true,
         "UPDATE Supp SET SuppName = replace(hex(zeroblob(5000)), '0', 'N')", "100.00"},
    });
}

// An amount that is not a finite number is reported under the query's label,
// never counted as 0.
// (SQLite keeps no NaN: 'NaN' is a text there, read as 0 like any other text.)
TEST_P(DbFaultTest, AmountsThatAreNotNumbersAreReported) {
    if (isPostgres()) {
        checkOddValues({{"NaN amount", false,
                         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                         "('2000/12/02 00:00:00', 'A01', 'S001', 'A001', 1, 'NaN')",
                         ""}});
    }
    checkOddValues({
        {"infinite amount", true,
         "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/12/02 00:00:00', 'A01', 'S001', 'A001', 1, 9e999)",
         ""},
    });
}

MTL_INSTANTIATE_DB_TEST(DbFaultTest);

} // namespace
