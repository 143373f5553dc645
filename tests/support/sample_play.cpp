/*
 * Readies a whole offline game before each test and takes it down afterwards. The memory registry
 * goes in before the sample data, match and keys are set up, and a fresh one replaces it at the
 * end.
 */
#include "tests/support/sample_play.h"

#include <memory>

#include "base/config/game_config.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/settings_table.h"
#include "host/registry_store.h"
#include "tests/support/endless_match.h"
#include "tests/support/play_state.h"

namespace test_support {

void sample_play_test::SetUp() {
    data_set_test::SetUp();
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    use_built_sample_data();
    set_up_endless_match();
    setting_value::from_index(setting_rows::control, 0).apply();
}

void sample_play_test::TearDown() {
    // Goes before the melee list is cleared.
    delete game_object;
    game_object = nullptr;
    game_config_object.real_time = 1;
    melee_list.clear();
    reset_play_counters();
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    data_set_test::TearDown();
}

}  // namespace test_support
