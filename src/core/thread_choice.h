#pragma once

#include <QtGlobal>
#include <algorithm>
#include <thread>
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

// The cores the process may run on, at least one: those it is pinned to (by taskset, a
// container's limits), else the machine's.
inline int MachineThreads()
{
#ifdef Q_OS_LINUX
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// The threads worth taking for work over a picture of this many pixels, of those it may take:
// under a million pixels the work is over before a second thread would pay for itself. The one
// place that weighs it: for the tile walk, the converter's parts and the decoders.
inline int ThreadsWorthIt(qint64 pixels, int threads)
{
    constexpr qint64 kMinThreadedPixels = 1'000'000;
    return pixels >= kMinThreadedPixels ? std::max(1, threads) : 1;
}
