#pragma once

#include "platform/core/failure.h"
#include "platform/core/thread_safety.h"
#include "platform/document/grid_table.h"
#include "purchase_summary/purchase_query.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

namespace sql {
class Connection;
}

// The purchase-slip lines behind a row of the result (purchaseDetail) on a
// thread and a connection of its own, opened with the text gCnn was opened
// with, as PurchaseQueryRun runs the query: the thread that starts it stays
// free to draw, to take keys and to cancel it. The worker fills plain rows;
// the table is made from them on the thread that started the run. One run
// at a time; start, cancel and the outcome belong to the thread that made it.
class PurchaseDetailRun : public QObject {
    Q_OBJECT
public:
    explicit PurchaseDetailRun(QObject* parent = nullptr);
    // Cancels a run still going and waits for its thread.
    ~PurchaseDetailRun() override;

    // Starts reading the lines; finished() follows, also when the connection
    // cannot be opened.
    void start(const PurchaseCriteria& criteria, const DetailRow& row);
    // Stops the run with the database's own cancel; safe from any thread. A
    // run cancelled before finished() was handled counts as cancelled even
    // when its statement had already ended.
    void cancel();
    bool running() const { return running_; }
    // Runs the calling thread's events until the run has finished.
    void wait();

    // The outcome once finished: the lines under the detail's header row
    // (prepareDetailGrid), their sum as purchaseDetail gives it, whether the
    // run was cancelled, and otherwise the failure that stopped it (passwords
    // masked). A cancelled or failed run leaves the header alone and no sum.
    GridTable& result() { return result_; }
    QString sum() const { return sum_; }
    bool cancelled() const { return cancelled_; }
    const std::optional<Failure>& failure() const { return failure_; }

signals:
    // Lines read so far.
    void progress(int lines);
    void finished();

private:
    // runs on the thread, with the arguments the thread keeps for it
    void work(const PurchaseCriteria& criteria, const DetailRow& row, const QString& connectionString);
    Q_INVOKABLE void done();

    GridTable result_;
    // what the worker reads, taken into result_ on this thread once it is done
    GridRows rows_;
    QString sum_;
    bool cancelled_ = false;
    std::optional<Failure> failure_;
    bool running_ = false;
    std::thread thread_;
    // the worker's connection while it is open, for cancel
    threadsafe::Mutex lock_;
    std::shared_ptr<sql::Connection> connection_ MTL_GUARDED_BY(lock_);
    bool cancelAsked_ MTL_GUARDED_BY(lock_) = false;
};
