#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

// Items handed from one thread to the next in order, at most a few at a time: the sender waits
// while the receiver is that far behind. The sender ends it, or fails it with what it threw,
// which the receiver gets after the items sent before.
template <class T>
class TFrameChannel {
public:
    explicit TFrameChannel(int room) : Room(room) {}
    // False once the receiver has gone.
    bool Send(T item)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Gone || int(Items.size()) < Room; });
        if (Gone)
            return false;
        Items.push_back(std::move(item));
        Changed.notify_all();
        return true;
    }
    void End(std::exception_ptr failure = nullptr)
    {
        const std::lock_guard lock(Mutex);
        Ended = true;
        Failure = failure;
        Changed.notify_all();
    }
    // The next item, or none after the end; rethrows the sender's failure.
    std::optional<T> Receive()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Ended || !Items.empty(); });
        if (Items.empty()) {
            if (Failure)
                std::rethrow_exception(Failure);
            return std::nullopt;
        }
        T item = std::move(Items.front());
        Items.pop_front();
        Changed.notify_all();
        return item;
    }
    // The receiver stops: a sender waiting for room returns.
    void Leave()
    {
        const std::lock_guard lock(Mutex);
        Gone = true;
        Changed.notify_all();
    }

private:
    const int Room;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<T> Items;
    bool Ended = false;
    bool Gone = false;
    std::exception_ptr Failure;
};
