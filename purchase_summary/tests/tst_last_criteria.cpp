// The criteria of the last query, kept per user in the settings store and read
// back by the window and by runs without one.
#include "purchase_summary/last_criteria.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class LastCriteriaTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvUserID = QStringLiteral("U1");
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = QStringLiteral("/");
        QFile::remove(store::fileOf(program::id()));
    }
    void TearDown() override { QFile::remove(store::fileOf(program::id())); }
};

TEST_F(LastCriteriaTest, RoundTripKeepsEveryCriterionPerUser) {
    EXPECT_FALSE(readLastCriteria().found) << "nothing run yet";
    EXPECT_TRUE(readLastCriteria().problem.isEmpty());

    // a Minguo site: the dates are kept Gregorian
    gvCalendar = QStringLiteral("CC/MM/DD");
    saveLastCriteria({"89/12/02", "89/12/05", "A01", "A02", " S001", "S9 "});
    EXPECT_EQ(store::GetSetting(program::id(), "LastQuery_U1", "DateB"), "2000/12/02");
    EXPECT_EQ(store::GetSetting(program::id(), "LastQuery_U1", "DateE"), "2000/12/05");

    const LastCriteria last = readLastCriteria();
    EXPECT_TRUE(last.found);
    EXPECT_TRUE(last.problem.isEmpty()) << last.problem.toStdString();
    EXPECT_EQ(last.dateB, QDate(2000, 12, 2));
    EXPECT_EQ(last.dateE, QDate(2000, 12, 5));
    EXPECT_EQ(last.glcom1, "A01");
    EXPECT_EQ(last.glcom2, "A02");
    // numbers come back as typed, blanks and all
    EXPECT_EQ(last.suppNo1, " S001");
    EXPECT_EQ(last.suppNo2, "S9 ");

    gvUserID = QStringLiteral("U2");
    EXPECT_FALSE(readLastCriteria().found) << "another user's criteria";
    saveLastCriteria({"2001/01/01", "2001/01/31", "", "", "", ""});
    gvUserID = QStringLiteral("U1");
    EXPECT_EQ(readLastCriteria().glcom1, "A01") << "one user's save leaves the other's";
}

// Dates as a store may hold them: Gregorian, or with a two- or three-digit
// Minguo year from an earlier version; anything else is no date.
TEST_F(LastCriteriaTest, StoredDatesTheirFormsAndWhatIsNoDate) {
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"2000/12/02", QDate(2000, 12, 2)},
        {" 2000/12/02 ", QDate(2000, 12, 2)},
        {"115/11/01", QDate(2026, 11, 1)},
        {"089/12/05", QDate(2000, 12, 5)},
        {"89/12/02", QDate(2000, 12, 2)},
        {"2000/1/2", QDate(2000, 1, 2)},
        {"2000/02/30", QDate()},
        {"2/12/02", QDate()},
        {"12/05", QDate()},
        {"", QDate()},
        {"yesterday", QDate()},
        {"2000/12/02/01", QDate()},
        {"20000/12/02", QDate()},
        {"2000/123/02", QDate()},
        {"2000/-1/02", QDate()},
        {"2000/12/ 2", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDate> got = storedCriteriaDate(QString::fromUtf8(c.text));
        if (c.date.isValid())
            EXPECT_EQ(got, c.date);
        else
            EXPECT_FALSE(got.has_value()) << got->toString().toStdString();
    }
}

// A period that is no longer one gives neither date, so that the window keeps
// this month in both fields, and says why; the other criteria still come back.
TEST_F(LastCriteriaTest, BadPeriodGivesNeitherDateButTheNumbers) {
    const struct {
        const char* dateB;
        const char* dateE;
    } cases[] = {{"2000/02/30", "2000/12/05"}, {"2000/12/02", ""}, {"yesterday", "2000/12/05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dateB << " - " << c.dateE);
        store::saveSettings(program::id(), "LastQuery_U1",
                            {{"DateB", c.dateB}, {"DateE", c.dateE}, {"GLCOM1", "A01"}, {"SuppNo2", "S001"}});
        const LastCriteria last = readLastCriteria();
        EXPECT_TRUE(last.found);
        EXPECT_FALSE(last.dateB.has_value());
        EXPECT_FALSE(last.dateE.has_value());
        EXPECT_EQ(last.glcom1, "A01");
        EXPECT_EQ(last.suppNo2, "S001");
        EXPECT_EQ(last.problem, QStringLiteral("上次的查詢期間 (") + QString::fromUtf8(c.dateB) +
                                    QStringLiteral(" 至 ") + QString::fromUtf8(c.dateE) +
                                    QStringLiteral(") 不是正確的日期；查詢期間改用本月"));
    }
}

// A store that is not settings gives nothing but the reason; saving replaces
// it with settings holding every criterion.
TEST_F(LastCriteriaTest, UnreadableStoreGivesTheReasonAndNothingElse) {
    const QString file = store::fileOf(program::id());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root:x:0:0:root:/root:/bin/bash\n");
    }
    LastCriteria last = readLastCriteria();
    EXPECT_FALSE(last.found);
    EXPECT_FALSE(last.dateB.has_value());
    EXPECT_TRUE(last.glcom1.isEmpty());
    EXPECT_TRUE(last.problem.endsWith(QStringLiteral("；查詢期間改用本月"))) << last.problem.toStdString();
    EXPECT_GT(last.problem.size(), QStringLiteral("；查詢期間改用本月").size());

    saveLastCriteria({"2000/12/01", "2000/12/12", "", "", "S001", ""});
    last = readLastCriteria();
    EXPECT_TRUE(last.problem.isEmpty()) << last.problem.toStdString();
    EXPECT_EQ(last.dateE, QDate(2000, 12, 12));
    EXPECT_EQ(last.suppNo1, "S001");
}

} // namespace
