// Weapons: the .WPN reader, the swept blade and the damage of a contact.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "base/math/servo.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/actor_writer.h"
#include "world/polygonal_body.h"

namespace {

// Checks a weapon in three stages: reading its file into fields and flags, turning the holding
// limb's position into a swept blade with a tip motion, and turning that motion into damage. The
// fixture's sword skips the file stage: it is set up by hand and held by a limb with a body of its
// own, so a test can move the hand or set the tip motion directly. Damage also depends on global
// settings, which have to be put back after each test that changes them.
class weapon_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        hand_.set_single_body(std::make_unique<polygonal_body>(), impact_material(), 10);
        sword_.holder_limb = &hand_;
        sword_.weapon_tip = {0, 0, 100};
        sword_.blade_tip = {0, 0, 90};
        sword_.damage_factor = {1, 1, 1};
        sword_.flags.set_bit(weapon::flag_loaded, 1);
    }
    void TearDown() override {
        // The squared model is a global switch, so it is cleared here even when a test has failed
        // part way; left at 1 it would change the damage in later tests.
        g_squared_damage = 0;
        data_set_test::TearDown();
    }
    // The damage of a blade whose tip moved by m this step, on a still limb.
    float blow(const vec3& m) {
        // Written straight into the sword without update_blade, so the damage depends on exactly
        // this motion and not on where the hand has been.
        sword_.tip_motion = m;
        return sword_.hit_damage(0, 0, 0, nullptr);
    }

    limb hand_;
    weapon sword_;
};

TEST_F(weapon_test, a_file_fills_every_field_and_loads_the_weapon) {
    writers::wpn_file file;
    file.name = "Longsword";
    file.type = 6;
    file.mass = 3.5f;
    file.weapon_tip = {0, 0, 110};
    file.blade_tip = {0, 1, 100};
    file.base_point = {0, 0, -10};
    file.dist_to_blade_base = 0.25f;
    file.default_mode = 5;
    file.double_sided = 0;
    file.two_handed = 1;
    file.edged = 1;
    file.damage_factors = {2, 3, 0.5f};
    file.directory = "the_hero";
    file.rigid_file = "blade.off";
    file.save(data_ / "w.WPN");
    weapon w;
    EXPECT_EQ(w.flags.test_bit(weapon::flag_pushes), 1);
    ASSERT_TRUE(w.read("w.WPN", nullptr, 0));
    EXPECT_STREQ(w.name.data(), "Longsword");
    EXPECT_STREQ(w.file_name.data(), "w.WPN");
    EXPECT_STREQ(w.directory.data(), "the_hero");
    EXPECT_STREQ(w.rigid_file.data(), "blade.off");
    EXPECT_EQ(w.type, 6);
    EXPECT_FLOAT_EQ(w.mass, 3.5f);
    EXPECT_EQ(w.blade_tip, (vec3{0, 1, 100}));
    EXPECT_EQ(w.base_point, (vec3{0, 0, -10}));
    EXPECT_FLOAT_EQ(w.dist_to_blade_base, 0.25f);
    // The whole word is compared, so a stray bit fails as surely as a missing one: bits 1 and 3
    // must be clear.
    EXPECT_EQ(w.flags.bits(), (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
    EXPECT_EQ(w.damage_factor[1], 3.0f);
}

TEST_F(weapon_test, long_strings_and_short_files_are_refused_naming_the_file) {
    // Each string is one character over its limit: 30 against 29, 80 against 79, 60 against 59.
    const struct {
        void (*change)(writers::wpn_file&);
        const char* text;
    } cases[] = {
        {[](writers::wpn_file& f) { f.name = std::string(30, 'n'); }, "Weapon name longer than 29 characters in w.WPN"},
        {[](writers::wpn_file& f) { f.directory = std::string(80, 'd'); },
         "Weapon directory longer than 79 characters in w.WPN"},
        {[](writers::wpn_file& f) { f.rigid_file = std::string(60, 'r'); },
         "Weapon model file name longer than 59 characters in w.WPN"},
    };
    for (const auto& c : cases) {
        writers::wpn_file file;
        c.change(file);
        file.save(data_ / "w.WPN");
        weapon w;
        try {
            w.read("w.WPN", nullptr, 0);
            ADD_FAILURE() << "no error";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(w.flags.test_bit(weapon::flag_loaded), 0);
    }
    const std::string text = writers::wpn_file{}.text();
    // Cutting the text just before the "# edged" mark leaves out that field and all after it. Were
    // the mark not found, substr would keep the whole text and the expected throw would not come.
    test_support::write_file(data_ / "w.WPN", text.substr(0, text.find("# edged")));
    weapon w;
    EXPECT_THROW(w.read("w.WPN", nullptr, 0), file_error);
}

TEST_F(weapon_test, the_first_sample_spans_the_current_tips_and_a_still_blade_has_no_motion) {
    hand_.body->position = {10, 0, 0};
    // The limb's previous position is 10 away, yet the first sample must report no motion: there
    // is no earlier blade to measure from.
    hand_.previous_position = {0, 0, 0};
    sword_.base_point = {0, 0, -5};
    sword_.update_blade();
    EXPECT_EQ(sword_.sweep.vertices[0].model, (vec3{10, 0, -5}));
    EXPECT_EQ(sword_.sweep.vertices[1].model, (vec3{10, 0, 90}));
    EXPECT_EQ(sword_.sweep.vertices[2].model, (vec3{10, 0, 100}));
    EXPECT_EQ(sword_.tip_motion, vec3{});
    hand_.previous_position = hand_.body->position;
    sword_.update_blade();
    EXPECT_EQ(sword_.tip_motion, vec3{});
    // The hand drops from y = 0 to y = -20 between two samples, so the tip motion is (0, -20, 0).
    hand_.body->position = {10, -20, 0};
    sword_.update_blade();
    EXPECT_EQ(sword_.tip_motion, (vec3{0, -20, 0}));
}

TEST_F(weapon_test, damage_needs_a_speed_above_1_and_a_downward_blow_counts_more) {
    const float scale = g_global_scale;
    // With a scale of 1 the motion's length is the speed itself, which puts 1.0 exactly on the
    // threshold.
    g_global_scale = 1.0f;
    EXPECT_EQ(blow({1.0f, 0, 0}), 0.0f) << "a speed of exactly 1.0 deals nothing";
    EXPECT_GT(blow({1.001f, 0, 0}), 0.0f);
    g_global_scale = scale;
    // Straight down along the edge normal: chop by the motion, bash by the
    // speed with its bonus of 0.3.
    const float down = blow({0, -10, 0});
    // At a scale of 1 this is 13 of bash, and with 10 of chop the downward blow comes to 23,
    // against 10 for the upward one.
    const float speed = 10.0f * scale * 1.3f;
    EXPECT_NEAR(down, 10.0f * scale + speed, 1e-3f);
    // Straight up: no bonus, and the back of a single-sided edge.
    EXPECT_NEAR(blow({0, 10, 0}), 10.0f * scale, 1e-3f);
    sword_.flags.set_bit(weapon::flag_double_sided, 1);
    EXPECT_NEAR(blow({0, 10, 0}), 2.0f * 10.0f * scale, 1e-3f) << "a double-sided blade chops both ways";
}

TEST_F(weapon_test, the_squared_model_halves_a_thrust_of_30_and_keeps_one_of_60) {
    fighter owner;
    limb struck;
    sword_.owner_actor = &owner;
    // Only the thrust factor is left, so chop and bash add nothing to the sum.
    sword_.damage_factor = {1, 0, 0};
    g_squared_damage = 1;
    const float scale = g_global_scale;
    g_global_scale = 1.0f;
    for (const float thrust : {30.0f, 60.0f}) {
        sword_.tip_motion = {0, 0, thrust};
        const float damage = sword_.hit_damage(0, 0, 0, &struck);
        // 30 * 30 / 60 = 15, half the thrust, while 60 * 60 / 60 = 60 leaves it as it was.
        EXPECT_NEAR(damage, thrust * thrust / 60.0f, 1e-3f);
        // The newest record lies one slot behind hit_ring_next in the ring of five. Adding 4 steps
        // back one without going negative: a next of 0 gives slot 4.
        const hit_record& h = owner.hit_ring[static_cast<size_t>((owner.hit_ring_next + 4) % 5)];
        EXPECT_EQ(h.struck, &struck);
        EXPECT_EQ(h.thrust, static_cast<int32_t>(thrust * thrust / 60.0f));
    }
    g_global_scale = scale;
}

}  // namespace
