// The whole report of the demo installation for one fixed month (the grid
// file, the CSV, the PDF's text and what the headless run prints), compared
// with the files in reference/. Every change to layout, formats or totals
// shows here as a difference to review: scripts/reference writes the new
// files and shows the difference, and a reviewed change is committed with
// them.
#include "app/globals.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "purchase_summary/demo_data.h"
#include "purchase_summary/demo_install.h"
#include "purchase_summary/headless_report.h"
#include "testing/database/db_fixture.h"
#include "testing/pdf_text.h"
#include "testing/temp_install.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::readAll;

namespace {

// The demo data ends on the clock's day, so a fixed clock gives fixed data.
const QDateTime kNow(QDate(2026, 12, 1), QTime(9, 30));
const QStringList kPeriod{"--from", "2026/11/01", "--to", "2026/11/30"};

QString referenceFolder() {
    return qEnvironmentVariable("MTL_SOURCE_DIR") + QStringLiteral("/purchase_summary/tests/reference");
}

bool updating() {
    return qEnvironmentVariableIntValue("MTL_REFERENCE_UPDATE") == 1;
}

// Compares one output with its reference file, or writes the file when the
// references are being regenerated and this run may write them. A differing
// output is kept beside the test program for review.
void compareWithReference(const QString& name, const QString& actual, bool mayUpdate) {
    const QString reference = referenceFolder() + QLatin1Char('/') + name;
    if (updating() && mayUpdate) {
        QDir().mkpath(referenceFolder());
        QFile f(reference);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << reference.toStdString();
        f.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(QFile::exists(reference)) << reference.toStdString() << " is missing: run scripts/reference";
    const QString expected = QString::fromUtf8(readAll(reference));
    const QString kept = QDir::currentPath() + QStringLiteral("/reference-actual/") + name;
    if (expected == actual) {
        QFile::remove(kept); // from an earlier run that differed
        return;
    }
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/reference-actual"));
    QFile f(kept);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(actual.toUtf8());
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    qsizetype line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    ADD_FAILURE() << name.toStdString() << " differs from its reference from line " << line + 1
                  << " on:\n  reference: " << want.value(line).toStdString()
                  << "\n  this run:  " << got.value(line).toStdString() << "\nThis run's output is in "
                  << kept.toStdString() << "; scripts/reference shows the whole difference.";
}

class ReferenceReportTest : public testing_support::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        resetGlobals();
        program::setId(QStringLiteral("MTL630"));
        program::setNowForTesting(kNow);
    }
    void TearDown() override {
        gCnn.reset();
        resetGlobals();
        program::setNowForTesting({});
        DbTest::TearDown();
    }

    testing_support::TempInstall install;
};

TEST_P(ReferenceReportTest, TheDemoMonthComesOutAsItsReferenceFiles) {
    installDemo(install.root(), qEnvironmentVariable("MTL_KVMSG_FILE"), DemoDataSize{}.lines);
    QStringList args = kPeriod;
    if (isPostgres()) {
        // the same data on the server: the report must not tell the databases apart
        createDatabase(SchemaKind::Suite, cntStr);
        generateDemoData(cn, DemoDataSize{});
        args << "--connect" << cntStr;
    }
    const QString grid = install.root() + "/MTL630.txt";
    const QString csv = install.root() + "/MTL630.csv";
    const QString pdf = install.root() + "/MTL630.pdf";
    args << "--grid" << grid << "--csv" << csv << "--pdf" << pdf;

    // the SQLite run writes new references; the server's run is always
    // compared with them
    const bool writes = !isPostgres();
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ASSERT_EQ(runHeadlessReport(args, out, err), headless::Done) << err.data().toStdString();
    EXPECT_TRUE(err.data().isEmpty()) << err.data().toStdString();

    // the installation's folder differs from run to run
    compareWithReference("MTL630.out.txt",
                         QString::fromUtf8(out.data()).replace(install.root(), QStringLiteral("ROOT")),
                         writes);
    compareWithReference("MTL630.txt", big5::decode(readAll(grid)), writes);
    compareWithReference("MTL630.csv", big5::decode(readAll(csv)), writes);
    const QStringList pages = testing_support::pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    compareWithReference("MTL630.pdf.txt", pages.join(QLatin1Char('\f')), writes);
}

// The same month read from the monthly summary: the same grid, CSV and PDF,
// and standard output says which way the totals were read.
TEST_P(ReferenceReportTest, TheDemoMonthFromTheMonthlySummaryIsTheSameReport) {
    installDemo(install.root(), qEnvironmentVariable("MTL_KVMSG_FILE"), DemoDataSize{}.lines);
    QStringList args = kPeriod;
    QString suiteCnt =
        QStringLiteral("Provider=SQLite;Data Source=") + install.root() + QStringLiteral("/DAT/DEMO.DB");
    if (isPostgres()) {
        createDatabase(SchemaKind::Suite, cntStr);
        generateDemoData(cn, DemoDataSize{});
        args << "--connect" << cntStr;
        suiteCnt = cntStr;
    }
    createMonthlySummary(suiteCnt);
    const QString grid = install.root() + "/MTL630.txt";
    const QString csv = install.root() + "/MTL630.csv";
    const QString pdf = install.root() + "/MTL630.pdf";
    args << "--grid" << grid << "--csv" << csv << "--pdf" << pdf;
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ASSERT_EQ(runHeadlessReport(args, out, err), headless::Done) << err.data().toStdString();
    EXPECT_TRUE(err.data().isEmpty()) << err.data().toStdString();

    QStringList lines =
        QString::fromUtf8(out.data()).replace(install.root(), QStringLiteral("ROOT")).split('\n');
    ASSERT_GE(lines.size(), 3);
    const QString path = lines.takeAt(lines.size() - 3);
    EXPECT_EQ(path, "月彙總表：2026/11 至 2026/11 整月讀自月彙總表，期間首尾逐筆加總");
    compareWithReference("MTL630.out.txt", lines.join('\n'), false);
    compareWithReference("MTL630.txt", big5::decode(readAll(grid)), false);
    compareWithReference("MTL630.csv", big5::decode(readAll(csv)), false);
    const QStringList pages = testing_support::pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    compareWithReference("MTL630.pdf.txt", pages.join(QLatin1Char('\f')), false);
}

MTL_INSTANTIATE_DB_TEST(ReferenceReportTest);

} // namespace
