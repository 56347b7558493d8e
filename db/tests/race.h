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
    int exitCode = -1;
};

// Starts one process per argument list (after MODE CNT START_MS, which are
// filled in) and waits for all; the processes begin work at the same moment.
inline std::vector<Racer> race(const QString& mode, const QString& connectionString,
                               const QList<QStringList>& args, int timeoutMs = 240000) {
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QStringList& a : args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(MTL_RACE_TOOL),
                 QStringList{mode, connectionString, QString::number(start)} + a);
        procs.push_back(std::move(p));
    }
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
        out.push_back(r);
    }
    return out;
}

} // namespace testing_support
