// Test entry: runs every test headless with the SDL dummy drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/registry_store.h"
#include "tests/support/child_role.h"

// Static objects that read settings while they are built (the game
// configuration) would otherwise read and write the user's own settings
// file; a test program's registry starts as a memory store. The libraries'
// static objects can be built before this program's own, so the store is
// made at the registry's first use rather than by a static object here.
extern "C" host::registry_store* talvane_first_registry_store() { return new host::memory_registry_store(); }

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bool ran = false;
    const int status = test_support::run_child_role(argc, argv, ran);
    if (ran) return status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
