#include "purchase_summary/detail_run.h"

#include "app/globals.h"
#include "platform/database/database.h"

#include <QEventLoop>

PurchaseDetailRun::PurchaseDetailRun(QObject* parent) : QObject(parent) {
    prepareDetailGrid(result_);
}

PurchaseDetailRun::~PurchaseDetailRun() {
    if (running_) {
        cancel();
        // with this thread's events running: the worker may be waiting on
        // this thread for a report it makes
        wait();
    }
    if (thread_.joinable()) thread_.join();
}

void PurchaseDetailRun::start(const PurchaseCriteria& criteria, const DetailRow& row) {
    if (running_) throw Failure(FailNo::Generic, QStringLiteral("查詢正在進行"));
    if (thread_.joinable()) thread_.join();
    // the last outcome may have been taken away whole (swapContents), its
    // columns with it
    prepareDetailGrid(result_);
    rows_.clear();
    sum_.clear();
    failure_.reset();
    cancelled_ = false;
    {
        threadsafe::Locker guard(lock_);
        cancelAsked_ = false;
    }
    running_ = true;
    const QString cntStr = gCnn ? gCnn->connectionString() : QString();
    thread_ = std::thread(&PurchaseDetailRun::work, this, criteria, row, cntStr);
}

void PurchaseDetailRun::cancel() {
    threadsafe::Locker guard(lock_);
    cancelAsked_ = true;
    if (connection_) connection_->cancel();
}

void PurchaseDetailRun::wait() {
    if (!running_) return;
    QEventLoop loop;
    connect(this, &PurchaseDetailRun::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void PurchaseDetailRun::work(const PurchaseCriteria& criteria, const DetailRow& row,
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
        sum_ = purchaseDetail(criteria, row, rows_, [this](int lines) { emit progress(lines); });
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

void PurchaseDetailRun::done() {
    if (thread_.joinable()) thread_.join();
    {
        threadsafe::Locker guard(lock_);
        cancelled_ = cancelAsked_;
    }
    if (cancelled_ || failure_) {
        if (failure_ && failure_->number() == FailNo::Cancelled) cancelled_ = true;
        if (cancelled_) failure_.reset();
        // nothing half read is shown as if it were all the lines
        rows_.clear();
        sum_.clear();
    }
    result_.appendRows(std::move(rows_));
    running_ = false;
    emit finished();
}
