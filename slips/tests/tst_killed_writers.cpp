// Slip writers killed with SIGKILL at random points while others go on
// writing: every slip is whole or absent, every document number is given out
// once, and the counter agrees with the slips. With MTL_CRASH_RESTART_PG=1
// (scripts/bench --crash, which owns its server) the PostgreSQL server is
// also stopped at once (-m immediate) and restarted half-way through.
// MTL_CRASH_KILLS sets the number of kills (a few dozen by default).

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
constexpr int kLinesPerSlip = 6;
const QString kSlipDay = QStringLiteral("2020/01/15");

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// The number formatDocNo put after the group "LD": "LD-007" or "LD1234".
long long slipNumber(const QString& sinNo) {
    QString digits = sinNo.mid(2);
    if (digits.startsWith(QLatin1Char('-'))) digits.remove(0, 1);
    bool ok = false;
    const long long n = digits.toLongLong(&ok);
    return ok && sinNo.startsWith(QLatin1String("LD")) ? n : -1;
}

class KilledWritersTest : public SuiteDbTest {
protected:
    // Starts writer `slot` again, appending to its output file.
    void startWriter(int slot, long long slips = 0) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(outputFile(slot), QIODevice::Append);
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(QStringLiteral(MTL_SLIP_WRITER),
                 {cntStr, QStringLiteral("W%1").arg(slot), gvErrFile, kSlipDay,
                  QString::number(kLinesPerSlip), QString::number(slips)});
        ASSERT_TRUE(p->waitForStarted());
        writers_[slot] = std::move(p);
    }
    void kill(int slot) {
        writers_[slot]->kill();
        writers_[slot]->waitForFinished();
    }
    QString outputFile(int slot) const { return install.root() + QStringLiteral("/writer%1.out").arg(slot); }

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

    std::unique_ptr<QProcess> writers_[kWriters + 2];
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

    auto check = connect(cntStr);
    std::set<long long> numbers;
    for (auto rs = check->execute(
             QStringLiteral("SELECT SinNo, COUNT(*) AS N, COUNT(DISTINCT ItemNo) AS Items, COUNT(DISTINCT "
                            "Remark) AS Writers, "
                            "MIN(ItemNo) AS First, MAX(ItemNo) AS Last FROM Sin GROUP BY SinNo"));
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
    ASSERT_FALSE(numbers.empty());
    // The number goes back with a slip that never committed: no gap.
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), static_cast<long long>(numbers.size()));
    auto counter =
        check->execute(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'SIN' AND NoBy = 'LD'"));
    ASSERT_FALSE(counter->eof());
    EXPECT_EQ(counter->text(0).toLongLong(), static_cast<long long>(numbers.size()) + 1);

    // Every slip a writer saw committed is there, and no number came to two.
    std::map<long long, int> seen;
    for (int s = 0; s < kWriters + 2; ++s)
        for (long long n : reported(s))
            ++seen[n];
    for (const auto& [n, times] : seen) {
        EXPECT_EQ(times, 1) << "number " << n << " reported by more than one writer";
        EXPECT_TRUE(numbers.count(n)) << "committed slip " << n << " is missing";
    }
    std::printf("%d kills, %zu slips committed, %zu reported\n", kills, numbers.size(), seen.size());
}

MTL_INSTANTIATE_DB_TEST(KilledWritersTest);

} // namespace
