#pragma once
// A signalling object shared by two threads: set, reset and a wait with a
// time limit. An auto-reset event lets exactly one waiter through per set.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class flip_event {
public:
    enum class reset_mode { automatic, manual };

    flip_event(reset_mode mode, bool initially_set) : mode_(mode), set_(initially_set) {}
    flip_event(const flip_event&) = delete;
    flip_event& operator=(const flip_event&) = delete;

    void set();
    void reset();
    // Without a limit when timeout_ms is negative; false when the time ran out.
    bool wait(int32_t timeout_ms = -1);
    bool is_set() const;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    reset_mode mode_ = reset_mode::automatic;
    bool set_ = false;
};
