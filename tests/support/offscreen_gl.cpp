#include "tests/support/offscreen_gl.h"

#include <cstdint>
#include <cstdlib>

// The test support library does not see SDL's headers; the one call it
// needs, as SDL declares it.
extern "C" int SDL_InitSubSystem(uint32_t flags);

namespace test_support {

bool use_offscreen_gl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    constexpr uint32_t sdl_init_video = 0x20;
    static const bool started = SDL_InitSubSystem(sdl_init_video) == 0;
    return started;
}

}  // namespace test_support
