/*
 * Starts a pthread whose core affinity leaves out the caller's current core, when the process may
 * run on more than one.
 */
#include "render/AnotherCore.h"

#include <sched.h>

namespace zavazo {

bool StartOnAnotherCore(void* (*routine)(void*), void* argument, bool detached, pthread_t* thread)
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    if (detached)
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    cpu_set_t cores;
    const int here = ::sched_getcpu();
    // sched_getcpu gives -1 on failure; then, or when no other core is allowed, the thread keeps
    // the default affinity.
    if (here >= 0 && ::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_ISSET(here, &cores)
        && CPU_COUNT(&cores) > 1) {
        CPU_CLR(here, &cores);
        ::pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores);
    }
    pthread_t made;
    const bool started = ::pthread_create(&made, &attributes, routine, argument) == 0;
    ::pthread_attr_destroy(&attributes);
    // The thread handle is written only when the thread was created.
    if (started && thread)
        *thread = made;
    return started;
}

} // namespace zavazo
