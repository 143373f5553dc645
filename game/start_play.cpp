// The start of play: turns a loaded level into a running one, once per play
// period of the game.
#include <cstdio>
#include <memory>

#include "actors/fighter.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/camera/camera.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/level_logs.h"
#include "game/net_messages.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/net_transport.h"
#include "platform/sound_system.h"
#include "render/palette.h"
#include "base/config/game_config.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/weather.h"
#include "ui/page.h"
#include "world/rigid_body.h"
#include "world/rope.h"

namespace {

positional_sound sound_at_actor(const char* sample, const actor& a) {
    sound_position at;
    at.entity = a.id;
    return positional_sound(find_or_load_sample(sample, 0, 0), at, 0);
}

// The fighting camera, entered behind the subject (the hero, else slot 0)
// over the floor below it; where there is none the camera keeps its room and
// place.
void place_camera(game& g) { camera_object.start_play(g.reference); }

// The screen aids and camera keys (controls 32 to 38) act on the machine
// that reads them: a remote player's fighter keeps none of them. The
// controls after them (items, tumble, hover, the enemy toggle) move the
// fighter, and its own machine keeps them, so every machine keeps them, or
// the machines' worlds would part as soon as one is pressed.
void forget_remote_machine_bindings(game& g) {
    constexpr size_t first_machine_binding = control_id::show_limb_damage;
    constexpr size_t last_machine_binding = control_id::cam_look_around;
    const int32_t local = g_net_transport->has_session() ? g_net_transport->session().local_player() : -1;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (slot == local) continue;
        const fighter* f = g.cast.actors[static_cast<size_t>(slot)].get();
        auto* remote = f != nullptr ? dynamic_cast<player_brain*>(f->brain) : nullptr;
        if (remote == nullptr || remote->type != brain::network_type) continue;
        for (size_t i = first_machine_binding; i <= last_machine_binding; ++i) remote->bindings[i] = control_binding{};
    }
}

// The fight begins with the actor in slot 0 caught on a rope by the foot.
void start_hanging(game& g) {
    fighter* first = g.cast.actors[0].get();
    if (first == nullptr) return;
    auto made = std::make_unique<rope>();
    sound_at_actor("hro_whoa.wav", *first).play(32767, 0, 1.0f, 0);
    made->init(-145.0f, 450.0f, 0.0f, 150.0f, 1.0f, 1.0f, "ROPE1");
    first->start_rope_swing(made.get());
    the_rope_list().add(std::move(made));
}

}  // namespace

void game::start_play() {
    if (play_started != 0) return;
    // The queues are emptied before the link-up, never after it: inputs a
    // peer sends while the others link up are kept for the first steps.
    reset_network_game_state();
    queue_early_inputs(this);
    for (int32_t slot = 0; slot < lava_slots; ++slot) {
        lava_fire[static_cast<size_t>(slot)] = nullptr;
        const fighter* a = cast.actors[static_cast<size_t>(slot)].get();
        if (a == nullptr) continue;
        lava_sounds[static_cast<size_t>(slot)] = sound_at_actor("z_lava1.wav", *a);
        zap_sounds[static_cast<size_t>(slot)] = sound_at_actor("z_flrzp.wav", *a);
    }
    play_started = 1;
    write_diag_log_line("****GAME PLAYING*******");
    g_quit_key_pressed = 0;
    apply_settings_group(1);
    // TODO: the room path map ("Rigid %s not in a room." unless restored) and
    // the depth buffer's size come with their owners.
    g_death_countdown = death_countdown_steps;
    show_tmap = 0;
    shown_tmap = 0;
    // The link-up waits a frame at a time in the play loop, before the first
    // step; it resets the pacing when it is over.
    if (network_running() != 0) link_up_players();
    g_render_counter = 0;
    for (auto& f : cast.actors) {
        if (f == nullptr) continue;
        f->pose_limbs();
        f->update_limb_transforms();
        f->update_room();
        // The first step starts from rest where the fighter stands.
        f->previous_position = f->position_;
    }
    place_camera(*this);
    weather_object.start(100, 1000.0f, 0.0f);
    light_all_rigid_bodies();
    // Black until the next frame shows the real palette.
    rgb_palette black;
    black.clear();
    set_display_palette(black, 0, 256);
    palette_manager_object.mark_dirty(0, 256);
    if (render_3d_on != 0) set_fog_brightness(0.0f);
    if (game_config_object.hardware_3d != 0) palette_manager_object.full_upload_pending = 1;
    if (page* current = get_current_page(); current != nullptr) current->redraw();
    stop_requested = 0;
    g_last_team_count = 2;
    g_pace_start_time = host::time_ms() - static_cast<uint32_t>(step_ms);
    g_pace_start_frame = 0;
    g_frame_counter = 0;
    g_render_counter = 0;
    g_frames_sent = 0;
    g_play_wait = play_wait{};
    g_play_wait.last_step_ms = host::time_ms();
    if (melee_setup_object.hanging_start != 0) start_hanging(*this);
    // TODO: the blood-spray pool, the profiler totals, the pouch, the
    // speaker, the sound packs and "automonk" come with their owners.
    if (g_net_transport != nullptr) forget_remote_machine_bindings(*this);
    if (g_net_transport != nullptr && g_link_up.active == 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Estimate latency: %d\n", g_net_transport->mean_ping());
        host::debug_output(line);
    }
}
