/*
 * Drives the game in-process with scripted keys and reduces the fighters to one 64-bit digest
 * after each step, so that two plays can be compared step by step. A play resets the counters,
 * seeds the random generator and polls the keyboard once before it sets up the scene and enters
 * the step loop. The plays share the global game_object, which each scene set-up deletes and
 * replaces, and the global key stream, held open for one recorded or replayed play, so they must
 * run one after another.
 */
#include "tests/support/play_state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "base/config/run_flags.h"
#include "base/data_file.h"
#include "base/global.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"
#include "tests/support/memory_devices.h"

namespace test_support {

void use_built_sample_data() {
    g_packs_on = 0;
    use_built_data_as_second_root();
}

void use_built_data_as_second_root() {
    const std::string built = std::string(TALVANE_BINARY_DIR) + "/data/";
    // The buffer is zeroed first and at most size - 1 bytes are copied, so the text stays
    // terminated even if the path is too long and gets cut.
    g_source_data_root.fill('\0');
    std::strncpy(g_source_data_root.data(), built.c_str(), g_source_data_root.size() - 1);
    set_source_data_root();
}

namespace {

struct fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Goes component by component, so that padding in vec3 could not get in. The bit patterns are
    // hashed: 0.0 and -0.0 give different digests.
    void add(const vec3& v) {
        for (const float f : {v.x, v.y, v.z}) add(&f, sizeof f);
    }
};

}  // namespace

uint64_t fighters_state_digest(const game& g) {
    fnv d;
    for (std::size_t slot = 0; slot < g.cast.actors.size(); ++slot) {
        const fighter* f = g.cast.actors[slot].get();
        if (f == nullptr) continue;
        d.add(&slot, sizeof slot);
        vec3 v{};
        f->get_position(v);
        d.add(v);
        f->get_velocity(v);
        d.add(v);
        for (const limb* l : f->limb_table)
            if (l != nullptr) d.add(l->local_orientation.m.data(), sizeof l->local_orientation.m);
        // Whom it fights, by slot (-1 nobody).
        int32_t target = -1;
        // A pointer differs from run to run, so the slot it matches is hashed instead. Without the
        // null test a fighter with no target would match an empty slot, whose pointer is null too.
        for (std::size_t k = 0; k < g.cast.actors.size() && f->target != nullptr; ++k)
            if (g.cast.actors[k].get() == f->target) target = static_cast<int32_t>(k);
        d.add(&target, sizeof target);
    }
    return d.h;
}

namespace {

// Default Arcade keyboard: W forward, D spin right, space jump, keypad 4 to
// 6 the three attacks, keypad 8 weapon up, keypad 6 weapon right, keypad 2
// weapon down.
constexpr uint8_t key_w = 17, key_d = 32, key_space = 57, pad_4 = 75, pad_5 = 76, pad_6 = 77, pad_8 = 72, pad_2 = 80;

std::vector<key_stroke> walk_and_jump() {
    return {{2, key_w, true},      {14, key_d, true},      {20, key_d, false},     {40, key_w, false},
            {44, key_space, true}, {47, key_space, false}, {60, key_w, true},      {70, key_w, false}};
}

}  // namespace

std::vector<key_stroke> arena_key_script() {
    std::vector<key_stroke> s = walk_and_jump();
    // Presses at 74, 84, 94 and 104, each let go 4 steps later, alternate two attacks; the last
    // release at 108 leaves room for the third attack at 112.
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t attack = i % 2 == 0 ? pad_4 : pad_5;
        s.push_back({74 + 10 * i, attack, true});
        s.push_back({78 + 10 * i, attack, false});
    }
    s.push_back({112, pad_6, true});
    s.push_back({116, pad_6, false});
    return s;
}

std::vector<key_stroke> qelm_key_script() {
    std::vector<key_stroke> s = walk_and_jump();
    for (int32_t i = 0; i < 3; ++i) {
        const uint8_t weapon = i == 0 ? pad_8 : i == 1 ? pad_6 : pad_2;
        s.push_back({74 + 12 * i, weapon, true});
        s.push_back({82 + 12 * i, weapon, false});
    }
    return s;
}

// These are globals that outlive a game, so a second play in the same process would otherwise go
// on from the first one's counts.
void reset_play_counters() {
    reset_key_stream_state();
    reset_network_game_state();
    g_frame_counter = 0;
    g_frames_sent = 0;
}

void start_scene(const char* scene) {
    delete game_object;
    game_object = new game;
    game_object->load_level(scene, 0, nullptr);
    game_object->start_play();
}

std::vector<uint64_t> play_steps(memory_devices& devices, const std::vector<key_stroke>& strokes, int32_t steps,
                                 const std::function<void(game&)>& after_each) {
    std::vector<uint64_t> digests;
    stop_request stop;
    char name[260]{};
    for (int32_t i = 0; i < steps; ++i) {
        // The whole list is searched at each step, so strokes need no sorting; those of one step
        // go in by list order, and a stroke at or past the step count is never sent.
        for (const key_stroke& k : strokes)
            if (k.step == i) devices.input().push_key(k.scan, k.down);
        // A non-zero result ends the play without a digest for that step, so the length of the
        // result tells how many steps were completed.
        if (run_game_frame(game_object, stop, name) != 0) break;
        digests.push_back(fighters_state_digest(*game_object));
        if (after_each) after_each(*game_object);
    }
    return digests;
}

namespace {

// The stream is open (for writing or reading) for the length of one play.
std::vector<uint64_t> play_with_stream(const std::filesystem::path& stream, bool playback, const char* scene,
                                       const std::vector<key_stroke>& strokes, int32_t steps, int32_t seed) {
    memory_devices devices;
    reset_play_counters();
    g_key_stream = std::fopen(stream.c_str(), playback ? "rb" : "wb");
    if (g_key_stream == nullptr) return {};
    g_key_stream_playback = playback ? 1 : 0;
    // Comes before the first poll because the seed stands ahead of the records in the stream. The
    // returned value seeds the generator, not the argument, which lets playback pass 0.
    seed_runtime_rand(static_cast<uint32_t>(key_stream_exchange_seed(seed)));
    // The keyboard is acquired (and lets go of what it held) before play.
    g_keyboard.poll();
    start_scene(scene);
    std::vector<uint64_t> digests = play_steps(devices, strokes, steps);
    std::fclose(g_key_stream);
    // The globals go back to no stream, so that a later play does not use the closed file.
    g_key_stream = nullptr;
    g_key_stream_playback = 0;
    reset_key_stream_state();
    return digests;
}

}  // namespace

void build_arena_match(int32_t players, int32_t local) {
    delete game_object;
    game_object = new game;
    game_object->load_level("scenes\\arena.scn", 0, nullptr);
    for (int32_t slot = 0; slot < players; ++slot) {
        actor_placement p;
        p.flags.set_bit(actor_placement::at_start_position, 1);
        p.flags.set_bit(actor_placement::use_slot, 1);
        p.flags.set_bit(actor_placement::use_number, 1);
        p.slot = slot;
        p.number = slot;
        p.start_index = slot;
        game_object->add_actor(hero_name.c_str(), slot == local ? game::hero_mode : game::remote_mode, &p);
    }
    // Four players take start positions 0 to 3, which leaves none for the orc; with three,
    // position 3 is still free.
    if (players >= 4) return;
    actor_placement p;
    p.flags.set_bit(actor_placement::at_start_position, 1);
    p.start_index = 3;
    game_object->add_actor("orc", game::ai_mode, &p);
}

std::vector<uint64_t> play_arena_match(const std::vector<key_stroke>& strokes, int32_t steps, int32_t players,
                                       int32_t local, uint32_t seed, const std::function<void(game&)>& arrange) {
    memory_devices devices;
    reset_play_counters();
    // Both random sources are set before the match is built, so numbers drawn during loading
    // repeat as well.
    reset_safe_random();
    seed_runtime_rand(seed);
    g_keyboard.poll();
    build_arena_match(players, local);
    game_object->start_play();
    if (arrange) arrange(*game_object);
    return play_steps(devices, strokes, steps);
}

std::vector<uint64_t> record_key_stream(const std::filesystem::path& stream, const char* scene,
                                        const std::vector<key_stroke>& strokes, int32_t steps, int32_t seed) {
    return play_with_stream(stream, false, scene, strokes, steps, seed);
}

std::vector<uint64_t> play_key_stream(const std::filesystem::path& stream, const char* scene, int32_t steps) {
    return play_with_stream(stream, true, scene, {}, steps, 0);
}

}  // namespace test_support
