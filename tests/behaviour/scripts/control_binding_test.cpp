#include "behaviour/scripts/control_binding.h"

#include <gtest/gtest.h>

namespace {

TEST(key_id_from_name, finds_a_control_without_regard_to_case) {
    EXPECT_EQ(key_id_from_name("RESET_ELEV_KEY"), 49);
    EXPECT_EQ(key_id_from_name("reset_elev_key"), 49);
    EXPECT_EQ(key_id_from_name("MOVE_FORWARD_KEY"), 0);
    EXPECT_EQ(key_id_from_name("ENEMY_TOGGLE_KEY"), 42);
    EXPECT_EQ(key_id_from_name("NOT_A_KEY"), -1);
    EXPECT_EQ(key_id_from_name(""), -1);
    EXPECT_EQ(key_id_from_name(nullptr), 41);
}

}  // namespace
