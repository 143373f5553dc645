/*
 * Guards one flag with a mutex and wakes waiters through a condition variable; a set() made before
 * wait() begins still counts, because wait() tests the flag first.
 */
#include "platform/flip_event.h"

#include <chrono>

void flip_event::set() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
    }
    if (mode_ == reset_mode::automatic)
        changed_.notify_one();
    else
        changed_.notify_all();
}

void flip_event::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    set_ = false;
}

bool flip_event::wait(int32_t timeout_ms) {
    std::unique_lock<std::mutex> guard(lock_);
    auto ready = [this] { return set_; };
    if (timeout_ms < 0) {
        changed_.wait(guard, ready);
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms), ready)) {
        return false;
    }
    // Cleared under the same lock that saw it set, so no second waiter passes on it.
    if (mode_ == reset_mode::automatic) set_ = false;
    return true;
}

bool flip_event::is_set() const {
    std::lock_guard<std::mutex> guard(lock_);
    return set_;
}
