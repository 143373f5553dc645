// A projectile given to a fighter by its level's script, with the sound of
// its launch: the sound is heard when a move's release frame throws it, the
// throw follows the hand and is straightened toward the target, and a
// statement naming nobody ends its thread and builds nothing. A pack of
// missiles given by a script is armed from around a limb at its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "behaviour/scripts/move_script.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "game/game.h"
#include "host/clock.h"
#include "platform/sound_system.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/sound_fixture.h"
#include "tools/writers/move_writer.h"
#include "world/entity_names.h"
#include "world/polygonal_body.h"

namespace {

class item_events_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        reset_polygonal_body_registry();
        test_support::write_box_fighter(data_, "box");
        // A stone of the fighter's own head box, thrown by hand.
        write_data("rock.PRJ",
                   "PRJ 1\n1 box\\HEAD.off THROWN_OBJECT none\n250.0 14.0 3.0\n3.0 1.5\n120.0 350.0 100.0\nnone\n");
        write_wav("sounds/throw.wav", test_support::ramp(40000));
        // The stone's impact sounds: the body's list names "none" throughout.
        write_wav("sounds/none.wav", test_support::ramp(10));
        // Built before the sound starts: the body's own sounds stay empty.
        thrower_ = test_support::stand_box_fighter("box", 1, {0.0f, 0.0f, 0.0f});
        target_ = test_support::stand_box_fighter("box", 2, {0.0f, 0.0f, 500.0f});
        start();
        thrower_->set_id(intern_entity_name("thrower", 1).index);
        game_object = new game;
    }
    void TearDown() override {
        delete game_object;
        game_object = nullptr;
        missile_pack::delete_all();
        projectile::delete_all();
        free_weapon::delete_all();
        thrower_.reset();
        target_.reset();
        reset_polygonal_body_registry();
        sound_test::TearDown();
    }
    // Runs the statement as a block of its own for one step.
    static void run(const std::string& statement) {
        delete_all_events();
        parse_event_script("s { " + statement + " }", "test.evt");
        launch_event(intern_event_name("s"), nullptr);
        run_event_threads();
    }
    // The names of the samples started since the serial.
    static std::vector<std::string> started_since(int32_t serial) {
        std::vector<std::string> names;
        for (const sound_channel& c : sound_channels())
            if (c.in_use.load() != 0 && c.serial.load() > serial && c.sample.get() != nullptr)
                names.emplace_back(c.sample.get()->name.data());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The thrower's projectile readied in its weapon hand, the hand having
    // moved by `motion` in the last step.
    projectile& ready_in_hand(const vec3& motion) {
        projectile* p = thrower_->own_projectile();
        EXPECT_NE(p, nullptr);
        limb* hand = thrower_->limb_table[static_cast<size_t>(thrower_->arm_controls[0].limb_rows[3])];
        EXPECT_NE(hand, nullptr);
        hand->previous_position = hand->body->position - motion;
        p->activate(nullptr);
        p->set_placement(hand->body->position, so3{});
        return *p;
    }
    std::unique_ptr<fighter> thrower_, target_;
};

TEST_F(item_events_test, a_release_frame_throws_the_projectile_with_the_launch_sound_it_was_given) {
    struct row {
        const char* what;
        const char* statement;
        int32_t shots;
        std::vector<std::string> heard;
    };
    const row rows[] = {
        {"with a launch sound", R"(associate_projectile_to_actor($thrower, "rock.PRJ", 3.7, "throw.wav");)", 3,
         {"throw"}},
        {"without one", R"(associate_projectile_to_actor($thrower, "rock.PRJ", -1);)", -1, {}},
    };
    for (const row& r : rows) {
        run(r.statement);
        projectile* p = thrower_->own_projectile();
        ASSERT_NE(p, nullptr) << r.what;
        EXPECT_EQ(p->shots, r.shots) << r.what;
        EXPECT_EQ(p->launch_sound.get() != nullptr, !r.heard.empty()) << r.what;

        ready_in_hand({0.0f, 0.0f, 4.0f});
        ASSERT_TRUE(thrower_->projectile_ready()) << r.what;
        // A move whose one frame releases the projectile.
        const writers::move_code code = writers::move_code()
                                            .vector(script_op::release_projectile, 9.0f, 9.0f, 9.0f)
                                            .end_frame()
                                            .end_script();
        move_script move;
        move.start_recording(thrower_.get(), channel_group::arm_0, 0, nullptr,
                             static_cast<int32_t>(code.bytes.size()) + 8);
        for (const uint8_t b : code.bytes) move.emit_byte(b);
        move.rewind();
        move.tick();
        const int32_t before = g_channel_serial;
        EXPECT_EQ(move.apply_primary_arm(0), 1);
        EXPECT_EQ(started_since(before), r.heard) << r.what;
        EXPECT_EQ(p->launched, 1) << r.what;
        EXPECT_FALSE(thrower_->projectile_ready()) << r.what;
        // The hand's motion per second, the projectile's speed added along it;
        // the frame's own vector plays no part.
        const float along = 4.0f * g_rate_per_second;
        vec3 flight{};
        p->get_motion(flight);
        EXPECT_FLOAT_EQ(flight.z, along + 250.0f) << r.what;
        EXPECT_FLOAT_EQ(flight.x, 0.0f) << r.what;
        // Once in flight there is nothing more to throw.
        EXPECT_EQ(thrower_->aim_projectile(), vec3{}) << r.what;
        host::advance_virtual_clock(400);
    }
    projectile::delete_all();
    EXPECT_EQ(thrower_->own_projectile(), nullptr) << "a deleted projectile is let go";
}

// A throw toward a target loses at most THROWING_ACCURACY of its sideways
// motion; one that moves away from the target is not straightened.
TEST_F(item_events_test, a_throw_is_straightened_toward_the_target_by_the_thrower_s_accuracy) {
    run(R"(associate_projectile_to_actor($thrower, "rock.PRJ", -1);)");
    thrower_->target = target_.get();
    thrower_->attributes->value(THROWING_ACCURACY) = 1.0f;
    struct row {
        const char* what;
        vec3 motion, thrown;
    };
    const row rows[] = {
        {"sideways beyond the accuracy", {3.0f, 0.0f, 4.0f}, {2.0f, 0.0f, 4.0f}},
        {"sideways within it", {0.5f, 0.0f, 4.0f}, {0.0f, 0.0f, 4.0f}},
        {"away from the target", {3.0f, 0.0f, -4.0f}, {3.0f, 0.0f, -4.0f}},
    };
    for (const row& r : rows) {
        projectile& p = ready_in_hand(r.motion);
        vec3 at{};
        p.get_position(at);
        target_->position_ = at + vec3{0.0f, 0.0f, 500.0f};
        thrower_->target_cached = 0;
        const vec3 v = thrower_->aim_projectile();
        const vec3 expected = r.thrown * g_rate_per_second;
        EXPECT_NEAR(v.x, expected.x, 1e-3f) << r.what;
        EXPECT_NEAR(v.y, expected.y, 1e-3f) << r.what;
        EXPECT_NEAR(v.z, expected.z, 1e-3f) << r.what;
        EXPECT_EQ(p.launched, 1) << r.what;
        p.deactivate();
    }
    thrower_->target = nullptr;
}

TEST_F(item_events_test, a_statement_naming_nobody_ends_its_thread_and_builds_nothing) {
    run(R"(associate_projectile_to_actor($nobody, "rock.PRJ", 2, "throw.wav");)");
    EXPECT_EQ(g_projectiles.count, 0);
    EXPECT_EQ(thrower_->own_projectile(), nullptr);
}

TEST_F(item_events_test, a_script_s_missile_pack_is_armed_from_around_the_limb_it_names) {
    run(R"(actor_add_missile_pack($thrower, "rock.PRJ", 3.9, 0, 0.5, 0.01, 2.0, 2.0);)");
    ASSERT_TRUE(g_missile_packs.holds(thrower_->missile_pack));
    const missile_pack& pack = *thrower_->missile_pack;
    EXPECT_EQ(pack.count, 3);
    EXPECT_EQ(pack.fire_delay, 1);
    EXPECT_EQ(pack.stretch_rate, 2);
    for (int32_t i = 0; i < pack.count; ++i) {
        EXPECT_EQ(pack.countdown[static_cast<size_t>(i)], missile_pack::unarmed) << i;
        EXPECT_EQ(pack.missiles[static_cast<size_t>(i)]->ignores_actor(thrower_.get()), 1) << "not its own thrower";
    }
    run("actor_launch_missile_pack($thrower, <0, 0, 500>, 15);");
    const vec3 head = thrower_->limb_table[limb_row::head]->body->position;
    for (int32_t i = 0; i < pack.count; ++i) {
        const auto k = static_cast<size_t>(i);
        EXPECT_LT(pack.countdown[k], missile_pack::unarmed) << i;
        for (const float d : {pack.origin[k].x - head.x, pack.origin[k].y - head.y, pack.origin[k].z - head.z}) {
            EXPECT_GE(d, -5.0f) << i;
            EXPECT_LT(d, 5.0f) << i;
        }
        EXPECT_EQ(pack.target[k].resolve(), (vec3{0.0f, 0.0f, 500.0f})) << i;
    }
}

}  // namespace
