// Blood sprays: the ring of ten, the particle cap, floors, fading and the
// trail particles.
#include <gtest/gtest.h>

#include "actors/blood_spray.h"
#include "world/room.h"

namespace {

// Counts from the alive flag of each slot instead of trusting live_count, so a test can hold the
// two against each other.
int32_t alive_particles(const blood_spray& s) {
    int32_t n = 0;
    for (const blood_spray::particle& p : s.particles) n += (p.flags & blood_spray::alive) != 0 ? 1 : 0;
    return n;
}

class blood_spray_test : public ::testing::Test {
protected:
    void SetUp() override { g_blood_sprays.clear(); }
    void TearDown() override { g_blood_sprays.clear(); }
    // The default floor of -1000 lies far below the origin the spray starts from, so only a test
    // that passes its own floor puts it in reach. The fixed 40 and 180 are the starting colour and
    // the fade interval that the fading test reckons with.
    blood_spray* spawn(int32_t count, float floor_y = -1000.0f, int32_t lifetime = 100, int32_t flags = 0) {
        return g_blood_sprays.spawn(&room_, {0, 0, 0}, {0, 200, 0}, count, 40, lifetime, floor_y, 180, flags);
    }
    room room_;
};

TEST_F(blood_spray_test, the_eleventh_spray_reuses_the_first_and_its_particles_vanish_at_once) {
    blood_spray* first = spawn(60);
    // The first spray and these nine fill the ring, so the next spawn has to wrap round.
    for (int32_t i = 1; i < 10; ++i) spawn(5);
    EXPECT_EQ(alive_particles(*first), 60);
    blood_spray* eleventh = spawn(5);
    EXPECT_EQ(eleventh, first);
    EXPECT_EQ(alive_particles(*eleventh), 5) << "none of the first spray's 60 is left";
    EXPECT_EQ(g_blood_sprays.ring_index, 1);
    EXPECT_EQ(eleventh->room(), &room_);
}

TEST_F(blood_spray_test, counts_are_capped_at_150_and_a_count_of_0_or_no_room_starts_nothing) {
    EXPECT_EQ(alive_particles(*spawn(200)), 150);
    blood_spray* none = spawn(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->room(), nullptr);
    EXPECT_EQ(alive_particles(*none), 0);
    // A count of 0 still hands back a spray, but a null room is turned down before the ring moves
    // on.
    const int32_t ring = g_blood_sprays.ring_index;
    EXPECT_EQ(g_blood_sprays.spawn(nullptr, {}, {}, 10, 1, 10, 0, 1, 0), nullptr);
    EXPECT_EQ(g_blood_sprays.ring_index, ring);
}

TEST_F(blood_spray_test, a_particle_below_its_floor_dies_and_the_empty_spray_leaves_its_room) {
    // The floor of 50 is above the origin at height 0, and one step at the upward speed of 200
    // does not carry a particle over it.
    blood_spray* s = spawn(10, 50.0f, 100, blood_spray::no_jitter);
    s->update();
    EXPECT_EQ(s->live_count, 0);
    EXPECT_EQ(s->room(), nullptr);
}

TEST_F(blood_spray_test, a_fading_particle_darkens_one_step_per_fade_interval_and_at_most_seven) {
    blood_spray* s = spawn(1, -1e9f, 0xffff, blood_spray::fading | blood_spray::still);
    const blood_spray::particle& p = s->particles[0];
    // 1620 updates run past the seventh step at age 1260, after which the colour must stay at 40 -
    // 7 = 33.
    for (int32_t age = 1; age <= 180 * 9; ++age) {
        s->update();
        EXPECT_EQ(p.colour, 40 - std::min(age / 180, 7)) << age;
    }
}

TEST_F(blood_spray_test, a_trail_particle_dies_at_the_first_update_that_reaches_it) {
    blood_spray* s = spawn(1, -1e9f, 100, blood_spray::trail | blood_spray::no_jitter);
    for (int32_t step = 0; step < 3; ++step) {
        s->update();
        // The trail is born behind the particle in the ring and reached in
        // the same pass: its floor of 100000 takes it at once.
        EXPECT_EQ(s->live_count, 1) << step;
        EXPECT_EQ(alive_particles(*s), 1) << step;
    }
    // Slot 0 holds the particle and each of the three updates used one more slot for a trail, 1 to
    // 3, so 4 comes next.
    EXPECT_EQ(s->next_particle, 4);
}

TEST_F(blood_spray_test, a_fade_rate_of_0_with_the_fading_flag_does_not_divide_by_zero) {
    blood_spray* s = g_blood_sprays.spawn(&room_, {}, {}, 3, 40, 10, -1e9f, 0, blood_spray::fading);
    s->update();
    EXPECT_EQ(s->live_count, 3);
    EXPECT_EQ(s->particles[0].colour, 40);
}

}  // namespace
