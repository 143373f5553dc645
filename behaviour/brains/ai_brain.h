#pragma once
// The brain of every computer-controlled fighter.
// TODO: the focus and steering layers it derives from, the objectives, the
// combat states and the choice of attacks and maneuvers come with the AI;
// until then it keeps its personality, its maneuver list and its reset
// state.
#include <array>
#include <cstdint>

#include "behaviour/brains/brain.h"

class move_script;

class ai_brain : public brain {
public:
    static constexpr int32_t maneuver_capacity = 10;
    static constexpr int32_t combat_script_count = 32;
    // Combat state after a reset.
    static constexpr int32_t wait_for_it = 4;

    ai_brain(::actor* driven, int32_t code);
    ~ai_brain() override;

    void reset() override;
    // Thousands, hundreds, tens and units digits of the AI info code.
    void set_personality(int32_t code);
    // Takes the script; 0 (and the script deleted) when the list is full.
    int32_t add_maneuver(move_script* script);

    struct attack_record {
        int32_t hits = 1;
        int32_t tries = 1;
    };

    int32_t state = wait_for_it;
    int32_t previous_state = -1;
    std::array<int32_t, 4> personality{};
    int32_t route_count = 0;
    int32_t route_stuck_timer = 100;
    int32_t script_choice = 0;
    // Owned.
    std::array<move_script*, maneuver_capacity> maneuver_list{};
    int32_t maneuver_count = 0;
    std::array<attack_record, combat_script_count> attack_stats{};
    int32_t repeat_attack = -1;
    int32_t last_contact_tick = 0;
};
