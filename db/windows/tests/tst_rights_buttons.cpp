/*
 * Tests, for each database the fixture is instantiated with, how rights hide a window's buttons
 * and disable its menu items. SetUp puts six buttons on the window, each with its object name also
 * as its rights name. hidden() reports which of them are hidden, in the fixed order of
 * kButtonNames, and showAll() shows them again between cases. The fixture's setFlags, setRights
 * and signOn prepare the group before each SetRight call.
 */
#include "db/windows/rights_buttons.h"

#include "app/globals.h"
#include "app/signon.h"
#include "testing/db/rights_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const char* const kButtonNames[] = {"cmdAddnew", "cmdQuery",  "cmdBrowse",
                                    "cmdUpdate", "cmdDelete", "cmdPrint"};

class RightsButtonsTest : public testing_support::MenuRightsTest {
protected:
    void SetUp() override {
        MenuRightsTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        for (const char* name : kButtonNames) {
            auto* button = new QPushButton(&window);
            button->setObjectName(name);
            // Because the rights name equals the object name, hidden() and the denied list can be
            // compared with the same expected list.
            nameRightsButton(button, QString::fromLatin1(name));
        }
    }
    QStringList hidden() const {
        QStringList out;
        for (const char* name : kButtonNames)
            if (window.findChild<QWidget*>(name)->isHidden()) out << name;
        return out;
    }
    void showAll() {
        for (const char* name : kButtonNames)
            window.findChild<QWidget*>(name)->setHidden(false);
    }
    QWidget window;
};

TEST_P(RightsButtonsTest, FlagsHideTheButtonsOfTheWindow) {
    for (const auto& c : testing_support::kRightsFlagsCases) {
        // SetRight never shows a button again, so each flags case starts from all buttons shown.
        showAll();
        setFlags("G1", "MTL630", QString::fromLatin1(c.flags));
        signOn("U1", "G1", menuCntStr);
        // reason starts non-empty to show that a granted check clears it.
        QString reason = "old";
        QStringList denied;
        EXPECT_TRUE(SetRight("MTL630", reason, &window, &denied)) << c.flags;
        EXPECT_EQ(reason, "");
        EXPECT_EQ(hidden(), c.denied) << c.flags;
        EXPECT_EQ(denied, c.denied) << c.flags;
    }
    // After all cases the signed-on user is unchanged and no box was shown.
    EXPECT_EQ(gvUserID, "U1");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Buttons are found by the rights name the window gives them, never by
// their object names: a renamed button keeps its check, and a button that only
// happens to carry a rights button's name is left alone.
TEST_P(RightsButtonsTest, ButtonsAreCheckedByTheirRightsNameNotTheirObjectName) {
    setRights("G1", "MTL630", "Y", "Y", "Y", "Y", "N", "N");
    auto* print = window.findChild<QPushButton*>("cmdPrint");
    // The renamed print button is still hidden, because its rights name is kept.
    print->setObjectName("somethingElse");
    auto* browse = window.findChild<QPushButton*>("cmdBrowse");
    // An empty rights name takes browse out of the check, even though browse is in the denied
    // list.
    nameRightsButton(browse, QString()); // no longer under a right
    // This button carries only the object name cmdQuery and no rights name, so it stays shown
    // while the original cmdQuery is hidden.
    auto* unnamed = new QPushButton(&window);
    unnamed->setObjectName("cmdQuery");
    signOn("U1", "G1", menuCntStr);
    QString reason;
    QStringList denied;
    ASSERT_TRUE(SetRight("MTL630", reason, &window, &denied));
    EXPECT_TRUE(print->isHidden());
    EXPECT_FALSE(browse->isHidden());
    EXPECT_FALSE(unnamed->isHidden());
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdQuery")->isHidden());
    EXPECT_EQ(rightsNameOf(print), kRightsPrint);
    EXPECT_EQ(rightsNameOf(unnamed), "");
    // denied lists the refused rights, whatever widgets carry those names.
    EXPECT_EQ(denied, (QStringList{kRightsQuery, kRightsBrowse, kRightsPrint}));
}

// A refused check, and the developer identity on the development host, hide
// nothing; buttons nested in panels are found as well as direct children.
TEST_P(RightsButtonsTest, OnlyAGrantedCheckHidesAndNestedButtonsAreFound) {
    setRights("G1", "MTL630", "N", "N", "N", "N", "N", "N");
    signOn("U1", "G1", menuCntStr);
    QString reason;
    // denied starts stale to show that a refusal empties it.
    QStringList denied{"stale"};
    EXPECT_FALSE(SetRight("MTL630", reason, &window, &denied));
    EXPECT_EQ(reason, LocalMsg("ErrorNoRunRight"));
    EXPECT_TRUE(denied.isEmpty());
    EXPECT_TRUE(hidden().isEmpty());

    signOn("U1", "G1", menuCntStr);
    // With the developer build forced on, the check grants and still hides nothing. It is reset to
    // 0 so the later steps run normally.
    program::overrideDeveloperBuildForTesting(1);
    EXPECT_TRUE(SetRight("MTL630", reason, &window, &denied));
    EXPECT_TRUE(hidden().isEmpty());
    program::overrideDeveloperBuildForTesting(0);

    auto* panel = new QWidget(&window);
    auto* nested = new QPushButton(panel);
    nameRightsButton(nested, kRightsDelete);
    // Only the delete right is refused here, so the nested button and cmdDelete are hidden while
    // their panel stays visible.
    setRights("G1", "MTL630", "Y", "Y", "N", "Y", "Y", "Y");
    signOn("U1", "G1", menuCntStr);
    // Without a denied list, SetRight still hides the buttons.
    ASSERT_TRUE(SetRight("MTL630", reason, &window));
    EXPECT_TRUE(nested->isHidden());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(hidden(), QStringList{"cmdDelete"});

    // the list alone, as the start-up hands it to the window it made
    showAll();
    hideDeniedButtons(&window, {kRightsAddNew, kRightsUpdate});
    EXPECT_EQ(hidden(), (QStringList{"cmdAddnew", "cmdUpdate"}));
    // A null window is accepted and changes nothing.
    hideDeniedButtons(nullptr, {kRightsPrint});
}

TEST_P(RightsButtonsTest, EnableMenuDisablesItemsWithoutRight) {
    gCnn = menu;
    // MTL100 is granted and MTL200 refused. MTL300 has no rights row, and its item is expected to
    // be disabled.
    setRights("G1", "MTL100", "Y", "", "", "", "", "");
    setRights("G1", "MTL200", "N", "", "", "", "", "");
    gvGrpID = "G1";
    gvUserID = "U1";
    // Exe names and both Windows and POSIX paths reduce to MTL100 or MTL200. An empty tag disables
    // the item unless its name starts with "menu".
    struct Item {
        const char* name;
        const char* tag;
        bool enabled;
    } items[] = {
        {"mnuA", "MTL100.exe", true},
        {"mnuB", "C:\\KV\\EXE\\MTL100.EXE", true},
        {"mnuC", "MTL200", false},
        {"mnuD", "", false},
        {"menuFile", "", true},
        {"mnuE", "MTL300.exe", false},
        {"mnuF", "/opt/kv/EXE/MTL100", true},
        {"mnuG", "../EXE/MTL200.exe", false},
    };
    QList<QAction*> actions;
    for (const auto& i : items) {
        auto* a = new QAction(i.name, &window);
        a->setObjectName(i.name);
        a->setData(QString(i.tag));
        actions << a;
    }
    EnableMenu(&window);
    for (int k = 0; k < actions.size(); ++k)
        EXPECT_EQ(actions[k]->isEnabled(), items[k].enabled) << items[k].name;

    // With group and user both the developer id, every item stays enabled, refused or untagged
    // alike.
    gvGrpID = gvUserID = kDeveloperId;
    for (QAction* a : actions)
        a->setEnabled(true);
    EnableMenu(&window);
    for (QAction* a : actions)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

MTL_INSTANTIATE_DB_TEST(RightsButtonsTest);

} // namespace
