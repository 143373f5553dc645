#include "tests/support/offscreen_gl.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

void keep_gl_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name == nullptr || name[0] == '\0') return 0;
            for (const char* part : {"libLLVM", "libgallium", "_dri.so", "libEGL_mesa", "libglapi"})
                if (std::strstr(name, part) != nullptr) {
                    // Held once more, never unloaded: its blocks stay named.
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

}  // namespace test_support

// LLVM, which llvmpipe compiles its shaders with, keeps a few blocks of its
// own to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libLLVM\n"; }
