/*
 * Tests the demo's pieces: the generated demo data, the shell command that writes the sign-on
 * again, the copying of programs into an installation, and a full installation that is stopped
 * part way. The data tests run once per database kind through the fixture. They check the row
 * counts, the date window, lines whose item or supplier is not in the master tables, that equal
 * sizes give equal data, and that a failure is rolled back. The installation test first counts how
 * often installDemo asks whether to stop, then stops it at each question in turn and checks that a
 * plain second run completes.
 */
#include "purchase_summary/demo_data.h"
#include "purchase_summary/demo_install.h"

#include "db/schema.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "testing/database/db_fixture.h"
#include "testing/file_bytes.h"
#include "testing/printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

using testing_support::DbTest;

// The fixture adds scalar, which gives the first column of the first row as text, or the empty
// text when there is no row.
class DemoDataTest : public DbTest {
protected:
    QString scalar(const QString& sqlText) {
        auto rs = cn->execute(sqlText);
        return rs->eof() ? QString() : rs->text(0);
    }
};

TEST_P(DemoDataTest, FillsMasterTablesAndSlipLinesReproducibly) {
    createDatabase(SchemaKind::Suite, cntStr);
    DemoDataSize size;
    size.suppliers = 7;
    size.items = 30;
    size.stores = 3;
    size.lines = 500;
    size.days = 60;
    size.lastDay = QDate(2026, 12, 13);
    generateDemoData(cn, size);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Supp"), "7");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STK"), "30");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Corp"), "3");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin"), "500");
    // With lastDay 2026/12/13 and 60 days, the window runs from 2026/10/15 to the end of
    // 2026/12/13: 17 days of October, 30 of November and 13 of December.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE SInDate < '2026/10/15 00:00:00' OR SInDate > "
                     "'2026/12/13 23:59:59'"),
              "0");
    // Some lines are returns, and on every line the amount and the quantity have the same sign.
    EXPECT_NE(scalar("SELECT COUNT(*) FROM Sin WHERE InAmt < 0 AND InQty < 0"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE (InAmt < 0) <> (InQty < 0)"), "0");
    // Exactly two distinct item numbers in the lines have no STK row, and exactly one line names a
    // supplier with no Supp row.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT STKNo) FROM Sin WHERE STKNo NOT IN (SELECT STKNo FROM STK)"),
              "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sin WHERE SuppNo NOT IN (SELECT SuppNo FROM Supp)"), "1");
    EXPECT_FALSE(scalar("SELECT SuppName FROM Supp WHERE SuppNo = 'S0001'").isEmpty());
    // The total is kept as text so the second database can be compared against it digit for digit.
    const QString total = scalar("SELECT SUM(InAmt) FROM Sin");

    // The same seed gives the same data.
    const QString second = newDatabase("again");
    createDatabase(SchemaKind::Suite, second);
    auto other = connect(second);
    generateDemoData(other, size);
    auto rs = other->execute("SELECT SUM(InAmt) FROM Sin");
    EXPECT_EQ(rs->text(0), total);
}

// Only Supp exists, so a later insert into another table fails, and an empty Supp shows that the
// supplier rows written before it were undone.
TEST_P(DemoDataTest, FailureLeavesNothingHalfWritten) {
    // Without the tables the first insert fails and the transaction is undone.
    exec(cn, "CREATE TABLE Supp (SuppNo varchar(20), SuppName varchar(80), SuppSName varchar(40), taxrate "
             "numeric(6,4), FileDate varchar(30))");
    DemoDataSize size;
    size.lines = 10;
    EXPECT_THROW(generateDemoData(cn, size), Failure);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Supp"), "0");
}

MTL_INSTANTIATE_DB_TEST(DemoDataTest);

// The command that writes the demo's hand-over again reaches the tool with
// its arguments whole, blanks and apostrophes in the folders included.
TEST(DemoSignOnCommand, ReachesTheToolWithItsArgumentsWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder names hold a blank and an apostrophe, the characters a shell splits or quotes on.
    const QString toolFolder = dir.path() + "/it's a tool";
    ASSERT_TRUE(QDir().mkpath(toolFolder));
    const QString tool = toolFolder + "/mtl630-demo";
    {
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString root = dir.path() + "/de mo's";
    QProcess sh;
    sh.start("/bin/sh", {"-c", demoSignOnCommand(tool, root)});
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece that follows the last newline.
    const QStringList args = QString::fromUtf8(sh.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The data source keeps the whole root, with its blank and apostrophe, inside a single
    // argument.
    EXPECT_EQ(args, QStringList({"signon", "--menu-connect",
                                 "Provider=SQLite;Data Source=" + root + "/DAT/KVMENU.DB", "--user", "DEMO",
                                 "--group", "DEMO"}));
}

// A packaged installation keeps the programs beside the demo tool; the demo
// gets copies of its own, so it reads its own settings and writes its own logs.
TEST(DemoPrograms, CopiedWholeIntoTheInstallationOnlyWhenChanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.path() + "/package/EXE";
    const QString root = dir.path() + "/demo";
    ASSERT_TRUE(QDir().mkpath(from));
    const auto put = [](const QString& path, const QByteArray& bytes, QFile::Permissions mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        f.setPermissions(mode);
    };
    const QFile::Permissions exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions data = QFile::ReadOwner | QFile::WriteOwner;
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    put(from + "/MTL630", "program", exe);
    put(from + "/MTL630-report", "twin", exe);
    put(from + "/KVMSG.MDB", "catalogue", data);
    // The installation copies only the three demo files, never this fourth program.
    put(from + "/mtl-dbtool", "tool", exe); // not part of a demo installation

    struct Step {
        const char* what;
        std::function<void()> before;
        QStringList copied;
    };
    // The first install copies all three files, a second install with nothing changed copies none,
    // and after a rebuild only the rebuilt file is copied.
    const Step steps[] = {
        {"first install", [] {}, {"MTL630", "MTL630-report", "KVMSG.MDB"}},
        {"nothing changed", [] {}, {}},
        {"the twin rebuilt",
         [&] {
             // The content changes, and the modification time is moved a minute past now, so the
             // source is later than the copy made in the first step.
             put(from + "/MTL630-report", "twin, newer", exe);
             QFile f(from + "/MTL630-report");
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
         },
         {"MTL630-report"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        // The returned list names the files copied in that step.
        EXPECT_EQ(installDemoPrograms(from, root), step.copied);
        for (const char* name : {"MTL630", "MTL630-report", "KVMSG.MDB"})
            EXPECT_EQ(bytesOf(root + "/EXE/" + name), bytesOf(from + "/" + name)) << name;
        EXPECT_TRUE(QFileInfo(root + "/EXE/MTL630-report").isExecutable());
        EXPECT_FALSE(QFileInfo::exists(root + "/EXE/mtl-dbtool"));
        // Counting hidden files as well shows that no temporary file remains beside the three
        // copies.
        EXPECT_EQ(QDir(root + "/EXE").entryList(QDir::Hidden | QDir::Files).size(), 3)
            << "no partial copy left";
    }

    // The installation's own folder as the source: nothing to copy, nothing lost.
    EXPECT_EQ(installDemoPrograms(root + "/EXE", root), QStringList());
    EXPECT_EQ(bytesOf(root + "/EXE/MTL630"), "program");
    // A build tree has no programs beside the tool: nothing is copied.
    const QString bare = dir.path() + "/bare";
    ASSERT_TRUE(QDir().mkpath(bare));
    EXPECT_EQ(installDemoPrograms(bare, dir.path() + "/other"), QStringList());
}

} // namespace

namespace {

// Opens a separate SQLite connection to the database file, reads one value and closes the
// connection again; the recordset is released before the connection closes.
QString countOf(const QString& database, const QString& sqlText) {
    sql::Connection c;
    c.open(QStringLiteral("Provider=SQLite;Data Source=") + database);
    auto rs = c.execute(sqlText);
    QString n = rs->eof() ? QString() : rs->text(0);
    rs.reset();
    c.close();
    return n;
}

} // namespace

// An installation stopped at any of its steps (a signal the tool took) ends
// with the cancel and leaves no file half made: nothing lies beside the
// files, and what is in place is whole, since the next installation keeps
// it and then works.
TEST(DemoInstall, StoppedAtAnyStepLeavesNothingHalfMade) {
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    const QString catalogue = source.filePath("KVMSG.MDB");
    // A 70000-byte catalogue, so copying it is more than a single write.
    const QByteArray catalogueBytes(70000, 'k');
    {
        QFile f(catalogue);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(catalogueBytes), catalogueBytes.size());
    }
    // A first run that is never stopped counts how many times installDemo asks the stop callback;
    // at least five questions are expected.
    int asked = 0;
    {
        QTemporaryDir whole;
        installDemo(whole.path(), catalogue, 50, {}, {}, [&] {
            ++asked;
            return false;
        });
    }
    ASSERT_GE(asked, 5) << "a step goes unasked";
    // Each pass stops the installation at a different question, from the first to the last.
    for (int stopAt = 1; stopAt <= asked; ++stopAt) {
        SCOPED_TRACE(testing::Message() << "stopped at question " << stopAt << " of " << asked);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        int n = 0;
        try {
            // n counts the questions in this run, and the answer becomes yes at question stopAt.
            installDemo(dir.path(), catalogue, 50, {}, {}, [&] { return ++n >= stopAt; });
            ADD_FAILURE() << "not stopped";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), FailNo::Cancelled) << f.description().toStdString();
        }
        // No file ending in ".new" may remain in DAT or EXE after the cancel.
        for (const char* sub : {"DAT", "EXE"}) {
            const QStringList left = QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden);
            for (const QString& name : left)
                EXPECT_FALSE(name.endsWith(".new")) << sub << "/" << name.toStdString();
        }
        // A second run without a stop callback must complete on top of whatever the stopped run
        // left. The checks that follow show the database holds its 50 lines, the menu grants
        // MTL630 once, the catalogue matches byte for byte, and the settings file is complete.
        installDemo(dir.path(), catalogue, 50);
        EXPECT_EQ(countOf(dir.filePath("DAT/DEMO.DB"), "SELECT COUNT(*) FROM Sin"), "50");
        EXPECT_EQ(
            countOf(dir.filePath("DAT/KVMENU.DB"), "SELECT COUNT(*) FROM KV_Right WHERE ProgID = 'MTL630'"),
            "1");
        EXPECT_EQ(testing_support::readAll(dir.filePath("EXE/KVMSG.MDB")), catalogueBytes);
        const QByteArray ini = testing_support::readAll(dir.filePath("DAT/KVPARAM.INI"));
        EXPECT_TRUE(ini.contains("CustName=") && ini.contains("AmtFmt=#,##0.00")) << ini.toStdString();
    }
}
