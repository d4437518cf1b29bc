#pragma once
// A thread just started, moved off the processor of the thread that started it.
//
// On the virtual machines this program was measured on, a new thread was often put on the
// processor of the one that started it, in one of two ways, and the two then took turns on
// one processor for the whole of a small file's run (milliseconds) while the others idled:
//  - queued behind its starter, which went on running: the starter moves it (MoveApart);
//  - running at once in its starter's place, the starter waiting its turn (the new
//    thread's first slice is up to 3 ms): the new thread moves itself (LeaveProcessor),
//    which the starter cannot do before it runs again.
// Either way the thread is moved once, and its processors are given back to it at once, so
// that the system may move it again as usual.

#include <sched.h>
#include <pthread.h>

#include <thread>

// The processor the calling thread runs on (-1 when unknown): the one a thread it starts
// is to leave.
inline int CurrentProcessor()
{
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

// Called by the starter right after the start.
inline void MoveApart(std::thread& started)
{
#ifdef __linux__
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE) return;
    const pthread_t t = started.native_handle();
    cpu_set_t allowed;
    if (pthread_getaffinity_np(t, sizeof allowed, &allowed) != 0) return;
    if (!CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t elsewhere = allowed;
    CPU_CLR(here, &elsewhere);
    if (pthread_setaffinity_np(t, sizeof elsewhere, &elsewhere) != 0) return;
    pthread_setaffinity_np(t, sizeof allowed, &allowed);
#else
    (void)started;
#endif
}

// Called first thing by the new thread, with the processor its starter ran on when it
// started it (CurrentProcessor): when the new thread runs there, it moves elsewhere.
inline void LeaveProcessor(int starters)
{
#ifdef __linux__
    if (starters < 0 || starters >= CPU_SETSIZE || sched_getcpu() != starters) return;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    if (!CPU_ISSET(starters, &allowed) || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t elsewhere = allowed;
    CPU_CLR(starters, &elsewhere);
    if (sched_setaffinity(0, sizeof elsewhere, &elsewhere) != 0) return;
    sched_setaffinity(0, sizeof allowed, &allowed);
#else
    (void)starters;
#endif
}
