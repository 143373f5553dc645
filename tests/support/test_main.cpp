// Test entry: runs every test headless with the SDL dummy drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/registry_store.h"
#include "tests/support/child_role.h"

namespace {

// Static objects that read settings while they are built (the game
// configuration) would otherwise read and write the user's own settings
// file; a test program starts on a memory store before any of them.
struct memory_registry_first {
    memory_registry_first() { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
};
__attribute__((init_priority(101))) memory_registry_first g_memory_registry_first;

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bool ran = false;
    const int status = test_support::run_child_role(argc, argv, ran);
    if (ran) return status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
