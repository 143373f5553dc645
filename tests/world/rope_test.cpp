// Ropes: the line eases to its length in 1.5 seconds at reel rate 1, keeps
// its captive on a circle round the anchor, steps once a game step (by its
// captive while held, by the list after the release), is cut by its
// captive's own blade (or, under the rope-cutting rule, by the first actor
// in the air), and a rope model without a hanging end is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "behaviour/scripts/move_script.h"
#include "game/game.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/level_fixture.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/off_writer.h"
#include "world/actor_hits.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/rope.h"

namespace {

using writers::hazards::rope_model;

// Each test gets its own data folder holding one fighter model and one rope model, a new global
// game, and a fighter standing at the origin. The game, the fight rules and the rope list are
// globals, so TearDown has to put them back or the next test would start with this one's ropes and
// rules.
class rope_test : public test_support::body_data_test {
protected:
    void SetUp() override {
        body_data_test::SetUp();
        test_support::write_box_fighter(data_, "box");
        ASSERT_TRUE(writers::hazards::write_rope(data_, ""));
        game_object = new game;
        g_fight_rules = {};
        f_ = test_support::stand_box_fighter("box", 0, {0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        g_fight_rules = {};
        // The list owns its ropes, while a fighter has only a plain pointer to his. Both the list
        // and the fighter go before the game object does.
        the_rope_list().clear();
        f_.reset();
        delete game_object;
        game_object = nullptr;
        body_data_test::TearDown();
    }
    // A rope over the fighter, of length 150, eased at that rate.
    std::unique_ptr<rope> hang(fighter& f, float rate = 1.0f) {
        // The caller owns the rope and must keep it alive while the fighter hangs on it, since
        // start_rope_swing() gets a bare pointer. The anchor is 300 above the fighter's position
        // but the line is to be 150 long, so there is a difference to ease away.
        auto r = std::make_unique<rope>();
        r->init(f.position_.x, f.position_.y + 300.0f, f.position_.z, 150.0f, rate, 1.0f, rope_model);
        f.start_rope_swing(r.get());
        return r;
    }
    std::unique_ptr<fighter> f_;
};

TEST_F(rope_test, the_line_eases_to_its_length_in_one_and_a_half_seconds_and_holds_the_captive_on_it) {
    struct row {
        float rate;
        int32_t steps;
    };
    // At rate 1 the easing takes 27 steps. Rate 0.5 doubles that to 54, and rate 2 halves it to
    // 13.5, so step 13 is still short and step 14 is the first at full length.
    for (const row& r : {row{1.0f, 27}, row{0.5f, 54}, row{2.0f, 14}}) {
        f_ = test_support::stand_box_fighter("box", 0, {0.0f, 0.0f, 0.0f});
        std::unique_ptr<rope> line = hang(*f_, r.rate);
        // The line must start well away from 150. If it were grabbed at that length already, the
        // checks for the steps before the last would fail at once.
        ASSERT_GT(std::fabs(line->grab_length - 150.0f), 10.0f);
        // Three steps past the end show that the length stops at exactly 150 and does not run on.
        for (int32_t s = 1; s <= r.steps + 3; ++s) {
            line->swing_step();
            if (s < r.steps)
                EXPECT_NE(line->length, 150.0f) << r.rate << " step " << s;
            else
                EXPECT_EQ(line->length, 150.0f) << r.rate << " step " << s;
            // The length is compared exactly above, but the grab point is worked out from a
            // direction and a length, so its distance from the anchor gets a small tolerance.
            EXPECT_NEAR(vec3::length(line->grab_point - line->anchor), line->length, 0.01f);
            EXPECT_EQ(f_->position_, line->position_);
            // The model's lower ring hangs at the line's length.
            for (const body_vertex& v : line->model->vertices)
                EXPECT_TRUE(v.model.y == 0.0f || v.model.y == -line->length);
        }
    }
}

TEST_F(rope_test, a_rope_steps_once_a_game_step_by_its_captive_and_after_the_release_by_the_list) {
    // The list takes ownership on the next line. The bare pointer stays good for the checks
    // because the list is not cleared before TearDown.
    rope* held = hang(*f_).release();
    the_rope_list().add(std::unique_ptr<rope>(held));
    // This rope has no captive and was never released, so neither the fighter nor the list may
    // step it.
    auto idle_rope = std::make_unique<rope>();
    idle_rope->init(500.0f, 300.0f, 0.0f, 150.0f, 1.0f, 1.0f, rope_model);
    rope* idle = idle_rope.get();
    the_rope_list().add(std::move(idle_rope));
    const vec3 idle_at = idle->grab_point;
    // Both callers that could step a rope run in each game step. If the list also stepped a rope
    // that still has its captive, five game steps would count 10 instead of 5.
    const auto game_step = [&] {
        f_->integrate_motion(0);
        the_rope_list().update();
    };
    for (int32_t s = 0; s < 5; ++s) game_step();
    EXPECT_EQ(held->steps, 5);
    EXPECT_EQ(idle->steps, 0);
    EXPECT_EQ(idle->grab_point, idle_at);

    const vec3 at = f_->position_;
    // He lets go exactly where he is, so the line's length at that moment must be the distance
    // from the anchor to that point.
    f_->release_rope(at.x, at.y, at.z, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(f_->rope, nullptr);
    EXPECT_EQ(f_->on_rope, 0);
    EXPECT_EQ(f_->airborne, 1);
    EXPECT_EQ(held->released, 1);
    EXPECT_EQ(held->mass, rope::loose_mass);
    EXPECT_FLOAT_EQ(held->length, vec3::length(at - held->anchor));
    for (int32_t s = 0; s < 3; ++s) game_step();
    // The count carries on through the release: five steps by the captive and three by the list
    // make 8.
    EXPECT_EQ(held->steps, 8);
    // The next steps ease the length again from the grab length.
    const float t = std::min(8.0f / 27.0f, 1.0f);
    EXPECT_FLOAT_EQ(held->length, 150.0f * t + (1.0f - t) * held->grab_length);
}

TEST_F(rope_test, a_rope_model_without_a_hanging_end_is_refused_naming_its_file) {
    writers::typed_off flat = writers::hazards::rope_file("");
    // With every vertex at height 0 no part of the model lies below the anchor, so there is no
    // lower end for the line to move.
    for (vec3& v : flat.vertices) v.y = 0.0f;
    ASSERT_TRUE(flat.save(data_ / "ROPES" / "FLAT.OFF"));
    // The rope is declared outside the try block so that its state can still be examined after
    // init() has thrown.
    rope r;
    try {
        r.init(0.0f, 300.0f, 0.0f, 150.0f, 1.0f, 1.0f, "FLAT");
        FAIL() << "a flat rope was accepted";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("ROPES\\FLAT.OFF"), std::string::npos) << e.what();
    }
    // A refused model must not stay attached to the rope.
    EXPECT_EQ(r.model, nullptr);
}

TEST_F(rope_test, a_twenty_first_rope_stops_the_program) {
    // The loop runs to capacity inclusive, which is one rope more than fits. The statement runs in
    // a child process, so the list in this process stays empty.
    EXPECT_EXIT(
        {
            for (int32_t i = 0; i <= rope_list::capacity; ++i) the_rope_list().add(std::make_unique<rope>());
        },
        ::testing::ExitedWithCode(255), "The rope list is full");
}

// A fighter hangs on one rope or sits in one clutch, never both; it refuses
// a tentacle while a level animation or a script with its body drives it.
TEST_F(rope_test, a_fighter_refuses_a_tentacle_while_held_or_driven_and_a_stopped_script_lets_it) {
    tentacle clutch(0.0f, 0.0f, 0.0f, nullptr, 1, -1);
    std::unique_ptr<rope> line;
    const struct {
        const char* what;
        int32_t accepted;
    } rows[] = {{"on a rope", 0}, {"in a clutch", 0}, {"under an animation", 0}, {"under a body script", 0},
                {"after the body script stopped", 1}};
    for (const auto& row : rows) {
        f_ = test_support::stand_box_fighter("box", 0, {0.0f, 0.0f, 0.0f});
        const std::string what = row.what;
        if (what == "on a rope") line = hang(*f_);
        tentacle other(0.0f, 0.0f, 0.0f, nullptr, 2, -1);
        if (what == "in a clutch") {
            // A hold has two sides: be_grabbed() sets the fighter's holder, and the test fills in
            // the tentacle's held_actor itself.
            ASSERT_EQ(f_->be_grabbed(&other), 1);
            other.held_actor = f_.get();
        }
        if (what == "under an animation") f_->external_animation = 1;
        move_script body;
        if (what == "under a body script" || what == "after the body script stopped") {
            body.start_recording(f_.get(), 0, 0, nullptr, 64);
            body.group_mask = 8;
            f_->current_script = &body;
            if (what == "after the body script stopped") body.stop();
        }
        // In the clutch row this is the other tentacle, so the check below also proves that a
        // refused grab does not take the fighter from his first holder.
        tentacle* before = f_->holder;
        EXPECT_EQ(f_->be_grabbed(&clutch), row.accepted) << row.what;
        EXPECT_EQ(f_->holder, row.accepted != 0 ? &clutch : before) << row.what;
        // A refusal leaves a running script running; a grab stops it.
        EXPECT_EQ(body.is_active(), what == "under a body script" ? 1 : 0) << row.what;
        if (what == "under a body script") body.stop();
        // The script and the other tentacle are locals of this pass. The fighter has to stop
        // pointing at them, and at the rope, before they are destroyed, which is why the rope is
        // reset last.
        f_->current_script = f_->recording_script;
        f_->drop_holds();
        f_->external_animation = 0;
        line.reset();
    }
}

// Let go of a tentacle: no rope to hand anything to, and still a fall.
TEST_F(rope_test, a_fighter_let_go_by_a_tentacle_falls_without_a_rope) {
    tentacle clutch(0.0f, 0.0f, 0.0f, nullptr, 1, -1);
    ASSERT_EQ(f_->be_grabbed(&clutch), 1);
    clutch.held_actor = f_.get();
    // on_rope is set in a tentacle's clutch too, so the flag alone does not mean that the fighter
    // has a rope.
    EXPECT_EQ(f_->on_rope, 1);
    EXPECT_EQ(f_->leg_stance, 0);
    clutch.release();
    EXPECT_EQ(f_->holder, nullptr);
    EXPECT_EQ(f_->on_rope, 0);
    EXPECT_EQ(f_->airborne, 1);
    EXPECT_EQ(clutch.grab_cooldown, tentacle::release_cooldown);
}

// The fighters leave the world alone: a blade far away from everything.
void blades_away(fighter& f) {
    for (arm_control& block : f.arm_controls)
        if (block.current_weapon != nullptr) test_support::set_blade_sweep(*block.current_weapon, {0, 9000, 0}, {10, 9000, 0}, {0, 9010, 0});
}

TEST_F(rope_test, only_the_captive_cuts_its_rope_unless_the_rule_lets_the_first_actor_in_the_air_cut_any) {
    std::unique_ptr<fighter> other = test_support::stand_box_fighter("box", 1, {400.0f, 0.0f, 0.0f});
    // The event toggles the flag instead of setting it, so a second start would turn it back to 0
    // and show up in the last check of each row.
    parse_event_script("rope_cut { toggle_flag(0); }", "rope.evt");
    const struct {
        const char* what;
        bool first_is_captive;
        int32_t rule, first_stance;
        bool cut;
    } rows[] = {
        {"its own captive", true, 0, 1, true},
        {"another actor", false, 0, 1, false},
        {"the first actor in the air under the rule", false, 1, 0, true},
        {"the first actor on its feet under the rule", false, 1, 1, false},
    };
    for (const auto& row : rows) {
        game_object->state->script_flags.set_bit(0, 0);
        fighter& captive = row.first_is_captive ? *f_ : *other;
        the_rope_list().clear();
        // A cut in an earlier row leaves its captive airborne. The third row does this to the
        // second fighter, who is hung again in the fourth.
        captive.airborne = 0;
        rope* line = hang(captive).release();
        the_rope_list().add(std::unique_ptr<rope>(line));
        line->event = intern_event_name("rope_cut");
        g_fight_rules.rope_cutting = row.rule;
        // The stance is set after hang(), so that the collision step sees the row's value: 0 is in
        // the air, 1 is on his feet.
        f_->leg_stance = row.first_stance;
        blades_away(*f_);
        blades_away(*other);
        // The first fighter's sword across the middle of the line.
        const vec3 mid = (line->anchor + line->grab_point) * 0.5f;
        weapon& sword = *f_->arm_controls[0].current_weapon;
        // The sweep is a flat triangle 40 wide with the middle of the line inside it. All other
        // blades were moved away first, so only this one can cut.
        test_support::set_blade_sweep(sword, mid + vec3{-20, 0, -20}, mid + vec3{20, 0, -20}, mid + vec3{0, 0, 20});
        sword.tip_motion = {0.0f, 0.0f, 90.0f};
        // The order matters to the rule: the fighter whose stance the row sets has to come first.
        std::array<actor*, 2> actors{f_.get(), other.get()};
        collision_step(actors.data(), 2);
        EXPECT_EQ(line->released != 0, row.cut) << row.what;
        EXPECT_EQ(captive.rope == nullptr, row.cut) << row.what;
        // The rope swings off with the blade's motion.
        if (row.cut) {
            EXPECT_FLOAT_EQ(line->velocity.z, 90.0f) << row.what;
        }
        run_event_threads();
        EXPECT_EQ(game_object->state->script_flags.test_bit(0), row.cut ? 1 : 0) << row.what;
        run_event_threads();
        EXPECT_EQ(game_object->state->script_flags.test_bit(0), row.cut ? 1 : 0) << row.what << ": started once";
    }
    other.reset();
}

// In the sample level: the rope joins the room of the floor below its
// anchor, or no room above no floor.
class rope_level_test : public test_support::sample_level_test {
protected:
    void SetUp() override {
        sample_level_test::SetUp();
        ASSERT_TRUE(writers::hazards::write_rope(data_, ""));
        // The global reference leads to the sample level's world while the test runs. It points at
        // a member of this fixture, so TearDown restores the old one before the fixture goes.
        reference_.world = &world;
        saved_ = g_environment_reference;
        g_environment_reference = &reference_;
    }
    void TearDown() override {
        g_environment_reference = saved_;
        sample_level_test::TearDown();
    }
    environment_reference reference_{0, nullptr};
    environment_reference* saved_ = nullptr;
};

TEST_F(rope_level_test, a_rope_hangs_in_the_room_below_its_anchor_and_in_none_above_no_floor) {
    {
        // The inner block destroys the rope at its end, so the count after it can show that the
        // rope left the room's entity list.
        rope over_the_pool;
        over_the_pool.init(-145.0f, 450.0f, 0.0f, 150.0f, 1.0f, 1.0f, rope_model);
        ASSERT_EQ(over_the_pool.room(), arena());
        const auto& listed = arena()->entities;
        EXPECT_NE(std::find(listed.begin(), listed.end(), &over_the_pool), listed.end());
    }
    const auto& after = arena()->entities;
    // The rope's address is no longer valid here, so the check counts entities by type instead of
    // searching for the pointer.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const entity* e) { return dynamic_cast<const rope*>(e); }), 0);
    rope outside;
    outside.init(50000.0f, 450.0f, 50000.0f, 150.0f, 1.0f, 1.0f, rope_model);
    EXPECT_EQ(outside.room(), nullptr);
}

}  // namespace
