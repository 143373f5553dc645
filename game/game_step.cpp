#include "game/game_step.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "actors/tentacle.h"
#include "base/data_file.h"
#include "base/config/game_config.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/camera/camera.h"
#include "behaviour/scripts/move_script.h"
#include "events/event.h"
#include "events/event_thread.h"
#include "frontend/melee_setup.h"
#include "game/ingame_keys.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/files.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"
#include "platform/net_transport.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"
#include "platform/speech.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "ui/page.h"
#include "world/animation.h"
#include "world/collision_step.h"
#include "world/room.h"
#include "world/rope.h"
#include "world/trigger.h"

uint32_t g_pace_start_time = 0;
int32_t g_pace_start_frame = 0;
int32_t g_redraw_due = 0;
int32_t g_steps_since_redraw = 0;
int32_t g_paused = 0;
int32_t g_single_step = 0;
int32_t g_hero_only = 0;
int32_t g_random_shoves = 0;
int32_t g_death_countdown = death_countdown_steps;
int32_t g_quit_key_pressed = 0;
int32_t g_last_team_count = 2;
int32_t g_player_won = 0;
int32_t g_render_counter = 0;
int32_t g_game_keyboard = 0;

namespace {

int32_t own_slot() {
    return g_net_transport != nullptr && g_net_transport->has_session() ? g_net_transport->session().local_player()
                                                                        : 0;
}

void stop_play(game& g) {
    g.stop_requested = 1;
    g_quit_key_pressed = 0;
    g.stop_kind = 1;
    g.stop_movie = 0;
}

// A sample heard once at a point: full volume, not looping, rate 1, centred.
void play_at(const char* sample, const vec3& point) {
    sound_position where;
    where.point = point;
    positional_sound sound(find_or_load_sample(sample, 0, 0), where, 0);
    sound.play(32767, 0, 1.0f, 0);
}

// The cast's slots up to the last one in use, in slot order.
void fight_step(cast& c) {
    std::array<actor*, cast::capacity> actors{};
    int32_t count = 0;
    for (int32_t slot = 0; slot < cast::capacity; ++slot)
        if (fighter* f = c.actors[static_cast<size_t>(slot)].get()) {
            actors[static_cast<size_t>(slot)] = f;
            count = slot + 1;
        }
    collision_step(actors.data(), count);
}

void launch_named(const char* name, entity* activator) { launch_event(intern_event_name(name), activator); }

void respawns(game& g) {
    if (melee_setup_object.time_limit() == 0) return;
    for (int32_t slot = 0; slot < cast::capacity; ++slot) {
        fighter* f = g.cast.actors[static_cast<size_t>(slot)].get();
        if (f == nullptr || f->present != 0) continue;
        // The fire is kept by cast slot: an id could lie past the table or
        // name another actor's slot.
        delete g.lava_fire[static_cast<size_t>(slot)];
        g.lava_fire[static_cast<size_t>(slot)] = nullptr;
        vec3 at{};
        f->get_position(at);
        play_at("z_bamfa.wav", at);
        g.cast.respawn_actor(f, 1);
        f->get_position(at);
        play_at("z_bamfb.wav", at);
        // TODO: the burst of 120 particles from the blood-spray pool in the
        // new room comes with the blood sprays.
    }
}

void kill_target() {
    const int32_t target = melee_setup_object.character_field22();
    const int32_t margin = melee_setup_object.character_field24();
    for (int32_t i = 0; i < melee_slot_count; ++i) {
        const int32_t kills = melee_setup_object.total_for(i);
        if (kills < target) continue;
        bool leads = true;
        for (int32_t j = 0; j < melee_slot_count; ++j)
            if (j != i && margin + melee_setup_object.total_for(j) > kills) leads = false;
        if (!leads || melee_setup_object.decided != 0) continue;
        melee_setup_object.decided = 1;
        launch_named("delayed_quit", nullptr);
    }
}

void sole_survivor(game& g) {
    if (melee_setup_object.last_man_standing == 0) return;
    int32_t teams = 1;
    int32_t first_team = 0;
    bool someone = false;
    actor* last = nullptr;
    for (int32_t slot = 0; slot < cast::capacity; ++slot) {
        actor* a = g.cast.actors[static_cast<size_t>(slot)].get();
        if (a == nullptr) continue;
        if (a->is_alive() != 0) {
            if (!someone)
                first_team = a->get_team();
            else if (a->get_team() != first_team)
                teams = 2;
            someone = true;
            last = a;
        } else if (a->brain != nullptr && a->brain->type == brain::hero_type) {
            g_player_won = 0;
        }
    }
    if (teams != 1 || g.cast.actor_count <= 1) return;
    const bool respawn = melee_setup_object.time_limit() != 0;
    if (g_last_team_count > 1) {
        // The step and the world's sum tell network peers that they ended alike.
        char line[80];
        if (!someone)
            std::snprintf(line, sizeof line, "Nobody stands at step %d (state %08X).\n", g_frame_counter,
                          state_checksum(g));
        else
            std::snprintf(line, sizeof line, "Player %d stands alone at step %d (state %08X).\n", last->number,
                          g_frame_counter, state_checksum(g));
        host::debug_output(line);
        if (!someone) {
            if (!respawn) launch_named("delayed_quit", nullptr);
        } else {
            launch_named("sole_survivor", last);
            if (!respawn) {
                if (last->brain != nullptr && last->brain->type == brain::hero_type) g_player_won = 1;
                launch_named("delayed_quit", nullptr);
            }
        }
    }
    g_last_team_count = teams;
}

void end_tests(game& g) {
    respawns(g);
    fighter* first = g.cast.actors[0].get();
    if (first != nullptr && first->is_alive() == 0 && g_death_countdown != 0) {
        if (melee_setup_object.time_limit() == 0) g.end_state = 1;
        --g_death_countdown;
    }
    if (g.end_frame != 0 && (g_frame_counter > g.end_frame || g_quit_key_pressed != 0 || g_death_countdown == 0))
        stop_play(g);
    if (frame_time_limit() <= 0) stop_play(g);
    kill_target();
    sole_survivor(g);
    if (network_running() != 0) {
        int32_t players = 0;
        net_session& session = g_net_transport->session();
        for (int32_t slot = 0; slot < melee_slot_count; ++slot)
            if (session.is_local_or_active(slot) != 0 && melee_setup_object.ready[static_cast<size_t>(slot)] != 0)
                ++players;
        if (players < 2 || melee_setup_object.ready[0] == 0) stop_play(g);
    }
}

// With the diagnostic files on, "STEP.TXT" tells the step just taken, the
// keyboard polls so far and the frame inputs sent. It is written anew each
// step and put in place by a rename, so a reader never sees half of it: a
// program that feeds this one a key stream as it goes can place a key at a
// given step (in play each poll makes the next input).
void note_step() {
    if (g_diag_files == 0) return;
    char line[48];
    std::snprintf(line, sizeof line, "step %d poll %d sent %d\n", g_frame_counter, g_key_stream_state.stream_tick,
                  g_frames_sent);
    {
        host::file_stream file;
        if (!file.open("STEP.TMP", "wt")) return;
        file.puts(line);
    }
    host::rename_file("STEP.TMP", "STEP.TXT");
}

void drain_keyboards() {
    // A key stream can hold more than fits one batch; a bounded number of
    // rounds keeps a stuck device from holding play.
    for (int32_t round = 0; round < 256; ++round) {
        g_keyboard.process();
        g_keyboard.poll();
        if (g_keyboard.event_count == 0) break;
    }
    // The network key queues: what is left of the last packets is taken
    // and applied, so the next game starts with empty rings. A ring holds
    // fewer than 256 events and a round takes up to four.
    for (int32_t player = 0; player < net_player_count; ++player) {
        key_queue& keys = net_player_devices_of(player).keys;
        for (int32_t round = 0; round < key_queue::ring_size && !keys.empty(); ++round) keys.apply_queued();
    }
}

}  // namespace

float frame_rate() { return 18.0f; }

int32_t frame_time_limit() { return melee_setup_object.character_field21() * 18 - g_frame_counter; }

uint32_t state_checksum(const game& g) {
    uint32_t sum = 0;
    for (const auto& f : g.cast.actors) {
        if (f == nullptr) continue;
        vec3 at{};
        f->get_position(at);
        for (const float v : {at.x, at.y, at.z}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            sum += bits;
        }
    }
    return sum;
}

void game::step_world() {
    run_event_threads();
    environment.update_fixtures();
    // The fixtures' second pass: a fixture that stopped has no last-step motion.
    environment.refresh_fixtures();
    environment.update_waters();
    // The level's .vue animations (a lever a script pulls, a fighter's fall)
    // move their fixtures and limbs before the actors take their own step.
    the_animation_list().update_all();
    const int32_t last = g_hero_only != 0 ? 1 : cast::capacity;
    for (auto& f : cast.actors)
        if (f != nullptr) f->pre_control();
    for (int32_t slot = 0; slot < last; ++slot) {
        fighter* f = cast.actors[static_cast<size_t>(slot)].get();
        if (f != nullptr && f->active != 0 && f->current_script != nullptr) f->current_script->tick();
    }
    for (int32_t slot = 0; slot < last; ++slot) {
        fighter* f = cast.actors[static_cast<size_t>(slot)].get();
        if (f != nullptr && f->active != 0) f->control_step();
    }
    for (auto& t : cast.tentacles) {
        if (t == nullptr || t->active == 0) continue;
        t->update();
        // A tentacle out of sight neither moves nor needs its limbs placed.
        const room* r = t->room();
        if (r == nullptr || r->frame_stamp + 1 >= ::frame_stamp) t->update_limb_transforms();
    }
    for (int32_t slot = 0; slot < last; ++slot) {
        fighter* f = cast.actors[static_cast<size_t>(slot)].get();
        if (f == nullptr) continue;
        // TODO: fighter::loop_animation_step, fighter::ride_fixture and the
        // animation flag come with the looping animations and the fixtures'
        // riders.
        if (f->active != 0) {
            f->update();
            f->update_limb_transforms();
        }
        // Offline only: the runtime generator is seeded alike on every
        // machine of a network game and must not be drawn from locally.
        if (g_random_shoves != 0 && std::rand() % 40 == 0) {
            const float dx = static_cast<float>(std::rand() % 4000 - 2000);
            const float dy = static_cast<float>(std::rand() % 4000 - 2000);
            const float dz = static_cast<float>(std::rand() % 4000 - 2000);
            f->add_velocity({dx, dy, dz});
        }
    }
    // The world objects wait for the first ten steps.
    if (g_frame_counter > g_warm_up_frames) {
        for (auto& set : environment.trigger_sets) set->update();
        free_weapon::update_all();
        update_sprites();
        projectile::update_all();
        missile_pack::update_all();
        g_blood_sprays.update_all();
        the_rope_list().update();
        fight_step(cast);
        if (game_config_object.flash_steps != 0) --game_config_object.flash_steps;
        animate_textures();
    }
    speech_set::update();
    // TODO: fighter::apply_anchor_limit joins here with the tethers.
}

int32_t run_game_frame(game* g, stop_request& out, char* name) {
    play_running = 1;
    // TODO: the texture-map line on the monochrome monitor (show_tmap) and
    // the profiler's sections.

    // Pacing.
    uint32_t now = host::time_ms();
    const auto old_rate = static_cast<int32_t>(g->frame_rate);
    g->frame_rate = frame_rate();
    if (g->frame_rate < static_cast<float>(old_rate - 1) || g->frame_rate > static_cast<float>(old_rate + 1)) {
        g_pace_start_time = now;
        g_pace_start_frame = g_frames_sent;
    }
    const int32_t sent = g_frames_sent - g_pace_start_frame;
    int32_t due = 0;
    const bool paced = game_config_object.real_time != 0 && g_frames_sent > g_warm_up_frames && g_single_step == 0;
    if (paced) {
        // The clock wraps: the difference is taken unsigned.
        const uint32_t elapsed = now - g_pace_start_time;
        due = static_cast<int32_t>(static_cast<int64_t>(static_cast<float>(elapsed) * g->frame_rate) / 1000);
    } else {
        g_steps_since_redraw = 3;
        due = sent + 1;
    }
    if (due - pacing_catch_up_limit > sent) {
        // What is more than three inputs late is dropped, never made up.
        g_pace_start_time += static_cast<uint32_t>(due - sent - pacing_catch_up_limit) * step_ms;
    } else if (due > sent && g_input_rings[static_cast<size_t>(own_slot())].count < g->max_lag) {
        send_frame_input();
        ++g_frames_sent;
    }

    bool stepped = false;
    if (receive_frame_inputs(g) != 0) {
        stepped = true;
        handle_game_keys(g);
        if (g_paused == 0) g->step_world();
        // Also while paused: the camera keeps following the keys and scripts.
        camera_object.step(g->reference);
        // TODO: update_force_feedback runs here, also while paused.
        end_tests(*g);
        ++g_frame_counter;
        g_state_checksums[static_cast<size_t>(g_frame_counter & 0xFF)] = state_checksum(*g);
        note_step();
        g_redraw_due = 1;
        ++g_steps_since_redraw;
        if (g_single_step != 0) g_paused = 1;
    }
    if ((!stepped && paced && g_redraw_due != 0) || g_steps_since_redraw > 3) {
        // TODO: the development layout's two text consoles redraw first.
        if (page* current = get_current_page(); current != nullptr) current->redraw();
        g_redraw_due = 0;
        g_steps_since_redraw = 0;
    }

    if (g->stop_requested == 0) return 0;
    drain_keyboards();
    melee_setup_object.decided = 0;
    kill_all_event_threads();
    g_game_keyboard = 0;
    out.kind = g->stop_kind;
    out.movie = g->stop_movie;
    if (name != nullptr) {
        if (g->stop_kind == 2 || g->stop_kind == 3)
            std::memcpy(name, g->stop_name.data(), g->stop_name.size());
        else
            name[0] = '\0';
    }
    g->play_started = 0;
    return 1;
}
