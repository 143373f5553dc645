#include "tests/support/memory_devices.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace test_support {

memory_devices::memory_devices() : input_(&host::use_memory_input()) {
    g_keyboard.acquire();
    g_mouse.create();
}

memory_devices::~memory_devices() {
    // Released first: a device left created would read the real service.
    g_keyboard.release();
    g_mouse.present() = 0;
    host::use_sdl_input();
}

}  // namespace test_support
