#pragma once
// Set-up shared by the picture readers' fuzz targets: the data root is the
// scratch folder with plain files only, the clock is virtual, and the fatal
// stops that some files rightly end in (an unsupported Targa type, an IFF
// of other than 8 planes) unwind back to the target instead of ending it.
#include <string>

#include <cstdint>
#include <stdexcept>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/mono_screen.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "render/texture.h"

namespace fuzz {

struct fatal_stop_reached {};

inline void unwind_fatal_stop() { throw fatal_stop_reached{}; }

inline void use_scratch_data_root() {
    static const bool done = [] {
        g_mono_off = 1;
        g_packs_on = 0;
        set_data_root_only((scratch_folder() + "/").c_str());
        take_pack_roots();
        host::use_virtual_clock(0);
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, unwind_fatal_stop);
        return true;
    }();
    (void)done;
}

// The texture loader on a scratch file: loaded as a tmap (halved when asked),
// animated a few ticks, scrolled, perforated, then freed with the cache.
inline void load_as_texture(const char* name, bool halve) {
    game_config_object.physical_memory = 64u << 20;
    game_config_object.low_memory = halve ? 1 : 0;
    try {
        if (tmap* map = create_tmap_from_texture(name, "")) {
            set_texture_scroll(-5);
            for (int32_t tick = 0; tick < 5; ++tick) animate_textures();
            map->select_image(-1);
            map->animate();
            map->perforate(3, 7);
            map->touch_pages();
            (void)map->texel(-1, 130);
        }
    } catch (const std::runtime_error&) {
    } catch (const fatal_stop_reached&) {
    }
    while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
    free_all_textures();
}

}  // namespace fuzz
