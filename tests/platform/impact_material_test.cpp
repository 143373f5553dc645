/*
 * Checks blows between materials through the sound channel they start and through two global
 * tables, the user counts in g_materials and the sample handles in g_impact_samples. The fixture
 * writes 54 short sounds and the list that names them, starts the sound system, and empties both
 * tables again after each test. The list is read when a material is constructed, not when the
 * sound system starts, so a test can still replace it first.
 */
#include "platform/impact_material.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "host/clock.h"
#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

class impact_material_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        std::string list = "lst 1\n";
        for (int i = 0; i < 54; ++i) {
            const std::string name = "n" + std::to_string(i);
            list += name + "\n";
            write_wav("sounds/" + name + ".wav", ramp(2000));
        }
        write_data("sounds/sounds.lst", list);
        // The flag is global and outlives a test, so it is raised again here to have each test
        // read the list it has just written.
        g_impact_list_unread = 1;
        start();
    }
    void TearDown() override {
        // Counts and handles left by one test would upset the exact counts the next one expects,
        // so both tables are emptied before the base fixture shuts down.
        for (material_row& row : g_materials) row.users = 0;
        for (auto& row : g_impact_samples)
            for (sample_ref& s : row) s.release();
        sound_test::TearDown();
    }
    // The volume of the channel the last impact started, or -1 for none.
    static int32_t started_volume(int32_t serial_before) {
        for (const sound_channel& c : sound_channels())
            if (c.in_use.load() != 0 && c.serial.load() > serial_before) return c.volume;
        return -1;
    }
};

TEST_F(impact_material_test, harder_blows_are_louder_and_soft_ones_silent_or_not_played) {
    const impact_material sword("sword");
    const impact_material shield("Shield");
    struct blow {
        float speed;
        int32_t volume;  // -1: nothing started
    };
    // A speed of 1 starts at 1/30 of full (1092), which the positional sound
    // turns to silence.
    const blow blows[] = {{0.5f, -1}, {1.0f, 0}, {15.0f, 16383}, {30.0f, 32767}, {45.0f, 32767}};
    // Volume grows with speed up to 30: 15 gives half of 32767, cut to 16383, and 45 stays at the
    // full volume of 30.
    for (const blow& b : blows) {
        stop_all_sounds();
        // Past the repeat rule of the sample.
        host::advance_virtual_clock(400);
        const int32_t before = g_channel_serial;
        sword.play_impact_sound(shield, vec3{0.0f, 0.0f, 0.0f}, b.speed);
        EXPECT_EQ(started_volume(before), b.volume) << b.speed;
    }
    EXPECT_EQ(impact_material::hardness_product(sword, shield), 4);
    EXPECT_EQ(impact_material::hardness_product(sword, impact_material("armor")), 2);
    EXPECT_EQ(impact_material::hardness_product(sword, impact_material()), 0);
}

TEST_F(impact_material_test, samples_load_with_the_first_user_and_go_with_the_last) {
    {
        const impact_material rock("rock");
        const sound_sample* first = g_impact_samples[0][4].get();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->name.data(), "n4");
        const impact_material again("ROCK");
        EXPECT_EQ(g_impact_samples[0][4].get(), first);
        EXPECT_EQ(g_materials[0].users, 2);
        EXPECT_TRUE(rock == again);
    }
    // Both objects have left their scope, so the second destructor brought the count to 0 and let
    // the samples go.
    EXPECT_EQ(g_materials[0].users, 0);
    EXPECT_FALSE(g_impact_samples[0][4]);
    const impact_material rock("rock");
    EXPECT_TRUE(g_impact_samples[0][4]);
    // Assigning moves a user without loading or releasing.
    impact_material other = impact_material::from_index(7);
    other = rock;
    EXPECT_EQ(g_materials[0].users, 2);
    EXPECT_EQ(g_materials[7].users, 0);
}

TEST_F(impact_material_test, a_material_that_does_not_sound_plays_nothing_but_still_draws) {
    reset_safe_random();
    const int32_t first = safe_random(0);
    const int32_t second = safe_random(0);
    reset_safe_random();
    EXPECT_EQ(first, safe_random(0));
    reset_safe_random();
    const impact_material bone("bone");
    const int32_t before = g_channel_serial;
    bone.play_impact_sound(impact_material("sword"), vec3{}, 50.0f);
    EXPECT_EQ(started_volume(before), -1);
    // The silent blow used up exactly one draw: with none, the next value would be the first one
    // again.
    EXPECT_EQ(safe_random(0), second);
}

TEST_F(impact_material_test, a_long_name_in_the_list_is_a_file_error) {
    write_data("sounds/sounds.lst", "lst 1\nlongname\n");
    EXPECT_THROW(impact_material("flesh"), file_error);
}

using impact_material_death_test = impact_material_test;

TEST_F(impact_material_death_test, an_unknown_material_stops_the_program) {
    // The constructor runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(impact_material("cheese"), testing::ExitedWithCode(255), "Corrupt material name: cheese");
}

}  // namespace
