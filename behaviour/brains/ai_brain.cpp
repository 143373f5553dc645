#include "behaviour/brains/ai_brain.h"

#include "behaviour/scripts/move_script.h"

ai_brain::ai_brain(::actor* driven, int32_t code) : brain(driven) { set_personality(code); }

ai_brain::~ai_brain() {
    for (int32_t i = 0; i < maneuver_count; ++i) delete maneuver_list[static_cast<size_t>(i)];
    maneuver_count = 0;
}

void ai_brain::reset() {
    route_count = 0;
    route_stuck_timer = 100;
    state = wait_for_it;
    previous_state = -1;
    // TODO: the focus reset, the timers, the route window and the actor's
    // objective (COMBAT) with the AI.
}

void ai_brain::set_personality(int32_t code) {
    personality = {code / 1000 % 10, code / 100 % 10, code / 10 % 10, code % 10};
}

int32_t ai_brain::add_maneuver(move_script* script) {
    if (maneuver_count >= maneuver_capacity) {
        delete script;
        return 0;
    }
    maneuver_list[static_cast<size_t>(maneuver_count++)] = script;
    return 1;
}
