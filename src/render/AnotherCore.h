#pragma once

#include <pthread.h>

namespace zavazo {

// Starts `routine(argument)` on a thread of its own, allowed every core of this process but
// the calling thread's (every core when there is only one). Some schedulers first put a new
// thread on its creator's core, where it would only take turns with it; work started beside
// the caller's own is only worth a thread when it really runs beside it. A detached thread
// needs no joining; otherwise `thread` is set and must be joined. False when no thread could
// be made: the caller does the work itself.
bool StartOnAnotherCore(void* (*routine)(void*), void* argument, bool detached, pthread_t* thread);

} // namespace zavazo
