// Sheathing and drawing: the two stages and what a toggle does in each, the
// swap between hand and sheath, and the ".DEF" file written and read back.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "host/registry_store.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

// Drives the sheathing state machine of a small box fighter step by step, then its instant swap
// and its file. sheath_state goes 1, 2, 0 when sheathing and 2, 1, 0 when drawing, and
// weapon_sheathed changes on leaving stage 2 either way. A stage ends only once the weapon arm is
// at its targets, so the stepping tests call settle before they toggle. The registry store and the
// body registry outlive a test, so both are replaced before and after each one.
class fighter_sheath_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        writers::att_file att;
        att.lines = {{"STANCE_DEFAULT_OFFSET_X", "=", 4.0f}};
        test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(),
                                        test_support::box_fighter_stats(), att);
        f = test_support::load_box_fighter("box");
        f->load(0, 0);
        f->frame_counter = 10;
        // The sheathed sword: a limb of its own, hung on the body by the swap.
        f->sheath_models[0] = std::make_unique<limb>();
        f->sheath_models[0]->id = limb_row::sheathed_weapon;
        // The slot only points at the limb that sheath_models owns. Sheathing sets it to null and
        // drawing fills it again, so an empty slot does not mean the limb is gone.
        f->sheath_slots[0] = f->sheath_models[0].get();
        f->sheath_model_count = 1;
    }
    void TearDown() override {
        // The fighter goes first, while the body registry and data set it was loaded from still
        // stand.
        f.reset();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    // The weapon arm at rest at its targets, or far from them.
    void settle(bool settled) {
        // Limits of -100 to 100 replace the loaded ones, then each joint is put on its target or
        // 50 past it: a target of 10 gives 10 or 60. The wrist is left alone.
        for (joint* j : {&arm().elbow, &arm().shoulder_x, &arm().shoulder_y, &arm().shoulder_z}) {
            j->servo.low = -100.0f;
            j->servo.high = 100.0f;
            j->servo.position = j->servo.target + (settled ? 0.0f : 50.0f);
        }
    }
    arm_control& arm() { return f->arm_controls[0]; }
    // Steps until the state changes (at most a few frames).
    void step_to_next_stage() {
        const int32_t from = f->sheath_state;
        // Stops at the first change, so one call never crosses two stages. If nothing changes it
        // gives up silently after five steps, and the caller's check on sheath_state has to show
        // it.
        for (int i = 0; i < 5 && f->sheath_state == from; ++i) f->step_sheathing();
    }
    std::unique_ptr<fighter> f;
};

TEST_F(fighter_sheath_test, sheathing_runs_through_both_stages_into_the_sheath_and_back) {
    settle(true);
    f->toggle_sheath();
    EXPECT_EQ(f->sheath_state, 1);
    EXPECT_EQ(f->sheath_direction, 1);
    step_to_next_stage();
    EXPECT_EQ(f->sheath_state, 2);
    EXPECT_EQ(f->weapon_sheathed, 0.0f);
    step_to_next_stage();
    EXPECT_EQ(f->sheath_state, 0);
    EXPECT_EQ(f->weapon_sheathed, 1.0f);
    EXPECT_EQ(f->sheath_slots[0], nullptr);
    // The wrist goes back where it was when the weapon went in.
    arm().wrist_y.servo.position = 33.0f;
    // Read before the draw begins. The 33 set just above is a wrist moved in the meantime, which
    // the swap has to overwrite with this value.
    const float kept = f->saved_wrist_y;
    f->toggle_sheath();
    EXPECT_EQ(f->sheath_state, 2);
    EXPECT_EQ(f->sheath_direction, 0);
    step_to_next_stage();
    EXPECT_EQ(f->weapon_sheathed, 0.0f);
    EXPECT_EQ(f->sheath_state, 1);
    EXPECT_EQ(arm().wrist_y.servo.position, kept);
    EXPECT_NE(f->sheath_slots[0], nullptr);
    step_to_next_stage();
    EXPECT_EQ(f->sheath_state, 0);
}

// What counts is the first stage of the current direction, not its number: state 2 ignores the
// toggle when sheathing but is cancelled by it when drawing.
TEST_F(fighter_sheath_test, a_toggle_cancels_the_first_stage_and_is_ignored_in_the_second) {
    settle(true);
    const struct {
        bool sheathed;
        int32_t stages;  // stages passed before the second toggle
        int32_t state_after;
    } cases[] = {
        {false, 0, 0},  // sheathing, ready pose: cancelled
        {false, 1, 2},  // sheathing, at the sheath: ignored
        {true, 0, 0},   // drawing, at the sheath: cancelled
    };
    for (const auto& k : cases) {
        f->has_sheath_pose = 1;
        // One fighter serves all the cases, so the weapon is moved only when it is in the wrong
        // place. Here that is the third case alone, since the first two leave it in the hand.
        if ((f->weapon_sheathed != 0.0f) != k.sheathed) f->instant_sheathe(k.sheathed ? 1 : 0);
        f->end_sheathing();
        f->toggle_sheath();
        for (int32_t i = 0; i < k.stages; ++i) step_to_next_stage();
        f->toggle_sheath();
        EXPECT_EQ(f->sheath_state, k.state_after) << k.sheathed << " " << k.stages;
        EXPECT_EQ(f->weapon_sheathed != 0.0f, k.sheathed) << k.sheathed << " " << k.stages;
        f->end_sheathing();
    }
}

TEST_F(fighter_sheath_test, an_unsettled_arm_keeps_the_stage) {
    settle(false);
    f->toggle_sheath();
    // Twenty steps are four times what step_to_next_stage allows, so the stage is seen to wait for
    // the arm and not to time out.
    for (int i = 0; i < 20; ++i) f->step_sheathing();
    EXPECT_EQ(f->sheath_state, 1);
}

TEST_F(fighter_sheath_test, nothing_to_sheathe_without_a_sheathed_weapon_limb) {
    f->sheath_slots[0] = nullptr;
    f->toggle_sheath();
    EXPECT_EQ(f->sheath_state, 0);
    // With the pose flag set, a missing pose cannot be the reason instant_sheathe refuses.
    f->has_sheath_pose = 1;
    f->instant_sheathe(1);
    EXPECT_EQ(f->weapon_sheathed, 0.0f);
}

TEST_F(fighter_sheath_test, the_def_file_comes_back_as_written) {
    f->has_sheath_pose = 1;
    f->sheath_rot.set_y_rotation(32);
    f->sheath_offset = {1.5f, -2.0f, 3.25f};
    f->facing_offset = 12.5f;
    f->limb_table[limb_row::head]->local_orientation.set_x_rotation(16);
    const so3 head = f->limb_table[limb_row::head]->local_orientation;
    const so3 rot = f->sheath_rot;
    f->write_sheath_file();
    // Everything written is wiped first, so the values checked below can only have come from the
    // file.
    f->limb_table[limb_row::head]->local_orientation.set_identity();
    f->sheath_rot.set_identity();
    f->sheath_offset = {};
    f->facing_offset = 0.0f;
    f->has_sheath_pose = 0;
    f->read_sheath_file();
    EXPECT_EQ(f->def_loaded, 1);
    EXPECT_EQ(f->has_sheath_pose, 1);
    EXPECT_FLOAT_EQ(f->facing_offset, 12.5f);
    EXPECT_EQ(f->sheath_offset, (vec3{1.5f, -2.0f, 3.25f}));
    for (size_t i = 0; i < 9; ++i) {
        // The matrices pass through text and may lose their last digits, hence the tolerance. The
        // offsets are short binary fractions and come back exactly.
        EXPECT_NEAR(f->sheath_rot.m[i], rot.m[i], 1e-5f);
        EXPECT_NEAR(f->limb_table[limb_row::head]->local_orientation.m[i], head.m[i], 1e-5f);
    }
}

TEST_F(fighter_sheath_test, a_short_def_file_changes_nothing) {
    // A header and nine numbers, enough for one matrix, and then the file ends.
    write_data("box/box.DEF", "DEF 1\n1 0 0 0 1 0 0 0 1\n");
    f->facing_offset = 7.0f;
    EXPECT_THROW(f->read_sheath_file(), file_error);
    EXPECT_EQ(f->def_loaded, 0);
    EXPECT_FLOAT_EQ(f->facing_offset, 7.0f);
}

}  // namespace
