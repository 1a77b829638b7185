// Linked into every executable of a ThreadSanitizer build (see the top CMakeLists.txt).
//
// Qt 6.4 starts child processes (QProcess) with clone(CLONE_VM | CLONE_VFORK): the child runs
// on the parent's memory, thread-local storage included, until it execs. GCC 12's
// ThreadSanitizer intercepts clone as a fork and, in the child, marks the calling thread's
// state "after a multi-threaded fork" (its synchronisation ignored from then on). That state
// is the parent's own, shared, so after its first QProcess the parent's thread no longer sees
// its mutexes and races are reported where there are none. A clone that shares memory is no
// fork: it goes straight to the C library; any other clone keeps the sanitizer's handling.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction LibcClone() {
    static const CloneFunction libc = reinterpret_cast<CloneFunction>(
        dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    return libc;
}

CloneFunction SanitizerClone() {
    static const CloneFunction next = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return next;
}

}  // namespace

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    const CloneFunction target = (flags & CLONE_VM) && LibcClone() ? LibcClone() : SanitizerClone();
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
