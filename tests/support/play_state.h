#pragma once
// What the play tests and the lockstep harness share: the generated sample
// set as the data root, a digest of every fighter's state after a step, and
// scripted key strokes recorded into a key stream by the keyboard itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class game;

namespace test_support {

class memory_devices;

// Points the data layer at the sample set of the build tree (no packs).
void use_built_sample_data();
// Makes the build tree's sample set the second root, the first left as it is.
void use_built_data_as_second_root();

// FNV-1a over every cast fighter's slot, position, velocity, the local
// orientation of each limb of its table and its target's slot: equal
// digests, equal bodies fighting the same enemies.
uint64_t fighters_state_digest(const game& g);

// A key press (down) or release (up) of a scan code before a play step.
struct key_stroke {
    int32_t step;
    uint8_t scan;
    bool down;
};

// The hero's walk, turn, jump and a run of attacks under the default
// Arcade bindings; `steps` long.
std::vector<key_stroke> arena_key_script();
// The same walk with the QELM weapon keys instead of the attacks.
std::vector<key_stroke> qelm_key_script();
inline constexpr int32_t key_script_steps = 120;

// Resets the keyboard's stream counters and the pacing counters for a
// fresh play of the loaded game.
void reset_play_counters();

// Every machine's cast of a match in "scenes\\arena.scn" (the test writes
// it), in the same slots: player k's hero in slot k at start position k,
// this machine's brain in the local slot and a remote player's in the
// others; then, with fewer than four players, the orc at start position 3.
void build_arena_match(int32_t players, int32_t local);

// Offline play of that match for `steps` unpaced steps, the strokes read
// by the keyboard (they drive slot 0), the runtime generator seeded and
// the shared random streams at their start; the digest after each step.
// `arrange`, when given, changes the match after the start of play.
std::vector<uint64_t> play_arena_match(const std::vector<key_stroke>& strokes, int32_t steps, int32_t players,
                                       int32_t local, uint32_t seed,
                                       const std::function<void(game&)>& arrange = {});

// Steps the started game_object for `steps` unpaced steps; before step i
// the strokes of step i reach the memory input. The digest after each step;
// `after_each`, when given, sees the game after it. Play that stops early
// gives fewer.
std::vector<uint64_t> play_steps(memory_devices& devices, const std::vector<key_stroke>& strokes, int32_t steps,
                                 const std::function<void(game&)>& after_each = {});

// Loads "scene" into a new game_object and starts play (offline).
void start_scene(const char* scene);

// Records a key stream of the strokes: the keyboard reads them from the
// memory input service while the stream is open for writing, as the
// program's -k option has it, during `steps` unpaced play steps of
// "scene". The stream holds the seed `seed` first. The digest after each
// step.
std::vector<uint64_t> record_key_stream(const std::filesystem::path& stream, const char* scene, const std::vector<key_stroke>& strokes,
                       int32_t steps, int32_t seed);

// Plays the scene for `steps` unpaced steps with the keyboard reading the
// stream back (the -! option); the digest after each step. Play that stops
// early gives fewer.
std::vector<uint64_t> play_key_stream(const std::filesystem::path& stream, const char* scene, int32_t steps);

}  // namespace test_support
