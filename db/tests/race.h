#pragma once

// Starting mtl-race workstations as separate processes and collecting what
// they print, for the tests that race locking and numbering across processes.

#include <QDateTime>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testing_support {

struct Racer {
    QString out;
    QString err; // what it wrote to standard error (a driver's warnings)
    int exitCode = -1;
};

using Racers = std::vector<std::unique_ptr<QProcess>>;

// Starts one process per argument list (after MODE CNT START_MS, which are
// filled in) without waiting; the processes begin work at the same moment,
// startDelayMs from now.
inline Racers startRacers(const QString& mode, const QString& connectionString,
                          const QList<QStringList>& args, int startDelayMs = 1500) {
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + startDelayMs;
    Racers procs;
    for (const QStringList& a : args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(MTL_RACE_TOOL),
                 QStringList{mode, connectionString, QString::number(start)} + a);
        procs.push_back(std::move(p));
    }
    return procs;
}

// Waits for the started processes and collects what they printed (standard
// error is passed on too).
inline std::vector<Racer> finishRacers(Racers& procs, int timeoutMs = 240000) {
    std::vector<Racer> out;
    for (auto& p : procs) {
        Racer r;
        if (!p->waitForFinished(timeoutMs)) {
            ADD_FAILURE() << "a racer did not finish";
            p->kill();
            p->waitForFinished();
        }
        r.out = QString::fromUtf8(p->readAllStandardOutput());
        r.exitCode = p->exitCode();
        const QByteArray err = p->readAllStandardError();
        if (!err.isEmpty()) std::fprintf(stderr, "%s", err.constData());
        r.err = QString::fromUtf8(err);
        out.push_back(r);
    }
    return out;
}

// Starts the processes and waits for all.
inline std::vector<Racer> race(const QString& mode, const QString& connectionString,
                               const QList<QStringList>& args, int timeoutMs = 240000) {
    Racers procs = startRacers(mode, connectionString, args);
    return finishRacers(procs, timeoutMs);
}

} // namespace testing_support
