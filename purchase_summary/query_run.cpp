#include "purchase_summary/query_run.h"

#include "app/globals.h"
#include "platform/database/database.h"

#include <QEventLoop>

PurchaseQueryRun::PurchaseQueryRun(QObject* parent) : QObject(parent) {
    prepareResultGrid(result_);
}

PurchaseQueryRun::~PurchaseQueryRun() {
    if (running_) {
        cancel();
        // with this thread's events running: the worker may be waiting on
        // this thread for a report it makes
        wait();
    }
    if (thread_.joinable()) thread_.join();
}

void PurchaseQueryRun::start(const PurchaseCriteria& criteria, QueryPlan plan) {
    if (running_) throw Failure(FailNo::Generic, QStringLiteral("查詢正在進行"));
    if (thread_.joinable()) thread_.join();
    result_.setRows(1);
    // the worker fills plain rows; the table, a model, hears of them here
    // once the worker is done, so that no notice leaves this thread
    rows_.clear();
    total_.clear();
    path_ = {};
    failure_.reset();
    cancelled_ = false;
    {
        threadsafe::Locker guard(lock_);
        cancelAsked_ = false;
    }
    running_ = true;
    const QString cntStr = gCnn ? gCnn->connectionString() : QString();
    thread_ = std::thread(&PurchaseQueryRun::work, this, criteria, plan, cntStr);
}

void PurchaseQueryRun::cancel() {
    threadsafe::Locker guard(lock_);
    cancelAsked_ = true;
    if (connection_) connection_->cancel();
}

void PurchaseQueryRun::wait() {
    if (!running_) return;
    QEventLoop loop;
    connect(this, &PurchaseQueryRun::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void PurchaseQueryRun::work(const PurchaseCriteria& criteria, QueryPlan plan,
                            const QString& connectionString) {
    auto cn = std::make_shared<sql::Connection>();
    try {
        if (connectionString.isEmpty())
            throw Failure(3704, QStringLiteral("Operation is not allowed when the object is closed."));
        cn->setConnectionTimeout(10);
        cn->setCommandTimeout(0);
        cn->open(connectionString);
        {
            threadsafe::Locker guard(lock_);
            connection_ = cn;
            // asked before the connection was there
            if (cancelAsked_) cn->cancel();
        }
        ThreadConnection own(cn);
        total_ = runPurchaseQuery(
            criteria, rows_, plan, nullptr, [this](int read, int of) { emit progress(read, of); }, &path_);
    } catch (...) {
        const Failure f = Failure::current();
        failure_ = Failure(f.number(), sql::maskPasswords(f.description()), f.source());
    }
    {
        threadsafe::Locker guard(lock_);
        connection_.reset();
    }
    try {
        cn->close();
    } catch (...) {
        // the outcome is known; a connection that does not close cleanly changes nothing of it
    }
    // by name: the call is made whole inside Qt, so that no storage of it
    // passes between the threads out of a thread checker's sight (the thread
    // is joined before the outcome is read)
    QMetaObject::invokeMethod(this, "done", Qt::QueuedConnection);
}

void PurchaseQueryRun::done() {
    if (thread_.joinable()) thread_.join();
    {
        threadsafe::Locker guard(lock_);
        cancelled_ = cancelAsked_;
    }
    if (cancelled_ || failure_) {
        if (failure_ && failure_->number() == FailNo::Cancelled) cancelled_ = true;
        if (cancelled_) failure_.reset();
        rows_.clear();
        total_.clear();
        path_ = {};
    }
    result_.appendRows(std::move(rows_));
    running_ = false;
    emit finished();
}
