/*
 * Tests InitNUVA, which loads xxPARAM parameters and the per-user department setting into globals,
 * and ConnectBHQ, which opens the second database named by gvBHQCntStr into gBHQCnn. clear() sets
 * every checked global to "stale" and drops gBHQCnn before and after each test, so each assertion
 * shows that InitNUVA really wrote the value. SetUp also deletes the per-user DEFDEPTNO setting.
 */
#include "business/nuva.h"

#include "app/globals.h"
#include "app/signon.h"
#include "db/params.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "testing/db/suite_fixture.h"

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

class NuvaTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        clear();
        store::DeleteSetting(QStringLiteral("STK"), QStringLiteral("A1"), QStringLiteral("DEFDEPTNO"));
    }
    void TearDown() override {
        clear();
        SuiteDbTest::TearDown();
    }
    static void clear() {
        gvBHQCntStr = gvAvgPriceMethod = gvRegDeptNo = gvDefDeptNo = gvCustAppID = QStringLiteral("stale");
        gBHQCnn.reset();
    }
    static void storeDept(const QString& value) {
        store::SaveSetting(QStringLiteral("STK"), QStringLiteral("A1"), QStringLiteral("DEFDEPTNO"), value);
    }
};

TEST_P(NuvaTest, ParametersAreReadAndUpperCased) {
    ASSERT_TRUE(SetParamValue("BHQCntStr", "Provider=SQLite;Data Source=/nowhere.db"));
    ASSERT_TRUE(SetParamValue("AvgPriceMethod", "mavg"));
    ASSERT_TRUE(SetParamValue("CUSTAPP", "kvtw"));
    gvUserID = QStringLiteral("U01");
    InitNUVA();
    // AvgPriceMethod and CUSTAPP come back upper-cased, and BHQCntStr as written; CUSTAPP lands in
    // gvCustAppID.
    EXPECT_EQ(gvBHQCntStr, "Provider=SQLite;Data Source=/nowhere.db");
    EXPECT_EQ(gvAvgPriceMethod, "MAVG");
    EXPECT_EQ(gvCustAppID, "KVTW");
    // With no department setting and no DefDeptNo row, both department globals become empty
    // instead of keeping "stale".
    EXPECT_EQ(gvRegDeptNo, "");
    EXPECT_EQ(gvDefDeptNo, "");

    // missing or empty parameters give the empty text
    ASSERT_TRUE(SetParamValue("CUSTAPP", ""));
    // A deleted row and an empty value both give empty text.
    exec(cn, "DELETE FROM xxPARAM WHERE ParamID = 'AvgPriceMethod'");
    InitNUVA();
    EXPECT_EQ(gvAvgPriceMethod, "");
    EXPECT_EQ(gvCustAppID, "");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(NuvaTest, DepartmentFromTheUserThenTheSiteDefault) {
    struct Case {
        const char* user;
        const char* stored;   // per-user value, nullptr: none
        const char* siteDept; // parameter DefDeptNo, nullptr: none
        const char* reg;
        const char* def;
    } cases[] = {
        {"U01", "A0123", nullptr, "A0123", "A01"}, {"U01", "A0123", "Z9", "A0123", "A01"},
        {"U01", "B2", "Z9", "B2", "B2"},           {"U01", nullptr, "Z9", "", "Z9"},
        {"U01", nullptr, "HQ001", "", "HQ0"},      {"U01", nullptr, nullptr, "", ""},
        {"QWPRE", "A0123", "Z9", "", ""}, // the developer identity: both empty
        {"QWPRE", nullptr, "Z9", "", ""},
    };
    // The per-user value wins for gvRegDeptNo and, cut to three characters, for gvDefDeptNo;
    // without it gvRegDeptNo is empty and gvDefDeptNo is the site DefDeptNo cut to three
    // characters, so HQ001 becomes HQ0.
    for (const auto& c : cases) {
        clear();
        // Each case starts with no parameters and no stored setting.
        exec(cn, "DELETE FROM xxPARAM");
        store::DeleteSetting(QStringLiteral("STK"), QStringLiteral("A1"), QStringLiteral("DEFDEPTNO"));
        if (c.stored) storeDept(QString::fromUtf8(c.stored));
        if (c.siteDept) ASSERT_TRUE(SetParamValue("DefDeptNo", QString::fromUtf8(c.siteDept)));
        gvUserID = QString::fromUtf8(c.user);
        InitNUVA();
        EXPECT_EQ(gvRegDeptNo, QString::fromUtf8(c.reg)) << c.user << " " << (c.stored ? c.stored : "-");
        EXPECT_EQ(gvDefDeptNo, QString::fromUtf8(c.def)) << c.user << " " << (c.stored ? c.stored : "-");
    }
}

TEST_P(NuvaTest, ConnectBHQOpensTheSecondDatabaseThroughTheConnectionLayer) {
    gvBHQCntStr.clear();
    // An empty connection text opens nothing.
    EXPECT_FALSE(ConnectBHQ());
    EXPECT_FALSE(gBHQCnn);

    const QString second = newDatabase(QStringLiteral("bhq"));
    // The second database gets a table of its own, so the count below proves that gBHQCnn reached
    // it.
    exec(connect(second), "CREATE TABLE hq (n integer)");
    ASSERT_TRUE(SetParamValue("BHQCntStr", second));
    InitNUVA();
    ASSERT_TRUE(ConnectBHQ());
    ASSERT_TRUE(gBHQCnn && gBHQCnn->isOpen());
    EXPECT_EQ(gBHQCnn->execute("SELECT COUNT(*) AS N FROM hq")->text("N"), "0");
    // The second connection is a different object from gCnn.
    EXPECT_NE(gBHQCnn, gCnn);

    // A second database that cannot be opened: false, recorded quietly, the password never shown.
    gBHQCnn.reset();
    gvBHQCntStr = unreachable();
    EXPECT_FALSE(ConnectBHQ());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(errorLog().contains(QStringLiteral("WrongSecret")));
    // The failure is logged under ConnectADO instead of being shown in a box.
    EXPECT_GE(errorRecords("ConnectADO"), 1);
}

MTL_INSTANTIATE_DB_TEST(NuvaTest);

} // namespace
