#include "db/startup.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/shutdown.h"
#include "app/signon.h"
#include "db/catalogue.h"
#include "db/rights.h"
#include "db/schema.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using startup::Step;
using testing_support::DbTest;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

const QString kStopRun = QStringLiteral("程式停止執行!");

// An installation as the menu leaves it when it starts MTL630: settings file,
// catalogue, the suite connection in the settings store under key T1, and the
// menu's sign-on of user U1, whose group G1 may run the program but not print.
class StartupTest : public DbTest {
protected:
    void SetUp() override {
        resetGlobals();
        program::overrideDeveloperBuildForTesting(0);
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        program::setId(QStringLiteral("MTL630"));
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, QStringLiteral("INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商')"));
        menuCnt = newDatabase(QStringLiteral("menu"));
        createDatabase(SchemaKind::Menu, menuCnt);
        menu = connect(menuCnt);
        exec(menu,
             QStringLiteral("INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('U1', 'User', 'G1');\n"
                            "INSERT INTO KV_grp (GrpID, GrpName) VALUES ('G1', 'Group')"));
        setEndProgramHandler([this](int code) { ends.push_back(code); });
        prepare();
    }

    void TearDown() override {
        setEndProgramHandler({});
        resetGlobals();
        program::overrideDeveloperBuildForTesting(-1);
        DbTest::TearDown();
    }

    // Everything back as the menu leaves it, before each start.
    void prepare() {
        resetGlobals();
        ends.clear();
        boxes.clear();
        windowsMade = 0;
        QDir(install.dat() + "/KVPARAM.INI").removeRecursively();
        install.writeBytes(install.dat() + "/KVPARAM.INI", "[PARAM]\r\nCalendar=YYYY/MM/DD\r\n");
        QFile::remove(install.exe() + "/KVMSG.MDB");
        ASSERT_TRUE(QFile::copy(MTL_KVMSG_FILE, install.exe() + "/KVMSG.MDB"));
        store::SaveSetting(kAppSys, kSectionKv, kKeyApId, QStringLiteral("T1"));
        store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), cntStr);
        store::SaveSetting(kAppOrb, kSectionDbPwd, QStringLiteral("T1"), QString());
        signOn(menuCnt);
        exec(menu,
             QStringLiteral("DELETE FROM KV_Right;\n"
                            "INSERT INTO KV_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                            "VALUES ('G1', 'MTL630', 'Y', 'Y', 'Y', 'Y', 'Y', 'N')"));
    }

    void signOn(const QString& menuCntStr, const QString& user = QStringLiteral("U1")) {
        store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, menuCntStr);
        store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, QStringLiteral("G1"));
        store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
    }

    // A connection string of this backend that cannot be opened.
    QString unreachable() const {
        if (!isPostgres())
            return QStringLiteral("Provider=SQLite;Data Source=") + install.root() +
                   QStringLiteral("/no/such/folder/x.db");
        QString out = cntStr;
        return out.replace(QRegularExpression(QStringLiteral("Password=[^;]*")),
                           QStringLiteral("Password=WrongSecret"));
    }

    // The main window's stand-in: the start-up knows it only as an object.
    std::function<QObject*()> windowFactory() {
        return [this] {
            ++windowsMade;
            connectedWhenMade = gCnn && gCnn->isOpen();
            userWhenMade = gvUserID;
            window = std::make_unique<QObject>();
            return window.get();
        };
    }

    bool signOnStillWaiting() const {
        return store::GetSetting(kAppSys, kSectionKv, kKeyUserId) == QLatin1String("U1");
    }

    static QStringList labels(const ErrorReportWatch& watch) {
        QStringList out;
        for (const ErrorReported& r : watch.reports())
            out << r.label;
        return out;
    }

    TempInstall install;
    RecordingDialogs boxes;
    QString menuCnt;
    std::shared_ptr<sql::Connection> menu;
    // a std::vector: two empty QLists compare through memcmp on a null pointer
    std::vector<int> ends;
    int windowsMade = 0;
    bool connectedWhenMade = false;
    QString userWhenMade;
    std::unique_ptr<QObject> window;
};

TEST_P(StartupTest, RunsEveryStepInOrderAndLeavesTheSharedConnectionOpen) {
    startup::Options options;
    options.createWindow = windowFactory();
    ErrorReportWatch watch;
    const startup::Outcome outcome = startup::run(options);

    EXPECT_EQ(outcome.stoppedAt, Step::None) << boxes.lastText().toStdString();
    EXPECT_TRUE(watch.reports().isEmpty()) << labels(watch).join(' ').toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_TRUE(ends.empty());

    // the window comes after the connection and before the rights check
    EXPECT_EQ(windowsMade, 1);
    EXPECT_EQ(outcome.window, window.get());
    EXPECT_TRUE(connectedWhenMade);
    EXPECT_NE(userWhenMade, "U1");
    // which then names what the group may not use, and takes over the sign-on
    EXPECT_EQ(outcome.denied, QStringList{kRightsPrint});
    EXPECT_EQ(gvUserID, "U1");
    EXPECT_FALSE(signOnStillWaiting());

    // settings, catalogue and the shared connection serve the run
    EXPECT_EQ(gvIniFile, QDir::cleanPath(install.dat() + "/KVPARAM.INI"));
    EXPECT_EQ(gvErrFile, QDir::cleanPath(install.log() + "/MTL630.ERR"));
    EXPECT_EQ(LocalMsg(QStringLiteral("ProgStopRun")), kStopRun);
    ASSERT_TRUE(gCnn);
    ASSERT_TRUE(gCnn->isOpen());
    ASSERT_TRUE(gDialect.has_value());
    EXPECT_EQ(gvDBType, isPostgres() ? "PG_SQL" : "SQLITE");
    EXPECT_EQ(gCnn->execute(QStringLiteral("SELECT SuppName FROM Supp WHERE SuppNo = 'S001'"))->text(0),
              "甲供應商");
}

// The headless run's way in: its own settings file (whose folder takes the
// logs), a connection string and a sign-on of its own, which leaves the
// menu's hand-over in the settings store (here of a user the menu database
// does not know) to the program it was meant for.
TEST_P(StartupTest, TakesAGivenSettingsFileConnectionAndSignOn) {
    const QString folder = install.root() + "/alt";
    ASSERT_TRUE(QDir().mkpath(folder));
    install.writeBytes(folder + "/OTHER.INI", "[PARAM]\r\nCalendar=CC/MM/DD\r\n");
    store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), unreachable());
    signOn(menuCnt, "U9");
    exec(menu, QStringLiteral("UPDATE KV_Right SET PFlag = 'Y'"));

    startup::Options options;
    options.iniFile = "OTHER.INI";
    options.iniFolder = folder;
    options.connect = cntStr;
    options.signOn = startup::SignOn{menuCnt, "G1", "U1"};
    options.stopWithoutConnection = true;
    ErrorReportWatch watch;
    const startup::Outcome outcome = startup::run(options);

    EXPECT_EQ(outcome.stoppedAt, Step::None) << boxes.lastText().toStdString();
    EXPECT_TRUE(watch.reports().isEmpty()) << labels(watch).join(' ').toStdString();
    EXPECT_EQ(outcome.window, nullptr);
    EXPECT_TRUE(outcome.denied.isEmpty());
    EXPECT_EQ(gvCalendar, "CC/MM/DD");
    EXPECT_EQ(gvErrFile, folder + "/MTL630.ERR");
    EXPECT_EQ(gvUserID, "U1");
    ASSERT_TRUE(gCnn && gCnn->isOpen());
    EXPECT_EQ(gvDBType, isPostgres() ? "PG_SQL" : "SQLITE");
    EXPECT_EQ(gCnn->execute(QStringLiteral("SELECT SuppName FROM Supp"))->text(0), "甲供應商");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "U9");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr), menuCnt);
}

// Each failure is reported once, by the step it happened in, under that
// step's label; the steps the suite's entry lets go on (settings file,
// catalogue) go on, the others stop start-up where they are and run nothing
// after them.
TEST_P(StartupTest, EachStepsFailureIsReportedOnceUnderItsLabel) {
    const struct {
        const char* name;
        std::function<void(startup::Options&)> arrange;
        Step stoppedAt;
        QStringList reported; // the labels of every error report, in order
        QString firstBox;     // how the first box begins
        bool windowMade;
        std::vector<int> ends; // the program's endings asked for
    } cases[] = {
        {"settings file that cannot serve",
         [&](startup::Options&) {
             QFile::remove(install.dat() + "/KVPARAM.INI");
             ASSERT_TRUE(QDir().mkpath(install.dat() + "/KVPARAM.INI"));
         },
         Step::None,
         {"InitGlobal"},
         "處理程序: (InitGlobal)",
         true,
         {}},
        {"catalogue missing",
         [&](startup::Options&) { QFile::remove(install.exe() + "/KVMSG.MDB"); },
         Step::None,
         {},
         "Error Open MSGDB:",
         true,
         {}},
        {"catalogue damaged",
         [&](startup::Options&) { install.writeBytes(install.exe() + "/KVMSG.MDB", "not a catalogue"); },
         Step::None,
         {"InitMsgDB"},
         "處理程序: (InitMsgDB)",
         true,
         {}},
        {"no connection string kept",
         [&](startup::Options&) { store::SaveSetting(kAppOrb, kSectionCntStr, "T1", QString()); },
         Step::Connection,
         {},
         "未設定連線字串!",
         false,
         {1}},
        {"kept connection refused",
         [&](startup::Options&) { store::SaveSetting(kAppOrb, kSectionCntStr, "T1", unreachable()); },
         Step::Connection,
         {"ConnectADO"},
         "連線失敗!",
         false,
         {1}},
        {"given connection refused",
         [&](startup::Options& o) { o.connect = unreachable(); },
         Step::Connection,
         {"ConnectADO"},
         "連線失敗!",
         false,
         {}},
        {"window cannot be made",
         [&](startup::Options& o) {
             o.createWindow = []() -> QObject* { throw Failure(FailNo::Generic, "no window"); };
         },
         Step::Window,
         {"sub_Main"},
         "處理程序: (sub_Main)",
         false,
         {}},
        {"menu database unreachable",
         [&](startup::Options&) { signOn(unreachable()); },
         Step::Rights,
         {"ConnectADO"},
         "主選單資料庫連線失敗!",
         true,
         {}},
        {"run right refused",
         [&](startup::Options&) { exec(menu, QStringLiteral("UPDATE KV_Right SET RFlag = 'N'")); },
         Step::Rights,
         {},
         "您沒有執行本程式的權限!\r\n" + kStopRun,
         true,
         {}},
        {"rights check fails",
         [&](startup::Options&) { signOn(newDatabase(QStringLiteral("nomenu"))); },
         Step::Rights,
         {"SetRight"},
         "處理程序: (SetRight)",
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        startup::Options options;
        options.createWindow = windowFactory();
        options.stopWithoutConnection = true;
        c.arrange(options);
        ErrorReportWatch watch;
        const startup::Outcome outcome = startup::run(options);

        EXPECT_EQ(outcome.stoppedAt, c.stoppedAt);
        EXPECT_EQ(labels(watch), c.reported);
        ASSERT_FALSE(boxes.boxes.isEmpty());
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.firstBox)) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(windowsMade, c.windowMade ? 1 : 0);
        EXPECT_EQ(ends, c.ends);
        switch (c.stoppedAt) {
        case Step::None:
            EXPECT_EQ(boxes.boxes.size(), 1) << boxes.lastText().toStdString();
            EXPECT_TRUE(gCnn && gCnn->isOpen());
            EXPECT_EQ(gvUserID, "U1");
            break;
        case Step::Rights:
            // the reason, then the catalogue's stop text, in an error box of its own
            EXPECT_EQ(boxes.boxes.last().icon, dlg::Icon::Error);
            EXPECT_TRUE(boxes.boxes.last().text.endsWith("\r\n" + kStopRun))
                << boxes.lastText().toStdString();
            EXPECT_TRUE(gCnn && gCnn->isOpen());
            break;
        default:
            // nothing after the step ran: the menu's sign-on is still waiting
            EXPECT_EQ(boxes.boxes.size(), 1) << boxes.lastText().toStdString();
            EXPECT_TRUE(signOnStillWaiting());
            break;
        }
    }
}

MTL_INSTANTIATE_DB_TEST(StartupTest);

} // namespace
