// The fighter class: construction, the reset of its state and the world
// constants, and the stats file.
#include <gtest/gtest.h>

#include <string>

#include "actors/fighter.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"

namespace {

// Checks what a fighter holds after construction, after reset_state and after its stats file is
// read. The first tests use the bare constructor and need no files; the fixture tests write a box
// data set, alter it where needed and load it. reset_state also writes global world constants, so
// it affects more than the one fighter.
TEST(fighter, the_hero_s_number_puts_it_on_team_0_and_every_other_on_team_minus_1) {
    const fighter hero(0, 0, 0, nullptr, 0, -1);
    const fighter other(0, 0, 0, nullptr, 3, -1);
    EXPECT_EQ(hero.team, 0);
    EXPECT_EQ(other.team, -1);
    EXPECT_EQ(other.get_team(), -1) << "without a brain its own team";
    EXPECT_EQ(other.number, 3);
}

TEST(fighter, a_reset_stands_the_fighter_up_and_writes_the_world_constants_again) {
    fighter f(1, 2, 3, nullptr, 1, -1);
    // Wrong values on purpose, in the globals as in the fighter's fields below, so that each check
    // after the reset proves a write and not a leftover.
    g_rate_per_second = 1.0f;
    g_gravity = 2.0f;
    f.attributes->alive = 0;
    f.feet_count = 0;
    f.set_control_mode(1);
    f.last_attacker_id = 3;
    // Any non-null pointer will do here, since it is only there to be cleared. It is no real room,
    // so this holds only while reset_state drops it without following it.
    f.room_ = reinterpret_cast<room*>(&f);
    f.reset_state();
    EXPECT_FLOAT_EQ(g_rate_per_second, 23.4f);
    EXPECT_FLOAT_EQ(g_gravity, 1014.0f);
    EXPECT_FLOAT_EQ(g_base_gravity, 600.0f);
    EXPECT_EQ(f.is_alive(), 1);
    EXPECT_EQ(f.feet_count, 2);
    EXPECT_EQ(f.previous_feet_count, 2);
    EXPECT_EQ(f.room(), nullptr);
    EXPECT_EQ(f.control_mode, 0);
    // The mode and the pointer must go back together: set_control_mode(1) was called above, and
    // mode 0 belongs with the first arm control.
    EXPECT_EQ(f.active_control, &f.arm_controls[0]);
    EXPECT_EQ(f.last_attacker_id, 40);
    EXPECT_FLOAT_EQ(f.gait_phase, 0.5f);
    EXPECT_FLOAT_EQ(f.knee_step_angle, 20.0f);
    EXPECT_EQ(f.flag_word, 21);
    EXPECT_EQ(f.contact_age, 1000);
    EXPECT_EQ(f.facing_dir, (vec3{0, 0, 1}));
    EXPECT_EQ(f.right_dir, (vec3{1, 0, 0}));
    EXPECT_FLOAT_EQ(f.body_servo_b.soft_high, 50.0f);
    EXPECT_FLOAT_EQ(f.body_servo_b.high, 55.0f);
    EXPECT_EQ(g_actor_shared_word, 7);
    EXPECT_EQ(f.position_, (vec3{1, 2, 3}));
}

class fighter_stats_test : public test_support::body_data_test {};

TEST_F(fighter_stats_test, triples_go_to_the_present_limbs_in_slot_order) {
    writers::sta_file stats = test_support::box_fighter_stats();
    // A name longer than the record's 40 characters is cut.
    stats.name = "Sir " + std::string(60, 'x');
    test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(), stats, writers::att_file{});
    const auto f = test_support::load_box_fighter("box");
    const actor_attributes& a = *f->attributes;
    // The 40 characters include the closing zero. Of the 64 given, 39 remain: "Sir " and 35 of the
    // x's.
    EXPECT_EQ(std::string(a.name.data()), stats.name.substr(0, 39));
    EXPECT_FLOAT_EQ(a.hit_points, 120.0f);
    EXPECT_FLOAT_EQ(a.max_hit_points, 120.0f);
    EXPECT_FLOAT_EQ(a.value(MASS), 80.0f);
    EXPECT_FLOAT_EQ(a.value(RIGHT_HANDED), 1.0f);
    EXPECT_EQ(f->ai_info_code, 1000);
    // The numbers differ from slot to slot, so a triple landing on the wrong limb shows. Slot 3
    // has armour 3, 35 hit points and severable 1.
    for (int32_t slot = 0; slot < 16; ++slot) {
        EXPECT_FLOAT_EQ(f->limb_armour(slot), static_cast<float>(slot));
        EXPECT_FLOAT_EQ(f->limb_hp(slot), 10.0f * static_cast<float>(slot) + 5.0f);
        EXPECT_FLOAT_EQ(f->limb_max_hp(slot), f->limb_hp(slot));
        EXPECT_EQ(f->limb_table[static_cast<size_t>(slot)]->severable, slot % 2);
    }
    EXPECT_FLOAT_EQ(a.value(JUMP_STRENGTH), actor_attributes::unset) << "bound and marked";
}

TEST_F(fighter_stats_test, a_file_with_a_triple_missing_fails_naming_the_file) {
    writers::sta_file stats = test_support::box_fighter_stats();
    // One limb short, so the reader runs out of data in the middle of the limb list.
    stats.limbs.pop_back();
    test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(), stats, writers::att_file{});
    // Caught by hand because the text matters too: the message must name the file, with a
    // backslash in its path.
    try {
        test_support::load_box_fighter("box");
        ADD_FAILURE() << "no error";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Premature end of file: box\\box.sta");
    }
}

TEST_F(fighter_stats_test, prepare_limbs_does_nothing_once_the_flag_is_cleared) {
    test_support::write_box_fighter(data_, "box");
    const auto f = test_support::load_box_fighter("box");
    f->limbs_need_preparing = 0;
    f->prepare_limbs(camera_view{});
    // A cache still null on the first limb shows that the call returned before preparing anything.
    EXPECT_EQ(f->limb_table[0]->body->view_cache, nullptr);
}

}  // namespace
