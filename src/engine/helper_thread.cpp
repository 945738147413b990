/*
 * Runs jobs one at a time on a thread started on first use, with Busy, guarded by Mutex, as the
 * hand-over flag: Start raises it, Run lowers it once the outcome is stored, and Wait and the
 * destructor sleep until it is down.
 */
#include "helper_thread.h"

#include <system_error>

THelperThread::THelperThread() = default;

THelperThread::~THelperThread()
{
    if (!Thread.joinable())
        return;
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return !Busy; });
        Closing = true;
    }
    Changed.notify_all();
    Thread.join();
}

void THelperThread::Start(std::function<void()> job)
{
    if (!Thread.joinable() && !StartThread()) {
        // Where no thread can be started the job is done here, and Wait hands over its outcome.
        Failure = nullptr;
        try {
            job();
        } catch (...) {
            Failure = std::current_exception();
        }
        // Busy was never raised on this path, so the next Wait returns at once.
        return;
    }
    {
        const std::lock_guard lock(Mutex);
        Job = std::move(job);
        Failure = nullptr;
        Busy = true;
    }
    Changed.notify_all();
}

bool THelperThread::StartThread()
{
    try {
        Thread = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

std::exception_ptr THelperThread::Wait()
{
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [this] { return !Busy; });
    return Failure;
}

void THelperThread::Run()
{
    std::unique_lock lock(Mutex);
    for (;;) {
        Changed.wait(lock, [this] { return Busy || Closing; });
        if (!Busy)
            return;
        std::function<void()> job = std::move(Job);
        // Unlocked while the job runs, so the caller can enter Wait meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Held until the next wait releases it, so Wait cannot return before the job and its
        // captures are destroyed.
        lock.lock();
        Failure = failure;
        Busy = false;
        Changed.notify_all();
    }
}
