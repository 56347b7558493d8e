// Slip writers killed with SIGKILL at random points while others go on
// writing: every slip is whole or absent, every document number is given out
// once, and the counter agrees with the slips. With MTL_CRASH_RESTART_PG=1
// (scripts/bench --crash, which owns its server) the PostgreSQL server is
// also stopped at once (-m immediate) and restarted half-way through.
// MTL_CRASH_KILLS sets the number of kills (a few dozen by default).
//
// With the monthly summary installed, the slip writers run beside editors
// that change lines with plain SQL as other programs of the suite do; writers
// and editors are killed, the latter inside their transactions. Afterwards the
// summary equals the lines (mtl-dbtool summary --check) and the query's
// reports, read through the summary and from the lines alone, equal the
// totals of the lines.

#include "db/summary.h"
#include "platform/core/decimal.h"
#include "platform/document/grid_table.h"
#include "purchase_summary/purchase_query.h"
#include "slips/tools/tool_output.h"
#include "testing/db/suite_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

using testing_support::SuiteDbTest;

namespace {

constexpr int kWriters = 4;
constexpr int kEditors = 3;
// Slots: the writers, two writers that carry on after the kills, the editors,
// two editors that carry on.
constexpr int kFirstEditor = kWriters + 2;
constexpr int kSlots = kFirstEditor + kEditors + 2;
constexpr int kLinesPerSlip = 6;
const QString kSlipDay = QStringLiteral("2020/01/15");

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

using slipTools::slipNumber;

// The editors' lines lie in four months around the slip writers' day, so that
// the periods below have whole months and part months of both.
const QString kEditorFirstMonth = QStringLiteral("2019/12");
constexpr int kEditorMonths = 4;

// The periods whose reports are compared after the kills: whole months, part
// months at the edges, a month alone and part of one.
struct ReportCase {
    const char* name;
    const char* from;
    const char* to;
    bool wholeMonths; // the summary has months to give
    const char* store1 = "";
    const char* store2 = "";
    const char* supp1 = "";
    const char* supp2 = "";
};
const ReportCase kReportCases[] = {
    {"the editors' four whole months", "2019/12/01", "2020/03/31", true},
    {"part months at both edges", "2019/12/16", "2020/03/15", true},
    {"one whole month between the last and the first day of its neighbours", "2019/12/31", "2020/02/01",
     true},
    {"part of a month alone", "2020/01/10", "2020/01/20", false},
    {"ranges of stores and suppliers", "2019/12/16", "2020/03/15", true, "A01", "A02", "P02", "P03"},
};

// Quantity and amount per supplier and item.
using Totals = std::map<std::pair<QString, QString>, std::pair<Decimal4, Decimal4>>;

Decimal4 shownNumber(QString text) {
    return Decimal4::fromText(text.remove(QLatin1Char(',')));
}

bool inRange(const QString& value, const char* low, const char* high) {
    return (!*low || value >= QLatin1String(low)) && (!*high || value <= QLatin1String(high));
}

// The item rows of a result grid, each under its supplier's code.
Totals gridTotals(const GridTable& g, int& itemRows) {
    Totals out;
    QString supplier;
    itemRows = 0;
    for (int r = 1; r < g.rows(); ++r) {
        const ResultRowKind kind = resultRowKind(g.rowKind(r));
        if (kind == RowSupplier) supplier = g.textMatrix(r, ColSuppNo);
        if (kind != RowItem) continue;
        ++itemRows;
        out[{supplier, g.textMatrix(r, ColStkNo)}] = {shownNumber(g.textMatrix(r, ColQty)),
                                                      shownNumber(g.textMatrix(r, ColAmt))};
    }
    return out;
}

std::string shown(const Totals& t) {
    std::string out;
    for (const auto& [key, sums] : t)
        out += (key.first + QLatin1Char('/') + key.second + QLatin1Char(' ') + sums.first.toPlainText() +
                QLatin1Char(' ') + sums.second.toPlainText() + QLatin1Char('\n'))
                   .toStdString();
    return out;
}

class KilledWritersTest : public SuiteDbTest {
protected:
    // Starts writer `slot` again, appending to its output file.
    void startWriter(int slot, long long slips = 0, int pauseMs = 0) {
        start(slot, QStringLiteral(MTL_SLIP_WRITER),
              {cntStr, QStringLiteral("W%1").arg(slot), gvErrFile, kSlipDay, QString::number(kLinesPerSlip),
               QString::number(slips), QString::number(pauseMs)});
    }
    // Editors take the slots after the writers'.
    void startEditor(int slot, long long transactions = 0, const QString& kind = QStringLiteral("edits")) {
        start(slot, QStringLiteral(MTL_LINE_EDITOR),
              {cntStr, QStringLiteral("E%1").arg(slot), kEditorFirstMonth, QString::number(kEditorMonths),
               QString::number(transactions), kind});
    }
    void start(int slot, const QString& program, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(outputFile(slot), QIODevice::Append);
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, args);
        ASSERT_TRUE(p->waitForStarted());
        writers_[slot] = std::move(p);
    }
    void kill(int slot) {
        writers_[slot]->kill();
        writers_[slot]->waitForFinished();
    }
    // Kills an editor once its output says it is inside a transaction that
    // has written (after a second it is killed wherever it is); true when it
    // was seen there.
    bool killInsideTransaction(int slot) {
        bool inside = false;
        for (int i = 0; i < 200 && !inside; ++i) {
            inside = lastLine(slot) == "IN";
            if (!inside) QThread::msleep(5);
        }
        kill(slot);
        return inside;
    }
    QByteArray lastLine(int slot) const {
        QFile f(outputFile(slot));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last();
    }
    QString outputFile(int slot) const { return install.root() + QStringLiteral("/writer%1.out").arg(slot); }
    // Lines of the output files of these slots that start with `mark`.
    int outputLines(int firstSlot, int endSlot, const QByteArray& mark) const {
        int n = 0;
        for (int s = firstSlot; s < endSlot; ++s) {
            QFile f(outputFile(s));
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : f.readAll().split('\n'))
                n += line.startsWith(mark) ? 1 : 0;
        }
        return n;
    }

    // Numbers the writers reported committed, in order per writer.
    std::vector<long long> reported(int slot) const {
        QFile f(outputFile(slot));
        std::vector<long long> out;
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SLIP ")) out.push_back(line.split(' ').value(1).toLongLong());
        return out;
    }
    size_t reportedCount() const {
        size_t n = 0;
        for (int s = 0; s < kWriters + 2; ++s)
            n += reported(s).size();
        return n;
    }

    // Stops the server at once and starts it again with the options it had.
    void restartServer() {
        const QString dir = qEnvironmentVariable("MTL_PG_SOCKET");
        const QString data = dir + QStringLiteral("/data");
        QStringList command{qEnvironmentVariable("MTL_PG_BINDIR") + QStringLiteral("/pg_ctl"),
                            QStringLiteral("restart"),
                            QStringLiteral("-D"),
                            data,
                            QStringLiteral("-m"),
                            QStringLiteral("immediate"),
                            QStringLiteral("-w"),
                            QStringLiteral("-t"),
                            QStringLiteral("120"),
                            QStringLiteral("-l"),
                            dir + QStringLiteral("/server.log")};
        // The server refuses to run as root: its tools run as the data folder's owner.
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QFileInfo(data).owner(),
                                  QStringLiteral("--")} +
                      command;
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.takeFirst(), command);
        ASSERT_TRUE(p.waitForFinished(180000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }

    // The totals of a period summed here from the lines themselves, line by
    // line, with the period's days and the ranges compared as texts.
    Totals linesTotals(const ReportCase& rc, Decimal4& grand) {
        const QString day = isPostgres() ? QStringLiteral("to_char(SInDate, 'YYYY/MM/DD')")
                                         : QStringLiteral("substr(SInDate, 1, 10)");
        Totals out;
        grand = {};
        auto check = connect(cntStr);
        for (auto rs =
                 check->execute(QStringLiteral("SELECT ") + day +
                                QStringLiteral(" AS Day, DeptNo, SuppNo, STKNo, InQty, InAmt FROM Sin"));
             !rs->eof(); rs->moveNext()) {
            if (!inRange(rs->text(QStringLiteral("Day")), rc.from, rc.to) ||
                !inRange(rs->text(QStringLiteral("DeptNo")), rc.store1, rc.store2) ||
                !inRange(rs->text(QStringLiteral("SuppNo")), rc.supp1, rc.supp2))
                continue;
            auto& sums = out[{rs->text(QStringLiteral("SuppNo")), rs->text(QStringLiteral("STKNo"))}];
            sums.first += Decimal4::fromText(rs->text(QStringLiteral("InQty")));
            const Decimal4 amount = Decimal4::fromText(rs->text(QStringLiteral("InAmt")));
            sums.second += amount;
            grand += amount;
        }
        return out;
    }

    std::pair<int, QString> dbtool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(MTL_DBTOOL), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

    int linesWith(int firstSlot, int endSlot, const QByteArray& text) const {
        int n = 0;
        for (int s = firstSlot; s < endSlot; ++s) {
            QFile f(outputFile(s));
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : f.readAll().split('\n'))
                n += line.contains(text) ? 1 : 0;
        }
        return n;
    }

    // The runs that carry on after the kills: each must end well and have
    // done what it was asked.
    void finishRuns(int firstSlot, int endSlot, const char* mark, size_t each) {
        for (int s = firstSlot; s < endSlot; ++s) {
            ASSERT_TRUE(writers_[s]->waitForFinished(120000));
            EXPECT_EQ(writers_[s]->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(writers_[s]->exitCode(), 0);
            EXPECT_GE(static_cast<size_t>(outputLines(s, s + 1, mark)), each)
                << "slot " << s << " did not carry on";
        }
    }

    // Every slip whole, every number given out once and none lost, the
    // counter at the next number, and every slip a writer saw committed there.
    size_t checkSlips(int firstSlot, int endSlot) {
        auto check = connect(cntStr);
        std::set<long long> numbers;
        for (auto rs = check->execute(QStringLiteral(
                 "SELECT SinNo, COUNT(*) AS N, COUNT(DISTINCT ItemNo) AS Items, COUNT(DISTINCT "
                 "Remark) AS Writers, "
                 "MIN(ItemNo) AS First, MAX(ItemNo) AS Last FROM Sin WHERE SinNo LIKE 'LD%' "
                 "GROUP BY SinNo"));
             !rs->eof(); rs->moveNext()) {
            const QString sinNo = rs->text(QStringLiteral("SinNo"));
            SCOPED_TRACE(sinNo.toStdString());
            // A number given to two slips shows as two writers or twice the lines.
            EXPECT_EQ(rs->text(QStringLiteral("N")).toInt(), kLinesPerSlip);
            EXPECT_EQ(rs->text(QStringLiteral("Items")).toInt(), kLinesPerSlip);
            EXPECT_EQ(rs->text(QStringLiteral("First")).toInt(), 1);
            EXPECT_EQ(rs->text(QStringLiteral("Last")).toInt(), kLinesPerSlip);
            EXPECT_EQ(rs->text(QStringLiteral("Writers")).toInt(), 1);
            const long long n = slipNumber(sinNo);
            EXPECT_GT(n, 0);
            numbers.insert(n);
        }
        EXPECT_FALSE(numbers.empty());
        if (numbers.empty()) return 0;
        // The number goes back with a slip that never committed: no gap.
        EXPECT_EQ(*numbers.begin(), 1);
        EXPECT_EQ(*numbers.rbegin(), static_cast<long long>(numbers.size()));
        auto counter =
            check->execute(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'SIN' AND NoBy = 'LD'"));
        EXPECT_FALSE(counter->eof());
        if (!counter->eof()) {
            EXPECT_EQ(counter->text(0).toLongLong(), static_cast<long long>(numbers.size()) + 1);
        }

        // Every slip a writer saw committed is there, and no number came to two.
        std::map<long long, int> seen;
        for (int s = firstSlot; s < endSlot; ++s)
            for (long long n : reported(s))
                ++seen[n];
        for (const auto& [n, times] : seen) {
            EXPECT_EQ(times, 1) << "number " << n << " reported by more than one writer";
            EXPECT_TRUE(numbers.count(n)) << "committed slip " << n << " is missing";
        }
        return numbers.size();
    }

    std::unique_ptr<QProcess> writers_[kSlots];
};

TEST_P(KilledWritersTest, SlipsStayWholeAndNumbersUniqueWhenWritersAreKilled) {
    const int kills = envInt("MTL_CRASH_KILLS", 30);
    const bool restart = isPostgres() && qEnvironmentVariable("MTL_CRASH_RESTART_PG") == QLatin1String("1");
    if (restart)
        ASSERT_FALSE(qEnvironmentVariable("MTL_PG_SOCKET").isEmpty()) << "the server's folder is not known";
    auto* random = QRandomGenerator::global();

    for (int s = 0; s < kWriters; ++s)
        startWriter(s);
    size_t beforeRestart = 0;
    for (int k = 1; k <= kills; ++k) {
        // Long enough for a writer to start and get into its slips, short
        // enough that the kill falls anywhere in one.
        QThread::msleep(random->bounded(40, 320));
        const int slot = static_cast<int>(random->bounded(kWriters));
        kill(slot);
        startWriter(slot);
        if (restart && k == kills / 2) {
            restartServer();
            beforeRestart = reportedCount();
        }
    }
    for (int s = 0; s < kWriters; ++s)
        kill(s);

    // Writers started now carry on from whatever the kills left.
    for (int s = kWriters; s < kWriters + 2; ++s)
        startWriter(s, 3);
    for (int s = kWriters; s < kWriters + 2; ++s) {
        ASSERT_TRUE(writers_[s]->waitForFinished(120000));
        EXPECT_EQ(writers_[s]->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writers_[s]->exitCode(), 0);
        EXPECT_EQ(reported(s).size(), 3u) << "writer " << s << " did not carry on";
    }
    if (restart) EXPECT_GT(reportedCount(), beforeRestart + 6) << "no slip was written after the restart";

    const size_t slips = checkSlips(0, kWriters + 2);
    std::printf("%d kills, %zu slips committed, %zu reported\n", kills, slips, reportedCount());
}

TEST_P(KilledWritersTest, MonthlySummaryStaysEqualToTheLinesWhenWritersAndEditorsAreKilled) {
    const int kills = envInt("MTL_CRASH_KILLS", 12);
    const bool restart = isPostgres() && qEnvironmentVariable("MTL_CRASH_RESTART_PG") == QLatin1String("1");
    if (restart)
        ASSERT_FALSE(qEnvironmentVariable("MTL_PG_SOCKET").isEmpty()) << "the server's folder is not known";
    auto [status, out] = dbtool({QStringLiteral("summary"), cntStr});
    ASSERT_EQ(status, 0) << out.toStdString();
    auto* random = QRandomGenerator::global();

    // Slip writers pausing between slips leave the editors their turns on
    // SQLite's one file.
    constexpr int kPause = 30;
    for (int s = 0; s < kWriters; ++s)
        startWriter(s, 0, kPause);
    for (int s = kFirstEditor; s < kFirstEditor + kEditors; ++s)
        startEditor(s);
    int editorKills = 0, killedInside = 0, doneBeforeRestart = 0;
    for (int k = 1; k <= kills; ++k) {
        QThread::msleep(random->bounded(40, 320));
        const int pick = static_cast<int>(random->bounded(kWriters + kEditors));
        if (pick < kWriters) {
            kill(pick);
            startWriter(pick, 0, kPause);
        } else {
            const int slot = kFirstEditor + pick - kWriters;
            ++editorKills;
            killedInside += killInsideTransaction(slot) ? 1 : 0;
            startEditor(slot);
        }
        if (restart && k == kills / 2) {
            restartServer();
            doneBeforeRestart = outputLines(0, kSlots, "SLIP ") + outputLines(0, kSlots, "TX ");
        }
    }
    for (int s = 0; s < kWriters; ++s)
        kill(s);
    for (int s = kFirstEditor; s < kFirstEditor + kEditors; ++s)
        kill(s);
    if (editorKills > 0) {
        EXPECT_GT(killedInside, 0) << "no editor was killed inside a transaction";
    }

    // the writers and editors killed after the restart wrote before that
    if (restart) {
        EXPECT_GT(outputLines(0, kSlots, "SLIP ") + outputLines(0, kSlots, "TX "), doneBeforeRestart)
            << "nothing was written after the restart";
    }

    // Both kinds carry on from whatever the kills left.
    for (int s = kWriters; s < kWriters + 2; ++s)
        startWriter(s, 3);
    for (int s = kFirstEditor + kEditors; s < kSlots; ++s)
        startEditor(s, 20);
    finishRuns(kWriters, kWriters + 2, "SLIP ", 3);
    finishRuns(kFirstEditor + kEditors, kSlots, "TX ", 20);
    const size_t slips = checkSlips(0, kWriters + 2);
    const int transactions = outputLines(kFirstEditor, kSlots, "TX ");
    EXPECT_GT(transactions, 40);

    std::tie(status, out) = dbtool({QStringLiteral("summary"), QStringLiteral("--check"), cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("the summary equals the lines"))) << out.toStdString();

    // The reports, read through the summary and from the lines alone, on a
    // connection opened after the kills (and the restart)
    ASSERT_TRUE(ConnectADO(cntStr, gCnn));
    SetDBType();
    gvCalendar = QStringLiteral("YYYY/MM/DD");
    gvDateSep = QStringLiteral("/");
    gvAmtFmt = QStringLiteral("#,##0.0000"); // every place of the sums shown
    GridTable grid;
    prepareResultGrid(grid);
    int reports = 0;
    for (const ReportCase& rc : kReportCases) {
        SCOPED_TRACE(rc.name);
        Decimal4 grand;
        const Totals expected = linesTotals(rc, grand);
        ASSERT_FALSE(expected.empty());
        PurchaseCriteria c;
        c.dateB = QString::fromLatin1(rc.from);
        c.dateE = QString::fromLatin1(rc.to);
        c.glcom1 = QString::fromLatin1(rc.store1);
        c.glcom2 = QString::fromLatin1(rc.store2);
        c.suppNo1 = QString::fromLatin1(rc.supp1);
        c.suppNo2 = QString::fromLatin1(rc.supp2);
        for (const QueryPlan plan : {QueryPlan::Auto, QueryPlan::Combined}) {
            SCOPED_TRACE(plan == QueryPlan::Auto ? "through the summary" : "from the lines");
            QueryPath path;
            const QString total = runPurchaseQuery(c, grid, plan, nullptr, {}, &path);
            EXPECT_EQ(path.usedSummary(), plan == QueryPlan::Auto && rc.wholeMonths)
                << path.summaryUnused.toStdString();
            int itemRows = 0;
            const Totals got = gridTotals(grid, itemRows);
            EXPECT_EQ(got, expected) << "report:\n" << shown(got) << "lines:\n" << shown(expected);
            EXPECT_EQ(itemRows, static_cast<int>(expected.size()));
            EXPECT_EQ(shownNumber(total), grand) << total.toStdString();
            ++reports;
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    std::printf(
        "%d kills (%d of editors, %d inside a transaction), %zu slips and %d edits committed, %d edits "
        "failed (%d deadlocks), %d reports compared with the lines\n",
        kills, editorKills, killedInside, slips, transactions, outputLines(kFirstEditor, kSlots, "FAIL "),
        linesWith(kFirstEditor, kSlots, "deadlock"), reports);
}

// Single statements moving lines between the same two monthly totals, one
// from A to B while another goes from B to A, wait for each other: none fails
// as a deadlock, and the summary stays equal to the lines.
TEST_P(KilledWritersTest, LinesMovingPastEachOtherBetweenTwoTotalsNeverDeadlock) {
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral(
                     "INSERT INTO Sin (SInDate, SinNo, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                     "('2020/01/05', 'PXSEED', 'A01', 'P0%1', 'Q01', 1, 10.0001)")
                     .arg(i % 2 + 1);
    exec(cn, lines.join(QStringLiteral(";\n")));
    auto [status, out] = dbtool({QStringLiteral("summary"), cntStr});
    ASSERT_EQ(status, 0) << out.toStdString();
    constexpr int kMoves = 60;
    for (int s = kFirstEditor; s < kSlots; ++s)
        startEditor(s, kMoves, QStringLiteral("moves"));
    finishRuns(kFirstEditor, kSlots, "TX ", kMoves);
    EXPECT_EQ(outputLines(kFirstEditor, kSlots, "FAIL "), 0)
        << linesWith(kFirstEditor, kSlots, "deadlock") << " deadlocks";
    std::tie(status, out) = dbtool({QStringLiteral("summary"), QStringLiteral("--check"), cntStr});
    EXPECT_EQ(status, 0) << out.toStdString();
}

MTL_INSTANTIATE_DB_TEST(KilledWritersTest);

} // namespace
