#include "core/start_up.h"

#include <array>
#include <cstdio>

#include "core/data_file.h"
#include "core/global.h"
#include "core/math/geometry.h"
#include "core/math/so3.h"
#include "core/mono_screen.h"
#include "core/options.h"
#include "core/page.h"
#include "core/profiler.h"
#include "core/shell.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "game/game_config.h"
#include "host/clock.h"

namespace {

// The norand seed of the runtime generator.
constexpr uint32_t fixed_seed = 1001001;

// The seed heads a recorded key stream: four bytes, little-endian.
uint32_t exchange_seed_with_key_stream(uint32_t seed) {
    if (g_key_stream == nullptr) return seed;
    std::array<unsigned char, 4> bytes{};
    if (g_key_stream_playback != 0) {
        if (std::fread(bytes.data(), 1, bytes.size(), g_key_stream) != bytes.size()) return seed;
        return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
    std::fwrite(bytes.data(), 1, bytes.size(), g_key_stream);
    return seed;
}

}  // namespace

void detect_3d_hardware() {
    if (g_3d_allowed == 0 || is_windows_nt() != 0) return;
    // TODO(wire): choose_render_library() and open_render_device(); when both
    // succeed: game_config_object.hardware_3d = 1 and set_video_mode(1).
    // Until the 3D library exists neither can succeed.
    game_config_object.hardware_3d = 0;
}

void start_up() {
    g_mono.clear();
    uint32_t seed = exchange_seed_with_key_stream(host::time_ms());
    seed_runtime_rand(g_norand != 0 ? fixed_seed : seed);
    init_math_constants();
    build_so3_trig_table();
    build_log2_table();
    // TODO(wire): vertex_bank::allocate(8192)
    // TODO(wire): default_light_scheme.reset()
    // TODO(wire): attribute_table::build_names()
    // TODO(wire): start_sound_system((g_kill_audio ? 1 : 0) | (g_no_sound_cache ? 2 : 0))
    set_data_root_only(g_data_path.data());
    // TODO(wire): set_sound_root("%s%s", g_data_path, "sounds\\")
    take_pack_roots();
    // TODO(wire): read_sound_info(); open_music()
    // TODO(wire): apply_settings_group(0)
    // TODO(wire): text_stream::load_font("misc\\system.fnt")
    current_page = g_first_page;
    // TODO(wire): InitForceFeedback(); force_effect_block on = 1, size = 252
    // TODO(wire): dinput_mouse::create()
    // TODO(wire): free_entity_names()
    // TODO(wire): the ten shared sounds through find_or_load_sample, in index order
    // TODO(wire): "misc\\terrains.lst" into terrain_folders and terrain_titles when empty
    // TODO(wire): "None" and "misc\\ACTORS.LST" into the three actor lists when empty
    // TODO(wire): init_color_matching()
    // TODO(wire): language_list::read()
    // TODO(wire): "misc\\tourney.lst" (tourney_entry::read) and "misc\\melees.lst" (melee_entry::read)
}

void shut_down() {
    if (current_page != nullptr) current_page->close();
    if (game_object != nullptr) {
        delete game_object;
        game_object = nullptr;
    }
    // TODO(wire): release the ten shared sounds
    // TODO(wire): dinput_mouse::release()
    // TODO(wire): ExitForceFeedback()
    // TODO(wire): free the three actor lists, then terrain_folders and terrain_titles
    // TODO(wire): close_music()
    // TODO(wire): stop_sound_system()
    // TODO(wire): vertex_bank::free()
    // TODO(wire): screen::close()
    free_so3_trig_table();
    // TODO(wire): close_render_device()
    profile_mark::write_all();
    if (g_key_stream != nullptr) {
        std::fclose(g_key_stream);
        g_key_stream = nullptr;
    }
}
