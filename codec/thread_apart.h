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

#ifdef __linux__
// Takes `cpu` out of a thread's processors and gives them all back at once: a thread that
// runs or waits there moves once. get and set read and write the thread's processors.
template <class Get, class Set>
inline void MoveOffProcessor(int cpu, Get get, Set set)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE) return;
    cpu_set_t allowed;
    if (!get(allowed) || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t elsewhere = allowed;
    CPU_CLR(cpu, &elsewhere);
    if (set(elsewhere)) set(allowed);
}
#endif

// Called by the starter right after the start.
inline void MoveApart(std::thread& started)
{
#ifdef __linux__
    const pthread_t t = started.native_handle();
    MoveOffProcessor(
        sched_getcpu(), [t](cpu_set_t& s) { return pthread_getaffinity_np(t, sizeof s, &s) == 0; },
        [t](const cpu_set_t& s) { return pthread_setaffinity_np(t, sizeof s, &s) == 0; });
#else
    (void)started;
#endif
}

// Called first thing by the new thread, with the processor its starter ran on when it
// started it (CurrentProcessor): when the new thread runs there, it moves elsewhere.
inline void LeaveProcessor(int starters)
{
#ifdef __linux__
    if (sched_getcpu() != starters) return;
    MoveOffProcessor(
        starters, [](cpu_set_t& s) { return sched_getaffinity(0, sizeof s, &s) == 0; },
        [](const cpu_set_t& s) { return sched_setaffinity(0, sizeof s, &s) == 0; });
#else
    (void)starters;
#endif
}
