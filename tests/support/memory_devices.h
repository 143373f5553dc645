#pragma once
// The global keyboard and mouse on the memory input service for the life of
// the object; afterwards they are released and the real service is back.
#include "host/input.h"

namespace test_support {

class memory_devices {
public:
    memory_devices();
    ~memory_devices();
    memory_devices(const memory_devices&) = delete;
    memory_devices& operator=(const memory_devices&) = delete;

    host::memory_input& input() { return *input_; }

private:
    host::memory_input* input_ = nullptr;
};

}  // namespace test_support
