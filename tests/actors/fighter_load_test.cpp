// Loading a fighter: the body's measurements, the arm blocks by handedness,
// the player's moves with the registry's names, the frame tables, the
// sheath file's absence, the stance offsets' check and the rescale.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/registry_key.h"
#include "behaviour/scripts/move_script.h"
#include "host/debug_output.h"
#include "host/registry_store.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/floor.h"
#include "world/polygonal_body.h"

namespace {

// Builds a small box fighter on disk, reads it back, runs its load and checks the fields that load
// leaves behind. box() stops before load(), so a test can still set the actor's number or
// environment that load will meet. Registry values have to be in the store before load() too,
// since a player's moves are looked up there. The body registry and the registry store outlive a
// single fighter, so they are renewed around each test, and loops that build the same fighter
// again clear the body registry after each case.
class fighter_load_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
    }
    void TearDown() override {
        // Drops the store this test wrote move names into, so a later test in the same process
        // does not read them.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    // The box fighter with these attribute lines and handedness, body and
    // stats read.
    std::unique_ptr<fighter> box(const std::vector<writers::att_line>& lines, float right_handed = 1.0f) {
        writers::sta_file stats = test_support::box_fighter_stats();
        stats.right_handed = right_handed;
        writers::att_file att;
        att.lines = lines;
        // Each call writes under the name it is given again, so a second box() in one test
        // replaces the files of the first.
        test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(), stats, att);
        return test_support::load_box_fighter("box");
    }
    // One offset line is enough for load's stance check. Tests that are not about that check use
    // this so the load runs to its end.
    static std::vector<writers::att_line> with_offsets() { return {{"STANCE_DEFAULT_OFFSET_X", "=", 4.0f}}; }
};

TEST_F(fighter_load_test, the_body_is_measured_from_its_limb_models) {
    // Several expected values build on others in the table. With a leg of 80 and half the foot
    // span, 32, gait_leg_height is the other side of a right triangle: the root of 6400 - 1024,
    // about 73.32. Adding 16 gives a stand_height of about 89.32, and the root of 292, about
    // 17.09, brings jump_height to about 106.41. The strike reach is upper arm, forearm and weapon
    // hand laid end to end, about 62.07.
    const auto f = box(with_offsets());
    f->load(0, 0);
    // The box body: legs of 40 + 40, feet 6 deep and 16 long, a head 7 above
    // the neck and 22 tall, no shoulders and no abdomen.
    const struct {
        const char* name;
        float value, expected;
    } cases[] = {
        {"hip_drop", f->hip_drop, 10.0f},
        {"torso_rise", f->torso_rise, 45.0f},
        {"abdomen_rise", f->abdomen_rise, 0.0f},
        {"shoulder_width", f->shoulder_width, 48.0f},
        {"upper_arm_length", f->upper_arm_length, std::sqrt(904.0f)},
        {"forearm_length", f->forearm_length, 28.0f},
        {"weapon_hand_length", f->weapon_hand_length, 4.0f},
        {"thigh_length", f->thigh_length, 40.0f},
        {"ankle_drop", f->ankle_drop, 80.0f},
        {"sole_depth", f->sole_depth, 6.0f},
        {"toe_length", f->toe_length, 16.0f},
        {"head_top", f->head_top, 29.0f},
        {"hip_joint_y", f->hip_joint_y, -10.0f},
        {"leg_length", f->leg_length, 80.0f},
        {"full_height", f->full_height, 170.0f},
        {"min_foot_span", f->min_foot_span, 64.0f},
        {"gait_leg_height", f->gait_leg_height, std::sqrt(80.0f * 80.0f - 32.0f * 32.0f)},
        {"crouch_height", f->crouch_height, 53.0f},
        {"stand_height", f->stand_height, std::sqrt(80.0f * 80.0f - 32.0f * 32.0f) + 16.0f},
        {"jump_height", f->jump_height, std::sqrt(80.0f * 80.0f - 32.0f * 32.0f) + 16.0f + std::sqrt(292.0f)},
        {"body_height", f->body_height, f->stand_height},
        {"strike_reach", f->strike_reach, std::sqrt(904.0f) + 28.0f + 4.0f},
    };
    // The tolerance leaves room for float rounding in the square roots; the name tells which
    // measurement failed, since all share this one line.
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-4f) << c.name;
    EXPECT_EQ(f->measurement_copies[0], 10.0);
    EXPECT_EQ(f->stance_frames, 10) << "the offsets' settle period ends at once";
}

TEST_F(fighter_load_test, handedness_picks_the_weapon_arm_and_its_limits) {
    // The value 0.5 shows that load does not settle everything with one test of handedness: the
    // hand row and the sign still come out right-handed (10 and 1), while the right_arm flags and
    // the limits come out left-handed. Merging the two decisions would break this row.
    const struct {
        float right_handed;
        int32_t block0_hand, sign, block0_right_arm, block1_right_arm;
        float block0_shoulder_y_low;
    } cases[] = {
        {1.0f, 10, 1, 1, 0, -14.0f},
        {0.0f, 13, -1, 0, 1, -127.0f},  // block 0 on the left arm, with its limits
        {0.5f, 10, 1, 0, 1, -127.0f},   // the right arm's rows with the left arm's limits
    };
    for (const auto& c : cases) {
        const auto f = box(with_offsets(), c.right_handed);
        f->load(0, 0);
        EXPECT_EQ(f->arm_controls[0].limb_rows[3], c.block0_hand) << c.right_handed;
        EXPECT_EQ(f->handedness_sign, c.sign);
        EXPECT_EQ(f->arm_controls[0].right_arm, c.block0_right_arm);
        EXPECT_EQ(f->arm_controls[1].right_arm, c.block1_right_arm);
        EXPECT_FLOAT_EQ(f->arm_controls[0].shoulder_y.servo.low, c.block0_shoulder_y_low);
        // The soft limit lies just inside the hard one: -14 gives -13.3 and -127 gives -120.65.
        EXPECT_FLOAT_EQ(f->arm_controls[0].shoulder_y.servo.soft_low, 0.95f * c.block0_shoulder_y_low)
            << "soft limits from the hard ones";
        // The next case loads the same body under the same name and has to start from an empty
        // registry.
        reset_polygonal_body_registry();
    }
}

TEST_F(fighter_load_test, the_sword_hand_holds_its_weapon_and_the_empty_hand_its_fist) {
    const auto f = box(with_offsets());
    f->load(0, 0);
    const arm_control& sword = f->arm_controls[0];
    const arm_control& other = f->arm_controls[1];
    EXPECT_EQ(sword.weapon_count, 2);
    EXPECT_EQ(sword.current_index, 1);
    ASSERT_NE(sword.current_weapon, nullptr);
    EXPECT_STREQ(sword.current_weapon->name.data(), "sword");
    EXPECT_EQ(sword.mode, 0);
    EXPECT_EQ(other.mode, 0) << "a fist is a loaded weapon";
    EXPECT_EQ(f->ready_hands, 2);
    EXPECT_FLOAT_EQ(f->weapon_sheathed, 0.0f);
    EXPECT_FLOAT_EQ(sword.wrist_z.mass, 2.0f) << "the wrist swings the weapon's mass";
    // The limbs point at the joints inside the fighter's own arm block and hold no copies, so a
    // change to the block's joint is seen by the limb, and the block must stay where it is while
    // the limbs use it.
    EXPECT_EQ(f->limb_table[10]->joint, &sword.wrist_z);
    EXPECT_EQ(f->limb_table[8]->joint, &sword.shoulder_x);
    EXPECT_EQ(sword.shoulder_y.next, &f->root_turn_joint);
}

TEST_F(fighter_load_test, without_stance_offsets_the_load_stops_naming_the_actor) {
    // What counts is that an offset line is present, not its value or axis: Z alone passes, and so
    // does X set to 0.
    const struct {
        std::vector<writers::att_line> lines;
        bool fails;
    } cases[] = {
        {{}, true},
        {{{"STANCE_DEFAULT_OFFSET_Z", "=", 2.0f}}, false},
        {{{"STANCE_DEFAULT_OFFSET_X", "=", 0.0f}}, false},
    };
    for (const auto& c : cases) {
        const auto f = box(c.lines);
        f->number = 3;
        if (c.fails) {
            // Caught by hand so the message can be compared. A load that returns normally reaches
            // ADD_FAILURE, which keeps a missing error from passing unnoticed.
            try {
                f->load(0, 0);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Actor 3:No Stance Default Offsets");
            }
        } else {
            EXPECT_NO_THROW(f->load(0, 0));
            EXPECT_EQ(f->stance_frames, 10);
        }
        reset_polygonal_body_registry();
    }
    // The Move Editor shows an actor without them.
    const auto f = box({});
    environment_reference alone(1, nullptr);
    f->environment = &alone;
    EXPECT_NO_THROW(f->load(1, 0));
    // The load gets through without the settle period: the count stays at 0, where loads with
    // offsets end at 10.
    EXPECT_EQ(f->stance_frames, 0);
}

TEST_F(fighter_load_test, a_missing_sheath_file_is_reported_and_the_frame_tables_take_their_defaults) {
    const auto f = box(with_offsets());
    std::string output;
    host::capture_debug_output(&output);
    f->load(0, 0);
    // Ends the capture before the second load, so output holds only what the first one printed,
    // and before the string goes out of scope.
    host::capture_debug_output(nullptr);
    EXPECT_NE(output.find("No box\\box.DEF!\n"), std::string::npos) << output;
    for (int32_t frames : f->drawback_frames) EXPECT_EQ(frames, 5);
    EXPECT_EQ(f->arcade_stage_frames[0], (std::array<int32_t, 4>{14, 30, 3, 7}));
    EXPECT_EQ(f->arcade_stage_frames[2], (std::array<int32_t, 4>{9, 25, 9, 7}));

    write_data("box/DRAWBACK.FRM", "FRM 1\n1 2 3 4 5 6 7 8 9\n");
    write_data("box/box_arcstage.FRM", "FRM 1\n1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    // A second fighter is loaded because the first already filled its tables from the defaults.
    // Entry 8 being 9 shows the ninth number was read, and row 1 being 5 6 7 8 shows the stage
    // numbers fill one row of four before the next.
    const auto g = test_support::load_box_fighter("box");
    g->load(0, 0);
    EXPECT_EQ(g->drawback_frames[8], 9);
    EXPECT_EQ(g->arcade_stage_frames[1], (std::array<int32_t, 4>{5, 6, 7, 8}));
}

TEST_F(fighter_load_test, a_size_other_than_1_rescales_once) {
    const struct {
        float size;
        int32_t keep_size;
        float scale;
    } cases[] = {{1.0f, 0, 1.0f}, {0.8f, 0, 0.8f}, {0.8f, 1, 1.0f},
                 // The unset mark: no file gave a size.
                 {actor_attributes::unset, 0, 1.0f}};
    for (const auto& c : cases) {
        auto lines = with_offsets();
        lines.push_back({"SIZE", "=", c.size});
        const auto f = box(lines);
        f->load(0, c.keep_size);
        // A rescale that ran again inside its own reload would leave 0.64 for a size of 0.8. With
        // keep_size set, the same size leaves the scale at 1.
        EXPECT_FLOAT_EQ(f->scale, c.scale) << c.size << " " << c.keep_size;
        EXPECT_EQ(f->stance_frames, 10) << "the rescale's own load stops after placing";
        reset_polygonal_body_registry();
    }
}

TEST_F(fighter_load_test, an_ai_fighter_loads_no_moves_and_a_player_loads_them_by_the_registry_s_names) {
    for (int32_t i = 0; i < 4; ++i) test_support::write_short_move(data_ / ("moves/box_default" + std::to_string(i) + ".dmv"));
    test_support::write_short_move(data_ / "box/arcade1.scr");
    {
        const auto ai = box(with_offsets());
        ai->load(0, 0);
        // A capacity of 0 marks a slot with no script. The move files exist at this point, so the
        // slots are empty because the fighter is not a player's.
        for (int32_t i = 0; i < fighter::move_script_count; ++i) EXPECT_EQ(ai->move_scripts[i].capacity, 0) << i;
    }
    reset_polygonal_body_registry();
    const auto player = box(with_offsets());
    player->load(1, 0);
    EXPECT_EQ(player->move_scripts[0].capacity, 0) << "no arcade0.scr: none";
    EXPECT_NE(player->move_scripts[1].capacity, 0);
    // Slots from 3 on take their names from the registry: slot 3 + n belongs to "boxmove n", whose
    // default is box_default followed by n.
    for (int32_t i = 3; i < fighter::move_script_count; ++i) EXPECT_NE(player->move_scripts[i].capacity, 0) << i;
    char stored[32]{};
    user_registry().get_string("box\\boxmove 2", stored);
    EXPECT_STREQ(stored, "box_default2") << "a missing value is written with its default";
}

TEST_F(fighter_load_test, a_custom_move_name_never_leads_out_of_the_moves_folder) {
    for (int32_t i = 0; i < 4; ++i) test_support::write_short_move(data_ / ("moves/box_default" + std::to_string(i) + ".dmv"));
    // Files the unsafe names would reach.
    test_support::write_short_move(data_ / "box/secret.dmv");
    test_support::write_short_move(folder_.path() / "outside.dmv");
    test_support::write_short_move(data_ / "moves/sub/inner.dmv");
    // The names climb out of the folder, enter a subfolder, start at a root or carry a drive
    // letter. Both separators appear, as a name may use either.
    const char* unsafe[] = {"..\\box\\secret", "..\\..\\outside", "sub\\inner", "/etc/passwd", "..", "c:evil", ""};
    for (const char* name : unsafe) {
        user_registry().set_string("box\\boxmove 1", name);
        const auto f = box(with_offsets());
        f->load(1, 0);
        // Slot 4 is 3 + 1, the slot of "boxmove 1". A filled slot alone does not prove the default
        // was taken, because some of these names lead to real move files; the stored name read
        // back below settles it.
        EXPECT_NE(f->move_scripts[4].capacity, 0) << name;
        char stored[32]{};
        user_registry().get_string("box\\boxmove 1", stored);
        EXPECT_STREQ(stored, "box_default1") << "the slot went back to its default for " << name;
        reset_polygonal_body_registry();
    }
    // A plain name of the folder is taken as it is.
    test_support::write_short_move(data_ / "moves/big_swing.dmv");
    user_registry().set_string("box\\boxmove 1", "big_swing");
    const auto f = box(with_offsets());
    f->load(1, 0);
    char stored[32]{};
    user_registry().get_string("box\\boxmove 1", stored);
    EXPECT_STREQ(stored, "big_swing");
}

// A reload at twice the size: eight times the mass, half the flip rate,
// twice the lengths, and arms four times as strong with the old resizing,
// eight times without it; the sword's points move out with the hand.
TEST_F(fighter_load_test, a_reload_at_twice_the_size_scales_mass_strength_and_the_blade) {
    for (const float old_resizing : {1.0f, 0.0f}) {
        auto lines = with_offsets();
        lines.push_back({"USE_OLD_RESIZING", "=", old_resizing});
        lines.push_back({"MASS", "=", 70.0f});
        lines.push_back({"MAX_FLIP_RATE", "=", 12.0f});
        lines.push_back({"VCYLINDER_RADIUS", "=", 20.0f});
        lines.push_back({"JUMP_STRENGTH", "=", 3.0f});
        const auto f = box(lines);
        f->load(0, 0);
        arm_control& sword = f->arm_controls[0];
        ASSERT_NE(sword.current_weapon, nullptr);
        // Strength, tip and base are copied out first because the reload changes the block, while
        // sword stays a reference and shows the new state afterwards.
        const float strength = sword.arm_strength;
        const vec3 tip = sword.current_weapon->weapon_tip;
        const vec3 base = sword.current_weapon->base_point;
        f->reload_and_rescale(2.0f, 0);
        EXPECT_FLOAT_EQ(f->attributes->value(MASS), 560.0f) << old_resizing;
        EXPECT_FLOAT_EQ(f->attributes->value(MAX_FLIP_RATE), 6.0f) << old_resizing;
        EXPECT_FLOAT_EQ(f->attributes->value(VCYLINDER_RADIUS), 40.0f) << old_resizing;
        // Jump strength grows by one power of the size less than the arms do: 3 becomes 6 with the
        // old resizing and 12 without it.
        EXPECT_FLOAT_EQ(f->attributes->value(JUMP_STRENGTH), old_resizing != 0.0f ? 6.0f : 12.0f) << old_resizing;
        EXPECT_FLOAT_EQ(sword.arm_strength, strength * (old_resizing != 0.0f ? 4.0f : 8.0f)) << old_resizing;
        // Exact comparison works here because doubling a float loses no digits; another factor
        // could need a tolerance.
        EXPECT_EQ(sword.current_weapon->weapon_tip, tip * 2.0f) << old_resizing;
        EXPECT_EQ(sword.current_weapon->base_point, base) << "the grip stays in the hand";
        reset_polygonal_body_registry();
    }
}

}  // namespace
