#include "platform/core/app_thread.h"

#include <QEvent>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace app_thread_detail {
namespace {

struct Waiting {
    Request* request;
    bool done = false;
};

// The requests not yet run, and the lock every hand-over goes through.
struct Queue {
    std::mutex lock;
    std::condition_variable ran;
    std::deque<Waiting*> waiting;
    QObject* mailbox = nullptr;
};

Queue& queue() {
    // never destroyed: a worker may still ask while static objects go
    static auto* q = new Queue;
    return *q;
}

QEvent::Type runEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Runs what is waiting, in the order asked. A request that opens a window of
// its own runs the events meanwhile, and with them the requests of other
// workers.
void runWaiting() {
    Queue& q = queue();
    for (;;) {
        Waiting* next = nullptr;
        {
            std::lock_guard locked(q.lock);
            if (q.waiting.empty()) return;
            next = q.waiting.front();
            q.waiting.pop_front();
        }
        next->request->run();
        {
            std::lock_guard locked(q.lock);
            next->done = true;
        }
        q.ran.notify_all();
    }
}

// Lives on the application's thread and runs the waiting requests there. It
// is told by a plain event, which carries nothing: the requests themselves
// wait in the queue, behind its lock.
class Mailbox : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != runEvent()) return QObject::event(e);
        runWaiting();
        return true;
    }
};

} // namespace

void runThere(Request& request) {
    Queue& q = queue();
    Waiting entry{&request};
    QObject* mailbox = nullptr;
    {
        std::lock_guard locked(q.lock);
        if (!q.mailbox) {
            q.mailbox = new Mailbox;
            q.mailbox->moveToThread(QCoreApplication::instance()->thread());
        }
        mailbox = q.mailbox;
        q.waiting.push_back(&entry);
    }
    QCoreApplication::postEvent(mailbox, new QEvent(runEvent()));
    std::unique_lock locked(q.lock);
    q.ran.wait(locked, [&entry] { return entry.done; });
}

} // namespace app_thread_detail
