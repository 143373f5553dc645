// The start of play: turns a loaded level into a running one, once per play
// period of the game.
#include <cstdio>
#include <memory>

#include "actors/fighter.h"
#include "frontend/melee_setup.h"
#include "behaviour/camera/camera.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/net_transport.h"
#include "platform/sound_system.h"
#include "render/palette_manager.h"
#include "render/weather.h"
#include "ui/page.h"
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
    for (int32_t slot = 0; slot < lava_slots; ++slot) {
        lava_fire[static_cast<size_t>(slot)] = nullptr;
        const fighter* a = cast.actors[static_cast<size_t>(slot)].get();
        if (a == nullptr) continue;
        lava_sounds[static_cast<size_t>(slot)] = sound_at_actor("z_lava1.wav", *a);
        zap_sounds[static_cast<size_t>(slot)] = sound_at_actor("z_flrzp.wav", *a);
    }
    play_started = 1;
    g_quit_key_pressed = 0;
    apply_settings_group(1);
    // TODO: the room path map ("Rigid %s not in a room." unless restored) and
    // the depth buffer's size come with their owners.
    g_death_countdown = death_countdown_steps;
    show_tmap = 0;
    shown_tmap = 0;
    if (network_running() != 0) link_up_players();
    g_render_counter = 0;
    for (auto& f : cast.actors) {
        if (f == nullptr) continue;
        f->pose_limbs();
        f->update_limb_transforms();
        f->update_room();
        // TODO: the movement of the last step becomes zero with the fighter's motion record.
    }
    place_camera(*this);
    weather_object.start(100, 1000.0f, 0.0f);
    // The next frame shows the real palette.
    palette_manager_object.mark_dirty(0, 256);
    if (page* current = get_current_page(); current != nullptr) current->redraw();
    stop_requested = 0;
    g_last_team_count = 2;
    g_pace_start_time = host::time_ms() - static_cast<uint32_t>(step_ms);
    g_pace_start_frame = 0;
    g_frame_counter = 0;
    g_render_counter = 0;
    g_frames_sent = 0;
    if (melee_setup_object.hanging_start != 0) start_hanging(*this);
    // TODO: the blood-spray pool, the rigid bodies' lighting, the black-out,
    // the profiler totals, the pouch, the speaker, the remote players' last
    // bindings, the sound packs and "automonk" come with their owners.
    if (g_net_transport != nullptr) {
        char line[64];
        std::snprintf(line, sizeof line, "Estimate latency: %d\n", g_net_transport->mean_ping());
        host::debug_output(line);
    }
}
