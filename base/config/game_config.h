#pragma once
// The game configuration: the one record of run-time switches that the
// options, the settings, the console and the pages write and the renderer,
// the loaders and the brains read. Flags are int32 used as booleans.
#include <array>
#include <cstdint>

class environment_reference;

// What the record drives in the layers above it. Each owner fills its entry
// when it starts; an empty entry is skipped.
struct game_config_hooks {
    // The display of an in-game page follows the video mode (0 320x200,
    // otherwise 640x480): the mode is set, the depth buffer sized and the
    // rasterizer started again. The owner tests whether the current page is an
    // in-game one.
    void (*switch_display)(int32_t video_mode, int32_t windowed) = nullptr;
    // The development layout's two text consoles take their rectangles.
    void (*place_consoles)() = nullptr;
    // The camera intelligence becomes the current one directly, without its
    // leave and enter steps.
    void (*make_camera_current)(int32_t index) = nullptr;
    void (*set_camera_projection)(float factor) = nullptr;
    // The intelligence's index, or -1 for an unknown name; the intelligences
    // leave and enter with the environment reference (null: the one in use).
    int32_t (*select_camera)(const char* name, environment_reference* env) = nullptr;
};
extern game_config_hooks g_game_config_hooks;

struct game_config {
    game_config();

    // The difficulty a game being built takes: a network game plays at 2
    // (Champion) whatever was chosen, and keeps it for the next game.
    int32_t difficulty_for_new_game(int32_t network_game);

    void set_layout(int32_t mode);
    void set_video_mode(int32_t mode);
    void set_view_scale(int32_t index);
    void set_overlay_flag(int32_t on);
    void set_demo_flag(int32_t on);
    void tick();
    void set_view_detail(int32_t level);
    void grow_view();
    void shrink_view();
    int32_t cycle_mode4();
    void set_windowed(int32_t on);
    void clear_cameras();
    void add_camera(int32_t index);
    void start_cameras();
    int32_t select_camera(const char* name, environment_reference* env);

    int32_t low_memory = 0;
    int32_t fast_attract = 0;
    uint32_t physical_memory = 0;
    int32_t others_shadow = 0;
    int32_t hero_shadow = 0;
    int32_t smooth_shading = 0;
    std::array<char, 4> capture_prefix{'F', 'R', '\0', '\0'};
    int32_t detailed_object_shadows = 0;
    int32_t translated_texts = 0;
    int32_t overlay_flag = 0;
    int32_t flash_steps = 0;
    float brightness_mod = 0.0f;
    int32_t show_room_volumes = 0;
    int32_t flat_fixtures = 0;
    int32_t layout = 0;
    int32_t pixel_double = 0;
    int32_t colour16 = 0;
    int32_t render_mode = 0;
    int32_t ai_frozen = 0;
    int32_t camera_count = 1;
    // Intelligence 2 is plom.
    std::array<int32_t, 8> camera_list{2};
    int32_t real_time = 1;
    int32_t build_palette_tables = 0;
    int32_t god_mode = 0;
    int32_t true_gamma = 1;
    int32_t hardware_3d = 0;
    int32_t show_scores = 1;
    int32_t compass_key = 0;
    int32_t compass_brain = 0;
    int32_t demo_flag = 0;
    int32_t overlays_key = 0;
    // 0 full, 1 low, 2 none.
    int32_t gore_level = 1;
    int32_t gore_effects_level = 1;
    int32_t gore_textures_off = 0;
    float view_scale = 1.0f;
    int32_t view_scale_index = 0;
    // 0 = 320x200, 1 = 640x480.
    int32_t video_mode = 0;
    int32_t overlays_brain = 0;
    int32_t view_detail = 4;
    int32_t antialias_mips = 0;
    int32_t windowed = 0;
    int32_t language_index = 0;
    int32_t character_count = 8;
    int32_t menu_layout_flag = 0;
    int32_t inventory = 0;
    int32_t low_detail = 0;
    // 0 Squire .. 3 Lord.
    int32_t difficulty = 2;
    std::array<char, 32> language{};
};

extern game_config game_config_object;

// The 3D view window the record maintains: inclusive pixel bounds and the
// projection centre.
extern int32_t view_left;
extern int32_t view_top;
extern int32_t view_right;
extern int32_t view_bottom;
extern int32_t view_centre_x;
extern int32_t view_centre_y;

// Start-up switches of the game that the command line sets.
// The hero's folder: "the_hero", or the option h's text and one backslash.
inline constexpr int hero_folder_size = 256;
extern std::array<char, hero_folder_size> g_hero_folder;
// "automonk": the start of play switches on random controls.
extern int32_t g_automonk;
// "zefid": the frame render skips its drawing (the console toggles it too).
// TODO: moves to the cheat console with its other switches.
extern int32_t g_scene_hidden;
// "m": the game's deletion writes "sndmem.txt".
extern int32_t g_sound_memory_report;
// A frame-input checksum difference ends play; "livedsync" clears it.
extern int32_t g_quit_on_desync;
