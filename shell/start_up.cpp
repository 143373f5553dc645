/*
 * Brings the program's subsystems up and takes them down again, and holds the name lists and
 * shared sounds that live in between. WinMain calls detect_3d_hardware first, then start_up, which
 * loads the tables, roots, sound and lists and leaves the first page in current_page for the
 * message loop. shut_down runs when the window is closed or the pages have come to an end, and
 * gives back what start_up and the run took. The list readers fill parallel arrays, so one index
 * must mean the same terrain or actor in each array of its group.
 */
#include "shell/start_up.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/data_file.h"
#include "base/global.h"
#include "base/math/geometry.h"
#include "base/math/so3.h"
#include "base/mono_screen.h"
#include "shell/options.h"
#include "ui/language_list.h"
#include "ui/page.h"
#include "base/profiler.h"
#include "shell/shell.h"
#include "frontend/control_sets.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/melee_widget.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "game/settings_table.h"
#include "base/config/game_config.h"
#include "host/clock.h"
#include "platform/force_feedback.h"
#include "platform/key_stream.h"
#include "platform/mouse.h"
#include "platform/music.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "platform/sound_system.h"
#include "render/font.h"
#include "render/light_scheme.h"
#include "render/movie_palette.h"
#include "render/palette.h"
#include "render/render_library.h"
#include "render/system_text.h"
#include "render/vertex_bank.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "world/entity_names.h"

// start_up turns this and g_no_sound_cache into flags for start_sound_system, so both must be set
// before it runs.
int32_t g_kill_audio = 0;
int32_t g_no_sound_cache = 0;

// Terrain i is terrain_folders[i] with terrain_titles[i]; actor i is spread over the three actor
// arrays in the same way. start_up hands out pointers to these arrays, not copies.
static_array<std::string> terrain_folders(start_up_list_capacity);
static_array<std::string> terrain_titles(start_up_list_capacity);
static_array<std::string> actor_entries(start_up_list_capacity);
static_array<std::string> actor_folders(start_up_list_capacity);
static_array<std::string> actor_titles(start_up_list_capacity);
std::array<sample_ref, shared_sound_count> shared_sounds{};

namespace {

// The norand seed of the runtime generator.
constexpr uint32_t fixed_seed = 1001001;

// Swapping with a temporary gives up each string's storage, which std::string::clear would
// normally keep.
void free_list(static_array<std::string>& list) {
    for (std::string& text : list) std::string().swap(text);
    list.clear();
}

// The position here is the index in shared_sounds. The null at index 8 holds its place, so that
// "z_ropcut.wav" stays at 9; that slot keeps an empty sample_ref.
constexpr std::array<const char*, shared_sound_count> shared_sound_names{
    "z_limb0.wav", "z_limb1.wav", "z_limb2.wav", "z_limb3.wav", "z_limb4.wav",
    "z_limb5.wav", "s_snikt.wav", "s_blades.wav", nullptr, "z_ropcut.wav"};

// One full array counts as all full: adding to only some of them would shift the indexes apart.
bool actor_lists_full() { return actor_entries.full() || actor_folders.full() || actor_titles.full(); }

void add_actor(const char* entry, const char* title) {
    if (actor_lists_full()) return;
    actor_entries.add(entry);
    const char* cut = std::strchr(entry, '\\');
    // The folder is the part before the first backslash: "the_hero\the_hero.act" gives "the_hero".
    // An entry without one, such as "None", is its own folder.
    actor_folders.add(cut == nullptr ? std::string(entry) : std::string(entry, cut));
    actor_titles.add(title);
}

}  // namespace

void read_terrain_list() {
    data_file_ref file;
    file.open("misc\\terrains.lst", 0);
    for (;;) {
        // Nineteen characters and the terminator, matching the widths in the format below; change
        // both together.
        std::array<char, 20> folder{};
        std::array<char, 20> title{};
        // A title stops at its first character that is not a letter or a
        // space; a record that runs into the end of the file is dropped.
        const int read = file.scanf("%19s %19[a-zA-Z ]", folder.data(), title.data());
        if (read == EOF || file.at_end() != 0) break;
        if (terrain_folders.full() || terrain_titles.full()) break;
        terrain_folders.add(folder.data());
        terrain_titles.add(title.data());
    }
}

void read_actor_list() {
    // Goes in before the file is read, so index 0 is always the choice of no actor and the list is
    // never empty afterwards.
    add_actor("None", "None");
    data_file_ref file;
    file.open("misc\\ACTORS.LST", 0);
    for (;;) {
        // An entry is a folder, a backslash and the actor file's name: the
        // hero's alone ("the_hero\\the_hero.act") is 21 characters, so a
        // field of twenty would cut it and take its tail for the title.
        std::array<char, 64> entry{};
        std::array<char, 64> title{};
        // The end is tested between the two reads, so a last title that touches the end of the
        // file still counts, unlike in read_terrain_list. Titles here are single words, as %s
        // stops at white space.
        if (file.scanf("%63s", entry.data()) == EOF || file.at_end() != 0) break;
        file.scanf("%63s", title.data());
        // add_actor would drop the entry anyway; leaving here saves reading the rest of the file.
        if (actor_lists_full()) break;
        add_actor(entry.data(), title.data());
    }
}

void free_start_up_lists() {
    free_list(actor_entries);
    free_list(actor_folders);
    free_list(actor_titles);
    free_list(terrain_folders);
    free_list(terrain_titles);
}

void detect_3d_hardware() {
    // With the probe switched off, hardware_3d keeps the value it already had.
    if (g_3d_allowed == 0 || is_windows_nt() != 0) return;
    if (choose_render_library() != 0 && open_render_device() != 0) {
        game_config_object.hardware_3d = 1;
        // The development layout keeps its video mode.
        if (game_config_object.layout != 1) game_config_object.set_video_mode(1);
        return;
    }
    // Reached when either step failed, so the device may never have been opened.
    close_render_device();
    game_config_object.hardware_3d = 0;
}

void start_up() {
    g_mono.clear();
    const auto clock_seed = static_cast<int32_t>(host::system_uptime_ms());
    // The clock's seed goes through the key stream even under norand, which only decides
    // afterwards which seed is used.
    const int32_t seed = key_stream_exchange_seed(clock_seed);
    seed_runtime_rand(g_norand != 0 ? fixed_seed : static_cast<uint32_t>(seed));
    init_math_constants();
    build_so3_trig_table();
    build_log2_table();
    vertex_bank_object.allocate(8192);
    default_light_scheme.reset();
    // TODO: attribute_table::build_names() — the actors' attribute table is not built yet.
    start_sound_system((g_kill_audio != 0 ? sound_flag_off : 0) | (g_no_sound_cache != 0 ? sound_flag_no_cache_limit : 0));
    // The roots come before the font and the lists below, which are opened by paths relative to
    // the data folder.
    set_data_root_only(g_data_path.data());
    set_sound_root((std::string(g_data_path.data()) + "sounds\\").c_str());
    take_pack_roots();
    read_sound_info();
    open_music();
    apply_settings_group(0);
    text_stream_object.load_font("misc\\system.fnt");
    // The front end names the keys bound to actions and makes the dialogs' backdrops.
    set_key_text_lookup(control_key_text);
    set_dialog_backdrop_maker(make_dialog_backdrop);
    // Must not be null: step_current_page ends the program when there is no current page.
    current_page = g_first_page;
    InitForceFeedback();
    set_force_block_field(force_field::on, 1);
    set_force_block_field(force_field::size, static_cast<int32_t>(host::force_block_size));
    g_mouse.create();
    free_entity_names();
    for (int i = 0; i < shared_sound_count; ++i) {
        const char* name = shared_sound_names[static_cast<std::size_t>(i)];
        if (name != nullptr) shared_sounds[static_cast<std::size_t>(i)] = find_or_load_sample(name, 0, 0);
    }
    // Filled lists are kept; after free_start_up_lists has emptied them, another start reads them
    // again.
    if (terrain_folders.count() == 0) read_terrain_list();
    if (actor_entries.count() == 0) read_actor_list();
    g_melee_name_lists = {&actor_titles, &terrain_titles, &actor_entries, &actor_folders, &terrain_folders};
    g_front_end_options = {g_norand, g_program_path};
    init_color_matching();
    connect_movie_palette();
    language_list::read();
    read_melee_lists();
}

// Both callers go on to destroy_main_window, which clears g_main_window, so a later close event
// does not run this a second time.
void shut_down() {
    // The page shown when the window closed leaves as any page does: its
    // windows, then its own close.
    if (current_page != nullptr) {
        delete_page_windows(current_page);
        current_page->close();
    }
    if (game_object != nullptr) {
        delete game_object;
        game_object = nullptr;
    }
    // Peers hear at once that this machine has left.
    end_network();
    // The samples are let go while the sound system is still running; stop_sound_system comes
    // further down.
    for (sample_ref& sound : shared_sounds) sound = sample_ref();
    g_mouse.release();
    ExitForceFeedback();
    free_start_up_lists();
    close_music();
    stop_sound_system();
    vertex_bank_object.free();
    g_screen.close();
    free_so3_trig_table();
    close_render_device();
    profile_mark::write_all();
    if (g_key_stream != nullptr) {
        // Closing writes out any keys still buffered, and the null tells later tests that no
        // stream is open.
        std::fclose(g_key_stream);
        g_key_stream = nullptr;
    }
}
