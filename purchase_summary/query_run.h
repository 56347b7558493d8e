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

// The purchase query on a thread and a connection of its own, opened with the
// text gCnn was opened with: the thread that starts it stays free to draw, to
// take keys and to cancel it, and gCnn stays that thread's alone. One query at
// a time; start, cancel and the outcome belong to the thread that made it.
class PurchaseQueryRun : public QObject {
    Q_OBJECT
public:
    explicit PurchaseQueryRun(QObject* parent = nullptr);
    // Cancels a query still running and waits for its thread.
    ~PurchaseQueryRun() override;

    // Starts the query (a period must be given); finished() follows, also when
    // the connection cannot be opened.
    void start(const PurchaseCriteria& criteria, QueryPlan plan = QueryPlan::Auto);
    // Stops the query with the database's own cancel; safe from any thread and
    // from a signal watcher. A query cancelled before finished() was handled
    // counts as cancelled even when its last statement had already ended: what
    // the user asked for last decides.
    void cancel();
    bool running() const { return running_; }
    // Runs the calling thread's events until the query has finished.
    void wait();

    // The outcome once finished: the rows under a header row of the result's
    // columns, the total as runPurchaseQuery gives it (null when nothing was
    // found), whether it was cancelled, and otherwise the failure that stopped
    // it (passwords masked). A cancelled or failed query leaves no rows.
    GridTable& result() { return result_; }
    QString total() const { return total_; }
    bool cancelled() const { return cancelled_; }
    const std::optional<Failure>& failure() const { return failure_; }
    // Which way the totals were read (see runPurchaseQuery).
    const QueryPath& path() const { return path_; }

signals:
    // Suppliers read so far, of how many there may be (see QueryProgress).
    void progress(int read, int of);
    void finished();

private:
    // runs on the thread, with the arguments the thread keeps for it
    void work(const PurchaseCriteria& criteria, QueryPlan plan, const QString& connectionString);
    Q_INVOKABLE void done();

    GridTable result_;
    // what the worker reads, taken into result_ on this thread once it is done
    GridRows rows_;
    QString total_;
    QueryPath path_;
    bool cancelled_ = false;
    std::optional<Failure> failure_;
    bool running_ = false;
    std::thread thread_;
    // the worker's connection while it is open, for cancel
    threadsafe::Mutex lock_;
    std::shared_ptr<sql::Connection> connection_ MTL_GUARDED_BY(lock_);
    bool cancelAsked_ MTL_GUARDED_BY(lock_) = false;
};
