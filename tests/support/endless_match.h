#pragma once
// One melee without a time limit or a kill target, chosen, and the game paced
// by its steps rather than by the clock: the set-up of every test and
// benchmark that plays a level for as long as it likes.
#include "base/config/game_config.h"
#include "frontend/melee_setup.h"

namespace test_support {

inline void set_up_endless_match() {
    melee_list.clear();
    melee_entry match;
    match.time_limit = 999999;
    match.kill_target = 9999;
    melee_list.add(match);
    melee_setup_object.melee_index = 0;
    game_config_object.real_time = 0;
}

}  // namespace test_support
