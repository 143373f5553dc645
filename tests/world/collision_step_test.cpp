// The collision step with two fighters whose swords cross: teammates never
// clash unless friendly fire is on, and after a clash neither hand makes a
// contact for four steps.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "actors/arm_control.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/projectile.h"
#include "base/global.h"
#include "actors/weapon.h"
#include "base/config/run_flags.h"
#include "behaviour/brains/brain.h"
#include "render/sprite.h"
#include "tests/actors/spark_picture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tools/writers/actor_writer.h"
#include "tools/writers/off_writer.h"
#include "world/actor_hits.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"

namespace {

class collision_step_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        test_support::write_box_fighter(data_, "box");
        for (int32_t i = 0; i < 2; ++i) {
            auto& f = fighters_[static_cast<size_t>(i)];
            f = test_support::stand_box_fighter("box", i, {0.0f, 0.0f, 80.0f * static_cast<float>(i)});
            actors_[static_cast<size_t>(i)] = f.get();
        }
        g_fight_rules = {};
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        ASSERT_NE(weapon_of(0), nullptr);
        ASSERT_NE(weapon_of(1), nullptr);
        // Two blades high above both bodies, crossing each other.
        test_support::set_blade_sweep(*weapon_of(0), {0, 1000, 0}, {100, 1000, 0}, {0, 1100, 0});
        test_support::set_blade_sweep(*weapon_of(1), {20, 1020, -50}, {30, 1030, 50}, {60, 1020, 50});
    }
    void TearDown() override {
        g_fight_rules = {};
        // The projectiles' pictures belong to the sprite list.
        delete_all_sprites();
        for (auto& f : fighters_) f.reset();
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    weapon* weapon_of(int32_t i) { return fighters_[static_cast<size_t>(i)]->arm_controls[0].current_weapon; }
    // Whether the sword hand of the first fighter recorded a contact.
    bool step() {
        collision_step(actors_.data(), 2);
        return g_blade_contacts.contacts[0].valid != 0;
    }
    std::array<std::unique_ptr<fighter>, 2> fighters_;
    std::array<actor*, 2> actors_{};
};

TEST_F(collision_step_test, teammates_never_clash_unless_friendly_fire_is_on) {
    struct row {
        int32_t second_team, friendly_fire;
        bool clash;
    };
    for (const row& r : {row{1, 0, true}, row{0, 0, false}, row{0, 1, true}}) {
        fighters_[1]->team = r.second_team;
        g_fight_rules.friendly_fire = r.friendly_fire;
        for (auto& f : fighters_) f->hand_contact_delay = {};
        EXPECT_EQ(step(), r.clash) << r.second_team << r.friendly_fire;
        EXPECT_EQ(fighters_[1]->hand_contact_delay[0], r.clash ? 4 : 0);
    }
}

// A blade swept through the other's torso: foes are cut, teammates only
// with friendly fire on.
TEST_F(collision_step_test, teammates_never_cut_each_other_unless_friendly_fire_is_on) {
    fighter& victim = *fighters_[1];
    const limb* torso = victim.limb_table[limb_row::torso];
    ASSERT_NE(torso, nullptr);
    const vec3 c = torso->body->position;
    // The victim's own blade far above, out of the way.
    test_support::set_blade_sweep(*weapon_of(1), {0, 5000, 0}, {10, 5000, 0}, {0, 5010, 0});
    const struct {
        int32_t victim_team, friendly_fire;
        bool cut;
    } rows[] = {{1, 0, true}, {0, 0, false}, {0, 1, true}};
    for (const auto& r : rows) {
        victim.team = r.victim_team;
        g_fight_rules.friendly_fire = r.friendly_fire;
        victim.attributes->hit_points = 100.0f;
        for (auto& f : fighters_) f->hand_contact_delay = {};
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        weapon& w = *weapon_of(0);
        test_support::set_blade_sweep(w, c + vec3{-120, 0, -120}, c + vec3{120, 0, -120}, c + vec3{0, 0, 120});
        w.tip_motion = {0.0f, 0.0f, 80.0f};
        collision_step(actors_.data(), 2);
        EXPECT_EQ(victim.attributes->hit_points < 100.0f, r.cut) << r.victim_team << r.friendly_fire;
    }
}

TEST_F(collision_step_test, after_a_clash_neither_hand_makes_a_contact_for_four_steps) {
    ASSERT_TRUE(step());
    for (auto& f : fighters_) {
        EXPECT_EQ(f->hand_contact_delay[0], 4);
        EXPECT_EQ(f->weapon_contact_timer, 4);
    }
    for (int32_t later = 1; later <= 4; ++later) {
        EXPECT_FALSE(step()) << later;
        EXPECT_EQ(g_blade_contacts.contacts[2].valid, 0) << later;
    }
    EXPECT_TRUE(step()) << "free again in the fifth step";
}

TEST_F(collision_step_test, a_clash_stamps_the_frame_on_ai_brains_only) {
    brain ai;
    ai.type = brain::ai_type;
    brain player;
    player.type = brain::player_type;
    fighters_[0]->brain = &ai;
    fighters_[1]->brain = &player;
    g_frame_counter = 77;
    ASSERT_TRUE(step());
    EXPECT_EQ(ai.clash_stamp, 77);
    EXPECT_EQ(player.clash_stamp, 0);
    for (auto& f : fighters_) f->brain = nullptr;
    g_frame_counter = 0;
}

TEST_F(collision_step_test, a_sword_hand_without_a_weapon_or_out_of_reach_never_meets) {
    fighters_[1]->position_ = {0.0f, 0.0f, 301.0f};
    EXPECT_FALSE(step()) << "beyond both reaches";
    fighters_[1]->position_ = {0.0f, 0.0f, 80.0f};
    fighters_[1]->arm_controls[0].mode = 1;
    EXPECT_FALSE(step()) << "an empty hand";
    fighters_[1]->arm_controls[0].mode = 0;
    EXPECT_TRUE(step());
}

// A projectile's flight through a body: the body takes its damage and its
// share of the momentum; a thrown stone rebounds and strikes no one more, a
// magic bullet ends in the next step; the thrower is never struck.
TEST_F(collision_step_test, a_projectile_strikes_a_body_its_flight_meets) {
    ASSERT_TRUE(test_support::write_spark_picture(data_ / "spark.bmp"));
    std::ofstream(data_ / "stone.PRJ") << "PRJ 1\n1 spark.tga THROWN_OBJECT 10 10 0 none\n"
                                          "300 12 5 10 1 10 20 5 none\n";
    std::ofstream(data_ / "bolt.PRJ") << "PRJ 1\n1 spark.tga MAGIC_BULLET 10 10 0 none\n"
                                         "300 12 5 10 1 10 20 5 none\n";
    fighter& target = *fighters_[1];
    target.collision_capsule = {{0.0f, 0.0f, 80.0f}, {0.0f, 150.0f, 80.0f}, 30.0f};
    // The thrower stands far off: no push between the two bodies.
    fighters_[0]->position_ = {0.0f, 0.0f, -500.0f};
    fighters_[0]->collision_capsule = {{0.0f, 0.0f, -500.0f}, {0.0f, 150.0f, -500.0f}, 30.0f};
    for (auto& f : fighters_) f->attributes->value(MASS) = 95.0f;
    target.attributes->limb_armour[7] = target.attributes->armour_bonus = 0.0f;
    const struct {
        const char* file;
        int32_t ignores_target;
        bool hits;
    } rows[] = {{"stone.PRJ", 0, true}, {"bolt.PRJ", 0, true}, {"stone.PRJ", 1, false}};
    for (const auto& r : rows) {
        seed_runtime_rand(3);
        projectile p(r.file, -1);
        if (r.ignores_target != 0) p.set_ignored(&target, 1);
        p.activate(nullptr);
        p.age = 3;
        p.set_placement({0.0f, 100.0f, 60.0f}, so3{});
        p.launch({0.0f, 0.0f, 300.0f});
        target.attributes->hit_points = 100.0f;
        target.velocity = {};
        collision_step(actors_.data(), 2);
        EXPECT_EQ(target.attributes->hit_points < 100.0f, r.hits) << r.file;
        EXPECT_EQ(target.velocity.z > 0.0f, r.hits) << r.file;
        if (p.type == projectile_file::thrown_object) {
            EXPECT_EQ(p.struck, r.hits ? 1 : 0) << r.file;
            if (r.hits) {
                EXPECT_LT(p.velocity.z, 300.0f) << "a stone rebounds";
            }
        } else {
            EXPECT_EQ(p.hit_countdown, 1);
        }
        const float after = target.attributes->hit_points;
        collision_step(actors_.data(), 2);
        if (p.type == projectile_file::thrown_object) {
            EXPECT_EQ(target.attributes->hit_points, after) << "a stone that struck strikes no more";
        }
    }
}

// A stone that strikes with a weapon of its own and no damage of its flight:
// passing through a body it deals its weapon's blow once, however many steps
// it takes to pass; held (not launched) next to a body, or passing a body it
// ignores, it strikes nothing.
TEST_F(collision_step_test, a_thrown_stone_strikes_through_its_weapon_once) {
    writers::typed_off model;
    model.surfaces.emplace_back();
    model.surfaces.back().name = "s";
    model.types.push_back(writers::off_standard_type("solid"));
    const int32_t a = model.add_world_vertex({-6, -4, -6}), b = model.add_world_vertex({6, -4, -6}),
                  c = model.add_world_vertex({0, 8, -6}), d = model.add_world_vertex({0, 0, 8});
    for (const auto& f : {std::array{a, b, c}, std::array{a, c, d}, std::array{b, d, c}, std::array{a, d, b}})
        model.add_world_face("solid", "s", {f[0], f[1], f[2]});
    ASSERT_TRUE(model.save(data_ / "stone.off"));
    writers::wpn_file blade;
    blade.name = "stone";
    blade.type = 3;
    blade.mass = 1.5f;
    blade.weapon_tip = {0.0f, 0.0f, 8.0f};
    blade.blade_tip = {0.0f, 8.0f, -6.0f};
    blade.base_point = {0.0f, -4.0f, -6.0f};
    blade.dist_to_blade_base = 0.0f;
    blade.edged = 0;
    blade.damage_factors = {0.3f, 0.0f, 0.9f};
    ASSERT_TRUE(blade.save(data_ / "stone.WPN"));
    // Its flight deals nothing: every hit point lost is the weapon's.
    std::ofstream(data_ / "stone.PRJ") << "PRJ 1\n1 stone.off THROWN_OBJECT stone.WPN\n"
                                          "240 0 1 10 1 10 20 5 none\n";
    fighter& target = *fighters_[1];
    fighters_[0]->position_ = {0.0f, 0.0f, -500.0f};
    fighters_[0]->collision_capsule = {{0.0f, 0.0f, -500.0f}, {0.0f, 150.0f, -500.0f}, 30.0f};
    const limb* torso = target.limb_table[limb_row::torso];
    ASSERT_NE(torso, nullptr);
    const vec3 chest = torso->body->position + vec3{0.0f, 30.0f, 0.0f};
    target.collision_capsule = {chest - vec3{0.0f, 40.0f, 0.0f}, chest + vec3{0.0f, 40.0f, 0.0f}, 25.0f};
    target.attributes->limb_armour = {};
    target.attributes->armour_bonus = 0.0f;
    const struct {
        const char* name;
        bool launched, ignored, hits;
    } rows[] = {{"in flight", true, false, true}, {"in the hand", false, false, false},
                {"past a body it ignores", true, true, false}};
    for (const auto& r : rows) {
        projectile stone("stone.PRJ", -1);
        ASSERT_NE(stone.blade, nullptr);
        if (r.ignored) stone.set_ignored(&target, 1);
        stone.activate(nullptr);
        stone.age = 3;
        vec3 at = chest - vec3{0.0f, 0.0f, 90.0f};
        stone.set_placement(at, so3{});
        if (r.launched) stone.launch({0.0f, 0.0f, 300.0f});
        target.attributes->hit_points = 100.0f;
        int32_t blows = 0;
        float lost = 0.0f;
        // 15 a step, slowed as by the body it passes: from 90 before the
        // chest to 90 past it, some steps inside it.
        for (int32_t step = 0; step < 12; ++step) {
            target.velocity = {};
            const float before = target.attributes->hit_points;
            collision_step(actors_.data(), 2);
            if (target.attributes->hit_points < before) {
                ++blows;
                lost += before - target.attributes->hit_points;
            }
            at = at + vec3{0.0f, 0.0f, 15.0f};
            stone.set_placement(at, so3{});
        }
        EXPECT_EQ(blows, r.hits ? 1 : 0) << r.name;
        if (r.hits) {
            EXPECT_GT(lost, 10.0f) << "a blow of the weapon's bash at 15 a step";
            EXPECT_EQ(stone.blade_struck, 1);
        }
        free_weapon::delete_all();
    }
}

// A lava pool of its own: a plate model whose faces the level would tag as
// lava. A body standing on it with both feet heats until it burns from the
// 16th step; in the air or with one foot on rock it does not.
TEST_F(collision_step_test, a_body_standing_in_a_lava_pool_burns_from_the_sixteenth_step) {
    writers::typed_off plate;
    plate.surfaces.emplace_back();
    plate.surfaces.back().name = "glow";
    plate.types.push_back(writers::off_standard_type("floor", false, false, true));
    std::vector<int32_t> corners;
    for (const vec3& v : {vec3{-200, 0, -200}, vec3{-200, 0, 200}, vec3{200, 0, 200}, vec3{200, 0, -200}})
        corners.push_back(plate.add_world_vertex(v));
    plate.add_world_face("floor", "glow", corners);
    plate.save(data_ / "pool.off");
    auto pool = get_polygonal_body("pool.off", "", "", 0, {}, 0);
    ASSERT_FALSE(pool->polygons.empty());
    pool->set_polygon_tags(3);
    polygon* lava = &pool->polygons[0];
    polygon rock;

    fighter& f = *fighters_[0];
    fighters_[1]->position_ = {0.0f, 0.0f, 5000.0f};
    const struct {
        const char* what;
        polygon* second_foot;
        int32_t airborne;
        int32_t first_burning_step;
    } rows[] = {
        {"both feet in the pool", lava, 0, 16},
        {"in the air over it", lava, 1, 0},
        {"one foot on the rock beside it", &rock, 0, 0},
    };
    for (const auto& r : rows) {
        f.attributes->value(RACE) = 0.0f;
        f.attributes->hit_points = 500.0f;
        f.body_heat = heat_of_race(0.0f).resting;
        f.ground_polygon = lava;
        f.ground_polygon_2 = r.second_foot;
        f.leg_stance = 1;
        f.airborne = r.airborne;
        int32_t burning = 0;
        for (int32_t n = 1; n <= 60 && burning == 0; ++n) {
            const float hp = f.hit_points();
            step();
            f.airborne = r.airborne;
            if (f.hit_points() < hp) burning = n;
        }
        EXPECT_EQ(burning, r.first_burning_step) << r.what;
    }
    f.ground_polygon = f.ground_polygon_2 = nullptr;
}

}  // namespace
