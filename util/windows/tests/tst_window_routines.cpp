/*
 * Checks the window routines against a throwaway installation folder, with message boxes recorded
 * rather than shown. The tests cover listing a folder's plain files into a list box, saving and
 * loading text boxes as Big5 with CR LF, and embedding a widget in a container. The fixture gives
 * each test a fresh TempInstall and RecordingDialogs.
 */
#include "util/windows/window_routines.h"

#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class WindowRoutinesTest : public ::testing::Test {
protected:
    TempInstall install;
    RecordingDialogs boxes;
    // Builds a path under the temporary root with "/", so "list/a.txt" becomes ROOT/list/a.txt.
    QString at(const QString& rel) const { return install.root() + "/" + rel; }
};

TEST_F(WindowRoutinesTest, FillFileListListsPlainFilesOnly) {
    QDir(install.root()).mkdir("list");
    install.writeBytes(at("list/a.txt"), "a");
    install.writeBytes(at("list/b.csv"), "b");
    // The dot file and the subfolder must not appear, because only visible ordinary files are
    // listed.
    install.writeBytes(at("list/.hidden"), "h");
    QDir(at("list")).mkdir("sub");
    QListWidget list;
    // The stale item must be gone afterwards, which shows the list is cleared before filling.
    list.addItem("old");
    FillFileList(list, at("list"));
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    names.sort();
    EXPECT_EQ(names, QStringList({"a.txt", "b.csv"}));
    EXPECT_THROW(FillFileList(list, at("nope")), Failure);
}

TEST_F(WindowRoutinesTest, TextBoxRoundTripIsBig5WithCrLf) {
    QPlainTextEdit box;
    box.setPlainText(QString::fromUtf8("廠商進貨\n碁銹"));
    TxtSaveFile(at("t.txt"), box);
    // Saving turns each "\n" into CR LF and adds one final CR LF, so two lines become
    // "廠商進貨\r\n碁銹\r\n".
    EXPECT_EQ(readAll(at("t.txt")), big5::encode(QString::fromUtf8("廠商進貨\r\n碁銹\r\n")));
    QLineEdit line;
    install.writeBytes(at("l.txt"), big5::encode(QString::fromUtf8("總表")));
    TxtLoadFile(at("l.txt"), line);
    EXPECT_EQ(line.text(), QString::fromUtf8("總表"));
    // A missing file does not throw; it yields exactly one box whose text names the routine in
    // parentheses.
    TxtLoadFile(at("missing.txt"), line);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(TxtLoadFile)"));
}

TEST_F(WindowRoutinesTest, EmbedFormFillsTheContainer) {
    QFrame container;
    container.resize(400, 300);
    container.show();
    QWidget window;
    window.setWindowTitle("child");
    window.resize(100, 50);
    EmbedForm(window, container);
    EXPECT_EQ(window.parentWidget(), &container);
    EXPECT_FALSE(window.isWindow());
    // The child takes the container's whole 400 by 300 area at the origin, and its own 100 by 50
    // size is dropped.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
