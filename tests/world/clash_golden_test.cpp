// Two fighters of the sample set clash in the courtyard: the hero and the
// orc stand within sword's reach and swing their sword arms to seeded servo
// targets until their blades meet; sparks fly off the clash and both arms
// are kicked back. The strip shows the steps about the first clash and is
// also written as an animated picture beside the test's output.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/global.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tests/support/strip_movie.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/floor.h"

namespace {

class clash_golden_strip : public test_support::courtyard_cast_test {
protected:
    static constexpr int32_t settle = 18;
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
    }
    fighter* load(const char* name, int32_t start, const vec3& at, int32_t heading) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        fighter* f = cast_.load(name, 3, &reference_, p);
        f->teleport(at.x, at.y, at.z);
        f->travel_heading = static_cast<float>(heading);
        f->angles = {heading, 0, 0};
        f->orientation_.set(heading, 0, 0);
        f->snap_to_floor();
        // Whole limbs: the strip is about the clash, not the cuts.
        f->attributes->value(IMMORTAL) = 1.0f;
        return f;
    }
    // Steps the pair with seeded swings; `each_step` sees them after every
    // step with whether the step clashed. Returns the first clash's step, or -1.
    int32_t play(int32_t step_limit, const std::function<void(int32_t, bool)>& each_step) {
        g_blood_sprays.clear();
        cast_.clear();
        seed_runtime_rand(3401u);
        std::mt19937 random(3402u);
        const auto unit = [&] { return static_cast<float>(random() >> 8) / 16777216.0f; };
        fighters_ = {load("the_hero", 0, {-45.0f, 120.0f, 150.0f}, 64), load("orc", 1, {45.0f, 120.0f, 150.0f}, 192)};
        std::array<actor*, 2> actors{fighters_[0], fighters_[1]};
        int32_t first = -1;
        for (int32_t step = 0; step < step_limit; ++step) {
            for (fighter* f : fighters_) {
                // A second to stand still first: the limbs find their places.
                if (step >= settle && step % 6 == 0) {
                    f->set_control_mode(0);
                    f->set_servo_a_target(f->servo_a_min() + unit() * (f->servo_a_max() - f->servo_a_min()));
                    f->set_servo_b_target(f->servo_b_min() + unit() * (f->servo_b_max() - f->servo_b_min()));
                    f->set_servo_c_target(f->servo_c_min() + unit() * (f->servo_c_max() - f->servo_c_min()));
                }
                f->update();
                f->update_limb_transforms();
            }
            g_blood_sprays.update_all();
            collision_step(actors.data(), 2);
            const bool clashed = fighters_[0]->weapon_contact_timer == 4 && fighters_[1]->weapon_contact_timer == 4;
            if (clashed && first < 0 && step > settle) first = step;
            if (each_step) each_step(step, clashed);
        }
        return first;
    }
    std::array<fighter*, 2> fighters_{};
};

TEST_F(clash_golden_strip, the_hero_and_the_orc_clash_with_sparks) {
    colour_the_level();
    constexpr int32_t limit = 18 * 10;
    const int32_t clash = play(limit, {});
    ASSERT_GE(clash, 0) << "no clash in ten seconds of swings";
    // The step before, the clash, and the sparks flying off it.
    constexpr int32_t panel_width = 160, panel_height = 200;
    const std::array<int32_t, 5> shown{clash - 1, clash, clash + 1, clash + 3, clash + 6};
    constexpr auto panels = static_cast<int32_t>(shown.size());
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    int32_t k = 0;
    play(clash + 7, [&](int32_t step, bool) {
        if (k >= panels || step != shown[static_cast<size_t>(k)]) return;
        const std::vector<uint8_t> panel =
            draw({0.0f, 170.0f, 440.0f}, {0, 0, 8}, {fighters_[0], fighters_[1]}, panel_width, panel_height);
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
        ++k;
    });
    ASSERT_EQ(k, panels);
    test_support::write_strip_gif("golden_clash_with_sparks", strip, panel_width, panel_height, panels, palette, 20);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_clash_with_sparks", strip, panel_width * panels,
                                                   panel_height, palette, 0x7e881f08c3df39ecull));
}

}  // namespace
