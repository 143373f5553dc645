#pragma once
// The common face of every polled device: per numbered control, whether it is
// held, whether it changed this frame, and the updates since it last went
// down (for double taps).
#include <cstdint>
#include <vector>

class button_device {
public:
    button_device() = default;
    virtual ~button_device() = default;
    button_device(const button_device&) = delete;
    button_device& operator=(const button_device&) = delete;

    virtual void acquire() {}
    virtual void release() {}
    virtual int held(int32_t code) = 0;
    // Bit value 1: went down, bit value 2: went up, since the last frame.
    virtual int control_state(int32_t code) = 0;
    virtual void update_counts();

    void set_button_count(int32_t n);
    bool is_double_tap(int32_t i);
    int32_t counter(int32_t i) const;

    int32_t button_count = 0;
    std::vector<int32_t> counters{};
};
