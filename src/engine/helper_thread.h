#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that takes on one job at a time for a run, which meanwhile does other work
// and then waits for the job: a part of each band's tiles, handed over as the band is read.
// Started with the first job and kept for the next ones, so that a run pays for starting a
// thread once, and one that hands it nothing pays nothing.
class THelperThread {
public:
    THelperThread();
    // Waits for the job at hand, if any.
    ~THelperThread();
    THelperThread(const THelperThread &) = delete;
    THelperThread &operator=(const THelperThread &) = delete;

    // Hands the thread a job; the previous one must have been waited for.
    void Start(std::function<void()> job);
    // Waits until the job handed over last has ended; gives what it threw, if anything.
    std::exception_ptr Wait();

private:
    bool StartThread();
    void Run();

    std::mutex Mutex;
    std::condition_variable Changed;
    std::function<void()> Job;
    bool Busy = false;
    bool Closing = false;
    std::exception_ptr Failure;
    std::thread Thread;
};
