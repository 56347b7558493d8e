/*
 * Tests record locking by RNo and by unique key (TXChkLock, TXChkLockByKey, TXUnLock,
 * TXUnLockByKEY) on each database the fixture is instantiated for. SetUp seeds three Supp rows:
 * one free, one held by another workstation with a known time, and one whose key holds an
 * apostrophe. The helpers read a row's RNo, EditInfo and EditTime back. Each test scripts the
 * user's replies through the boxes interceptor, then checks the returned flag, the stored holder,
 * the prompt text and the error records. Other connections and racer processes stand in for rival
 * workstations.
 */
#include "db/locking.h"

#include "db/numbering.h"
#include "db/records.h"
#include "db/tests/race.h"
#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using testing_support::SuiteDbTest;

namespace {

// Seeds the rows every test starts from and reads them back by SuppNo; quotExact lets the helpers
// address the key S'03, whose apostrophe would otherwise end the literal.
class LockingTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        // Seeding is skipped when the base fixture failed or skipped, since there may be no
        // database to write to.
        if (HasFatalFailure() || IsSkipped()) return;
        // TXChkLock stamps gvWorkStation as the holder and TXChkLockByKey stamps gvUserID, as the
        // holder checks below show (PC01 after a take by RNo, U01 after a take by key).
        gvWorkStation = "PC01";
        gvUserID = "U01";
        // S01 has NULL EditInfo, S02 is held by PC07 and S'03 has an empty EditInfo; NULL and ''
        // both count as free. The doubled quote stores the key as S'03.
        exec(cn, "INSERT INTO Supp (SuppNo, SuppName) VALUES ('S01', 'A');\n"
                 "INSERT INTO Supp (SuppNo, SuppName, EditInfo) VALUES ('S02', 'B', 'PC07');\n"
                 "INSERT INTO Supp (SuppNo, SuppName, EditInfo) VALUES ('S''03', 'C', '')");
        // Each dialect gets its own date literal, but both must read back as 2024/01/02 03:04:05,
        // the text the prompt and the since() check expect.
        exec(cn, "UPDATE Supp SET EditTime = " +
                     QString(isPostgres() ? "'2024-01-02 03:04:05'" : "'2024/01/02 03:04:05'") +
                     " WHERE SuppNo = 'S02'");
    }
    long long rno(const QString& suppNo) {
        return cn->execute("SELECT RNo FROM Supp WHERE SuppNo = " + quotExact(suppNo))->text(0).toLongLong();
    }
    QString holder(const QString& suppNo) {
        return cn->execute("SELECT EditInfo FROM Supp WHERE SuppNo = " + quotExact(suppNo))->text(0);
    }
    QString since(const QString& suppNo) {
        return cn->execute("SELECT EditTime FROM Supp WHERE SuppNo = " + quotExact(suppNo))->text(0);
    }
};

// Taking a free row stamps the holder and time without asking. Releasing clears EditInfo to an
// empty string, and releasing an RNo that no row has still reports success.
TEST_P(LockingTest, TakesAFreeRecordAndReleasesIt) {
    EXPECT_TRUE(TXChkLock("Supp", rno("S01")));
    EXPECT_EQ(holder("S01"), "PC01");
    EXPECT_FALSE(since("S01").isEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    exec(cn, "UPDATE Supp SET EditInfo = NULL WHERE SuppNo = 'S01'");
    EXPECT_TRUE(TXChkLock("Supp", rno("S01"))); // NULL is free too
    EXPECT_TRUE(TXUnLock("Supp", rno("S01")));
    EXPECT_EQ(holder("S01"), "");
    EXPECT_TRUE(TXUnLock("Supp", 9999)); // nothing to release
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// With a No reply the held row is left exactly as it was. A Yes reply takes it over, and the row
// then counts as held again, even against the workstation that now holds it.
TEST_P(LockingTest, AHeldRecordAsksBeforeTakingOver) {
    // Replies are queued for the boxes that follow; the test below queues two for two prompts.
    boxes.answer(dlg::Answer::No);
    EXPECT_FALSE(TXChkLock("Supp", rno("S02")));
    ASSERT_EQ(boxes.boxes.size(), 1);
    const dlg::Box box = boxes.boxes.first();
    EXPECT_EQ(box.text,
              "<TXChkLOCK>\r\n本筆記錄已被工作站(PC07)鎖定編輯\r\n    鎖定時間:2024/01/02 03:04:05\r\n"
              "    是否要繼續執行作業?");
    EXPECT_EQ(box.title, "資料使用中");
    EXPECT_EQ(box.icon, dlg::Icon::Warning);
    EXPECT_EQ(box.buttons, dlg::Buttons::YesNo);
    // gvPrompt keeps the text of the last box shown.
    EXPECT_EQ(gvPrompt, box.text);
    EXPECT_EQ(holder("S02"), "PC07");
    EXPECT_EQ(since("S02"), "2024/01/02 03:04:05");

    boxes.answer(dlg::Answer::Yes);
    EXPECT_TRUE(TXChkLock("Supp", rno("S02")));
    EXPECT_EQ(holder("S02"), "PC01");
    // Our own stale lock is reported like any other.
    boxes.answer(dlg::Answer::No);
    EXPECT_FALSE(TXChkLock("Supp", rno("S02")));
    EXPECT_TRUE(boxes.lastText().contains("(PC01)"));
    // Another workstation's lock is released all the same.
    exec(cn, "UPDATE Supp SET EditInfo = 'PC09' WHERE SuppNo = 'S01'");
    EXPECT_TRUE(TXUnLock("Supp", rno("S01")));
    EXPECT_EQ(holder("S01"), "");
}

// An RNo with no row shows a single Ok box, writes no error record and stamps no row.
TEST_P(LockingTest, AMissingRecordShowsTheCatalogueMessage) {
    EXPECT_FALSE(TXChkLock("Supp", 9999));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.first().buttons, dlg::Buttons::Ok);
    EXPECT_EQ(gvPrompt, boxes.boxes.first().text);
    EXPECT_EQ(errorRecords("TXChkLock"), 0);
    EXPECT_EQ(cn->execute("SELECT COUNT(*) FROM Supp WHERE EditInfo = 'PC01'")->text(0), "0");
}

// A holder with an apostrophe is one literal: it is stored whole and compared whole.
TEST_P(LockingTest, HoldersWithApostrophesAreQuoted) {
    // The apostrophe must reach the row as part of the value, not end the literal early.
    gvWorkStation = "O'Brien-PC";
    EXPECT_TRUE(TXChkLock("Supp", rno("S01")));
    EXPECT_EQ(holder("S01"), "O'Brien-PC");
    gvWorkStation = "PC01";
    // The row is now held by O'Brien-PC, so PC01 is asked and takes it over with Yes.
    boxes.answer(dlg::Answer::Yes);
    EXPECT_TRUE(TXChkLock("Supp", rno("S01")));
    EXPECT_EQ(holder("S01"), "PC01");
    // This user ID reads like extra SET text. It is stored whole, and S'03 is reached by its key,
    // so neither value changes the statement.
    gvUserID = "x', EditInfo = 'owned";
    EXPECT_TRUE(TXChkLockByKey("Supp", "S'03"));
    EXPECT_EQ(holder("S'03"), "x', EditInfo = 'owned");
    EXPECT_EQ(errorRecords("TXChkLock") + errorRecords("TXChkLockByKey"), 0);
}

// A holder whose characters SQLite reads back otherwise (U+FFFE, U+FFFF)
// used to leave a lock nobody could take over: the take's condition named
// the holder as read, never matched, and the user was asked again and again.
TEST_P(LockingTest, AHolderWithCharactersTheDatabaseReadsOtherwiseIsTakenOver) {
    // Each odd holder takes both free rows, then PC01 and U01 take them over with one Yes each.
    // They must succeed on the first prompt; a failed take would leave the lock stuck.
    for (const QString& odd :
         {QStringLiteral(u"PC\uFFFF"), QStringLiteral(u"PC\uFFFE"), QStringLiteral(u"U\uFFFF")}) {
        SCOPED_TRACE(odd.toStdString());
        gvWorkStation = odd;
        gvUserID = odd;
        ASSERT_TRUE(TXChkLock("Supp", rno("S01")));
        ASSERT_TRUE(TXChkLockByKey("Supp", "S'03"));
        gvWorkStation = "PC01";
        gvUserID = "U01";
        // Old boxes are cleared so that the count of 2 below means exactly one prompt per
        // take-over.
        boxes.boxes.clear();
        boxes.answer(dlg::Answer::Yes);
        boxes.answer(dlg::Answer::Yes);
        EXPECT_TRUE(TXChkLock("Supp", rno("S01")));
        EXPECT_TRUE(TXChkLockByKey("Supp", "S'03"));
        EXPECT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(holder("S01"), "PC01");
        EXPECT_EQ(holder("S'03"), "U01");
        // Both rows are released so the next odd holder starts from free rows.
        ASSERT_TRUE(TXUnLock("Supp", rno("S01")));
        ASSERT_TRUE(TXUnLockByKEY("Supp", "S'03"));
    }
    EXPECT_EQ(errorRecords("TXChkLock") + errorRecords("TXChkLockByKey"), 0);
}

// The take is one conditional UPDATE that matches only a free row of that key. A held row such as
// S02 is left untouched.
TEST_P(LockingTest, ByKeyAddressesTheTablesUniqueKey) {
    EXPECT_TRUE(TXChkLockByKey("Supp", "S01"));
    EXPECT_EQ(gvSQL, "UPDATE Supp SET  EditInfo = 'U01',  EditTime = " + gvNowFunc +
                         " WHERE 'S01' = SuppNo AND (EditInfo IS NULL OR EditInfo = '')");
    EXPECT_EQ(holder("S01"), "U01");
    EXPECT_EQ(holder("S02"), "PC07");

    boxes.answer(dlg::Answer::No);
    EXPECT_FALSE(TXChkLockByKey("Supp", "S02"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.first().text,
              "<TXChkLOCKByKey>\r\nUSERIDPC07\r\nEDITTIME2024/01/02 03:04:05\r\nConfirmEXEC?");
    EXPECT_EQ(boxes.boxes.first().icon, dlg::Icon::Question);
    EXPECT_EQ(boxes.boxes.first().title, "");

    // An unknown key and a key shaped like an always-true condition both match no row and give the
    // ErrorKey prompt.
    EXPECT_FALSE(TXChkLockByKey("Supp", "S99"));
    EXPECT_EQ(gvPrompt, "ErrorKey");
    EXPECT_EQ(boxes.lastText(), "ErrorKey");
    EXPECT_FALSE(TXChkLockByKey("Supp", "x' OR '1'='1"));
    EXPECT_EQ(gvPrompt, "ErrorKey");

    EXPECT_TRUE(TXUnLockByKEY("Supp", "S01"));
    EXPECT_EQ(holder("S01"), "");
    EXPECT_EQ(holder("S02"), "PC07");

    // A table without a unique text key cannot be locked by key.
    EXPECT_FALSE(TXChkLockByKey("Sin", "A"));
    EXPECT_EQ(errorRecords("TXChkLockByKey"), 1);
    EXPECT_FALSE(TXUnLockByKEY("Sin", "A"));
    EXPECT_EQ(errorRecords("TXUnLockByKEY"), 1);
}

// Any table of the suite's programs can be locked by key: the database names
// its key column. A table whose key the database does not declare as one
// column is refused; the suite's own tables keep their known keys.
TEST_P(LockingTest, ByKeyFindsTheKeyTheDatabaseDeclares) {
    // Both dialects get an auto-numbered RNo key, so the cases differ only in how the key column
    // is declared.
    const QString rnoColumn = isPostgres() ? "RNo integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                           : "RNo INTEGER PRIMARY KEY AUTOINCREMENT";
    const QString lockColumns =
        QString(", EditInfo varchar(20), EditTime ") + (isPostgres() ? "timestamp" : "datetime");
    // Only tables whose key the database declares as a single unique column are lockable. That
    // covers a UNIQUE column, a unique index and a text primary key. A composite key, two unique
    // columns, a partial unique index or no key at all is refused.
    const struct {
        const char* table;
        QString create;
        const char* keyColumn; // where the row's key text goes
        bool lockable;
    } cases[] = {
        {"Gadget",
         "CREATE TABLE Gadget (" + rnoColumn + ", GadgetNo varchar(20) NOT NULL UNIQUE" + lockColumns + ")",
         "GadgetNo", true},
        {"Widget",
         "CREATE TABLE Widget (" + rnoColumn + ", WidgetNo varchar(20)" + lockColumns +
             ");\n"
             "CREATE UNIQUE INDEX WidgetByNo ON Widget (WidgetNo)",
         "WidgetNo", true},
        {"Tag", "CREATE TABLE Tag (TagCode varchar(10) PRIMARY KEY" + lockColumns + ")", "TagCode", true},
        {"Pair",
         "CREATE TABLE Pair (" + rnoColumn + ", A varchar(5), B varchar(5)" + lockColumns +
             ", UNIQUE (A, B))",
         "A", false},
        {"TwoKeys",
         "CREATE TABLE TwoKeys (" + rnoColumn + ", A varchar(5) UNIQUE, B varchar(5) UNIQUE" + lockColumns +
             ")",
         "A", false},
        {"Partial",
         "CREATE TABLE Partial (" + rnoColumn + ", Code varchar(5)" + lockColumns +
             ");\n"
             "CREATE UNIQUE INDEX PartialCode ON Partial (Code) WHERE Code <> ''",
         "Code", false},
        {"OnlyRNo", "CREATE TABLE OnlyRNo (" + rnoColumn + ", Name varchar(5)" + lockColumns + ")", "Name",
         false},
    };
    // Each refused table adds one record for TXChkLockByKey and one for TXUnLockByKEY. The running
    // count checks that lockable tables add none.
    int refused = 0;
    for (const auto& c : cases) {
        exec(cn, c.create);
        exec(cn, QString("INSERT INTO %1 (%2) VALUES ('K1')").arg(c.table, c.keyColumn));
        const QString held = QString("SELECT EditInfo FROM %1 WHERE %2 = 'K1'").arg(c.table, c.keyColumn);
        EXPECT_EQ(TXChkLockByKey(c.table, "K1"), c.lockable) << c.table;
        if (c.lockable) {
            EXPECT_EQ(cn->execute(held)->text(0), "U01") << c.table;
            // K2 has no row, so after a successful take the same table still reports ErrorKey.
            EXPECT_FALSE(TXChkLockByKey(c.table, "K2")) << c.table;
            EXPECT_EQ(gvPrompt, "ErrorKey") << c.table;
            EXPECT_TRUE(TXUnLockByKEY(c.table, "K1")) << c.table;
            EXPECT_EQ(cn->execute(held)->text(0), "") << c.table;
        } else {
            ++refused;
            // A refused table leaves its row unstamped.
            EXPECT_EQ(cn->execute(held)->text(0), "") << c.table;
            EXPECT_FALSE(TXUnLockByKEY(c.table, "K1")) << c.table;
        }
        EXPECT_EQ(errorRecords("TXChkLockByKey"), refused) << c.table;
        EXPECT_EQ(errorRecords("TXUnLockByKEY"), refused) << c.table;
    }

    // a suite table whose database lost its declared key still locks by its known column
    exec(cn, "DROP TABLE Supp;\n"
             "CREATE TABLE Supp (" +
                 rnoColumn + ", SuppNo varchar(20), SuppName varchar(20)" + lockColumns +
                 ");\n"
                 "INSERT INTO Supp (SuppNo) VALUES ('S01')");
    // Supp is rebuilt without any unique declaration, yet by-key locking still finds SuppNo and
    // writes no new error record.
    EXPECT_TRUE(TXChkLockByKey("Supp", "S01"));
    EXPECT_EQ(holder("S01"), "U01");
    EXPECT_EQ(errorRecords("TXChkLockByKey"), refused);
}

// Another workstation takes the lock between our check and our take: the take
// must not overwrite it, and the user is asked again, naming the new holder.
TEST_P(LockingTest, ATakeOverBetweenCheckAndTakeIsShownAgain) {
    // This second connection plays the rival workstation.
    auto other = connect(cntStr);
    // On the first prompt the rival stamps PC08 and the reply is Yes. Every later prompt is
    // answered No.
    struct Sneak : dlg::Interceptor {
        std::shared_ptr<sql::Connection> cn;
        QStringList texts;
        dlg::Answer message(const dlg::Box& box) override {
            texts << box.text;
            if (texts.size() == 1) cn->execute("UPDATE Supp SET EditInfo = 'PC08' WHERE SuppNo = 'S02'");
            return texts.size() == 1 ? dlg::Answer::Yes : dlg::Answer::No;
        }
        std::optional<QString> input(const dlg::Box&) override { return std::nullopt; }
    } sneak;
    sneak.cn = other;
    dlg::setInterceptor(&sneak);
    // The first prompt names PC07. The take-over then finds PC08 instead and must not overwrite
    // it. A second prompt names PC08 and the No reply makes the call fail.
    const bool taken = TXChkLock("Supp", rno("S02"));
    // The fixture's interceptor is restored so later checks and tests see its boxes.
    dlg::setInterceptor(&boxes);
    EXPECT_FALSE(taken);
    ASSERT_EQ(sneak.texts.size(), 2);
    EXPECT_TRUE(sneak.texts[0].contains("(PC07)"));
    EXPECT_TRUE(sneak.texts[1].contains("(PC08)"));
    EXPECT_EQ(holder("S02"), "PC08");
}

// The race runs twice, first by RNo and then by key. Each of the eight processes gets a
// workstation name, an error file, the table and either the RNo or the key.
TEST_P(LockingTest, EightWorkstationsRaceForOneFreeRecord) {
    for (const bool byKey : {false, true}) {
        // The row is freed before each round so all eight racers find it free.
        exec(cn, "UPDATE Supp SET EditInfo = '' WHERE SuppNo = 'S01'");
        QList<QStringList> args;
        for (int i = 1; i <= 8; ++i)
            args << QStringList{QStringLiteral("WS%1").arg(i), install.log() + "/race.ERR", "Supp",
                                byKey ? QString("S01") : QString::number(rno("S01"))};
        const auto racers = testing_support::race(byKey ? "lockkey" : "lock", cntStr, args);
        int winners = 0;
        QString winner;
        for (size_t i = 0; i < racers.size(); ++i) {
            // The winner must have taken the row without any prompt. Each loser must print false
            // along with the prompt naming the holder.
            if (racers[i].out.contains("RESULT true")) {
                ++winners;
                winner = args[static_cast<int>(i)].first();
                EXPECT_FALSE(racers[i].out.contains("BOX ")) << racers[i].out.toStdString();
            } else {
                EXPECT_TRUE(racers[i].out.contains("RESULT false")) << racers[i].out.toStdString();
                // Each loser was told who holds it now.
                EXPECT_TRUE(racers[i].out.contains(byKey ? "USERID" : "工作站("))
                    << racers[i].out.toStdString();
            }
        }
        EXPECT_EQ(winners, 1) << (byKey ? "TXChkLockByKey" : "TXChkLock");
        // Exactly one racer won, and the stored holder is that racer's name.
        EXPECT_EQ(holder("S01"), winner);
    }
}

// Another workstation holds the record in its open transaction (a row lock on
// a server, the write lock of an SQLite file). Locking and numbering wait no
// longer than the connection's lock wait, which follows its time-out (here 1
// second, so 6), and report the wait as such under their own label.
TEST_P(LockingTest, AWaitForARecordAnotherWorkstationHoldsEnds) {
    // The counter row starts at 5 so the test can confirm that a failed draw keeps nothing.
    exec(cn, "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SIN', 'A01', 5)");
    // The global connection is opened with a 1 second connection time-out, from which its lock
    // wait of 6 seconds follows.
    gCnn = std::make_shared<sql::Connection>();
    gCnn->setConnectionTimeout(1);
    gCnn->setCommandTimeout(0);
    gCnn->open(cntStr);
    ASSERT_EQ(gCnn->lockWaitSeconds(), 6);
    // Each case pairs the rival's blocking statement with the call expected to give up under that
    // label.
    const struct {
        const char* label;
        const char* held; // the other workstation's statement in its transaction
        std::function<bool()> call;
    } cases[] = {
        {"TXChkLock", "UPDATE Supp SET SuppName = 'x' WHERE SuppNo = 'S01'",
         [this] { return TXChkLock("Supp", rno("S01")); }},
        {"TXChkLockByKey", "UPDATE Supp SET SuppName = 'x' WHERE SuppNo = 'S01'",
         [] { return TXChkLockByKey("Supp", "S01"); }},
        {"getNoMDB", "UPDATE xxNO SET NoNext = 5 WHERE NoCode = 'SIN'",
         [] {
             long long n = 0;
             return getNoMDB("SIN", "A01", n);
         }},
        // inside the caller's own transaction, which is rolled back with it
        {"getNoMDB", "UPDATE xxNO SET NoNext = 5 WHERE NoCode = 'SIN'",
         [this] {
             // The caller's transaction is rolled back together with the failed draw, so the
             // caller's later commit throws.
             gCnn->beginTrans();
             if (isPostgres()) // SQLite's writer would already wait here
                 gCnn->execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('MINE', 'x')");
             long long n = 0;
             const bool ok = getNoMDB("SIN", "A01", n);
             EXPECT_FALSE(gCnn->inTransaction());
             EXPECT_THROW(gCnn->commitTrans(), Failure) << "the caller's commit kept nothing, and says so";
             return ok;
         }},
    };
    // For each case the rival opens a transaction and holds the row. The call must fail, add one
    // error record, show a box naming its label and other workstations, log RecordLocked and leave
    // gCnn outside any transaction.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        auto other = connect(cntStr);
        other->beginTrans(true);
        other->execute(c.held);
        const int before = errorRecords(c.label);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(errorRecords(c.label), before + 1);
        ASSERT_FALSE(boxes.boxes.isEmpty());
        EXPECT_TRUE(boxes.boxes.first().text.contains("(" + QString(c.label) + ")"));
        EXPECT_TRUE(boxes.boxes.first().text.contains("其他工作站"))
            << boxes.boxes.first().text.toStdString();
        EXPECT_TRUE(errorLog().contains(QString::number(FailNo::RecordLocked)));
        EXPECT_FALSE(gCnn->inTransaction());
        // After the rival rolls back, no stamp, counter change or inserted parameter may remain,
        // and the row can be locked and released again.
        other->rollbackTrans();
        // nothing was kept, nothing stays locked
        EXPECT_EQ(holder("S01"), "");
        EXPECT_EQ(cn->execute("SELECT NoNext FROM xxNO WHERE NoCode = 'SIN'")->text(0), "5");
        EXPECT_EQ(cn->execute("SELECT COUNT(*) FROM xxPARAM WHERE ParamID = 'MINE'")->text(0), "0");
        EXPECT_TRUE(TXChkLock("Supp", rno("S01")));
        EXPECT_TRUE(TXUnLock("Supp", rno("S01")));
    }
}

// Runs every LockingTest against each database the fixture supports.
MTL_INSTANTIATE_DB_TEST(LockingTest);

} // namespace
