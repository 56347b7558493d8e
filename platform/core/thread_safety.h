#pragma once

#include <mutex>

// A lock that clang's thread-safety analysis (-Wthread-safety) follows: a
// member marked MTL_GUARDED_BY(lock) read or written without the lock held is
// a compile-time warning there. Other compilers see plain std::mutex and
// attributes that expand to nothing.

#if defined(__clang__)
#define MTL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define MTL_THREAD_ANNOTATION(x)
#endif

#define MTL_CAPABILITY(x) MTL_THREAD_ANNOTATION(capability(x))
#define MTL_SCOPED_CAPABILITY MTL_THREAD_ANNOTATION(scoped_lockable)
#define MTL_GUARDED_BY(x) MTL_THREAD_ANNOTATION(guarded_by(x))
#define MTL_PT_GUARDED_BY(x) MTL_THREAD_ANNOTATION(pt_guarded_by(x))
#define MTL_ACQUIRE(...) MTL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define MTL_RELEASE(...) MTL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define MTL_REQUIRES(...) MTL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define MTL_EXCLUDES(...) MTL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace threadsafe {

class MTL_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() MTL_ACQUIRE() { mutex_.lock(); }
    void unlock() MTL_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds the mutex for its own lifetime, as std::lock_guard does.
class MTL_SCOPED_CAPABILITY Locker {
public:
    explicit Locker(Mutex& mutex) MTL_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Locker() MTL_RELEASE() { mutex_.unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    Mutex& mutex_;
};

} // namespace threadsafe
