#pragma once
// A thread just started, moved off the processor of the thread that started it.
//
// On the virtual machines this program was measured on, a new thread was queued on the
// processor of the one that started it and stayed there: the two took turns on one
// processor for the whole of a small file's run (milliseconds), while the others idled.
// Moving the new thread once, right after its start, lets the two run side by side; its
// processors are given back to it at once, so that the system may move it again as usual.

#include <sched.h>
#include <pthread.h>

#include <thread>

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
