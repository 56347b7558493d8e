// Linked into the test programs of the ThreadSanitizer build only.
//
// Qt starts a child process (QProcess) through clone(CLONE_VM | CLONE_VFORK):
// the child borrows the parent's memory until it calls exec. The sanitizer's
// clone hook treats every clone as a fork and updates its per-thread state in
// the child, which with CLONE_VM is the parent's own state, so the parent then
// stops on the runtime's own check ("!thr->slot") as soon as the child has run.
// Without CLONE_VM and CLONE_VFORK the same call is an ordinary fork the hook
// handles; Qt's child code is fork-safe (it is what Qt runs where vfork is not
// available), so only the sharing of memory is given up, never a check.
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

// the sanitizer runtime's own clone, under the name it gives it
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list more;
    va_start(more, arg);
    auto* parentTid = va_arg(more, pid_t*);
    auto* tls = va_arg(more, void*);
    auto* childTid = va_arg(more, pid_t*);
    va_end(more);
    if ((flags & CLONE_VM) != 0 && (flags & CLONE_VFORK) != 0) flags &= ~(CLONE_VM | CLONE_VFORK);
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
