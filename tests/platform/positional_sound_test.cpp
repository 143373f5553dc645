/*
 * Checks how a sound placed in the world gets its volume and pan, and how looping sounds are kept
 * and refreshed in a shared pool. The fixture feeds the sound code a view held in a global, so a
 * test moves the listener or the camera by changing that global, then calls listen() on one sound
 * or update_all() for the pool. Expected volumes rest on the near curve, whose gains the first
 * test pins down; its 0.556 at 800 units returns in the later tests.
 */
#include "platform/positional_sound.h"

#include <gtest/gtest.h>

#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

// view_source is a free function with no state of its own, so the view it hands out lives here.
// SetUp resets it, which keeps one test's camera out of the next.
sound_view g_view;
bool view_source(sound_view& view) {
    view = g_view;
    return true;
}

class positional_sound_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        g_view = sound_view{};
        set_sound_view_source(&view_source);
        // The file must exist before the sample named loop is looked up below.
        write_wav("sounds/loop.wav", ramp(20000));
        start();
        sample = find_or_load_sample("loop", 0, 0);
    }
    void TearDown() override {
        sample.release();
        set_sound_view_source(nullptr);
        sound_test::TearDown();
    }
    static sound_position at(float x, float y, float z) { return sound_position{vec3{x, y, z}, -1}; }
    // The handle must hold a real channel: the cast would turn a negative number into a huge
    // index.
    sound_channel& channel_of(const sound_handle& h) { return sound_channels()[static_cast<std::size_t>(h.channel)]; }

    sample_ref sample;
};

TEST(fall_off_curve_test, the_near_curve_holds_to_its_peg_and_falls_to_zero_near_3338) {
    const fall_off_curve& near = g_fall_off_curves[near_curve];
    EXPECT_FLOAT_EQ(near.gain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(near.gain(150.0f), 1.0f);
    EXPECT_NEAR(near.gain(800.0f), 0.556f, 0.001f);
    EXPECT_NEAR(near.gain(1000.0f), 0.301f, 0.001f);
    EXPECT_NEAR(near.gain(2000.0f), 0.040f, 0.001f);
    // 3330 and 3345 bracket the point where the gain runs out; beyond it the gain stays at exactly
    // 0.
    EXPECT_GT(near.gain(3330.0f), 0.0f);
    EXPECT_EQ(near.gain(3345.0f), 0.0f);
    EXPECT_EQ(near.gain(1e6f), 0.0f);
    EXPECT_GT(g_fall_off_curves[far_curve].gain(2000.0f), near.gain(2000.0f));
}

TEST_F(positional_sound_test, volume_falls_with_distance_and_quiet_sounds_are_silent) {
    struct volume_case {
        float distance;
        int32_t volume;
        int32_t heard;
    };
    // 0.556 * 32767 is about 18219, inside the tolerance of 20. The last two rows sit at distance
    // 0, so only the quiet cut-off acts: 1000 is silenced and 1536 passes whole.
    const volume_case cases[] = {
        {150.0f, 32767, 32767},
        {800.0f, 32767, 18222},
        {3400.0f, 32767, 0},
        {0.0f, 1000, 0},
        {0.0f, 1536, 1536},
    };
    for (const volume_case& c : cases) {
        positional_sound sound(sample, at(0.0f, 0.0f, -c.distance), near_curve);
        sound.base_volume = static_cast<float>(c.volume);
        sound.volume = c.volume;
        int32_t heard = -1;
        int32_t pan = -1;
        sound.listen(heard, pan);
        EXPECT_NEAR(heard, c.heard, 20) << c.distance;
    }
}

TEST_F(positional_sound_test, pan_follows_the_direction_from_the_camera) {
    struct pan_case {
        vec3 where;
        int32_t pan;
    };
    // Straight ahead and straight behind both give the centre, 32767. Right is 65535, left is -1,
    // and a sound almost directly overhead gets 0x8000, one off the centre value.
    const pan_case cases[] = {
        {{0.0f, 0.0f, -500.0f}, 32767},
        {{0.0f, 0.0f, 500.0f}, 32767},
        {{500.0f, 0.0f, 0.0f}, 65535},
        {{-500.0f, 0.0f, 0.0f}, -1},
        {{0.5f, 300.0f, 0.5f}, 0x8000},
    };
    for (const pan_case& c : cases) {
        positional_sound sound(sample, sound_position{c.where, -1}, near_curve);
        sound.volume = 32767;
        int32_t heard = 0;
        int32_t pan = 0;
        sound.listen(heard, pan);
        EXPECT_EQ(pan, c.pan) << c.where.x << " " << c.where.y << " " << c.where.z;
    }
}

TEST_F(positional_sound_test, a_regional_sound_takes_its_distance_from_the_nearest_sphere) {
    auto far_sphere = std::make_shared<sound_region_node>(sound_region_node{at(5000.0f, 0.0f, 0.0f), 100.0f, nullptr});
    // The spheres form a linked list, near to far. From the origin their surfaces are 900 - 100 =
    // 800 and 5000 - 100 = 4900 units away.
    auto near_sphere = std::make_shared<sound_region_node>(sound_region_node{at(0.0f, 0.0f, 900.0f), 100.0f, far_sphere});
    regional_sound outside(sample, at(0.0f, 0.0f, 0.0f), near_curve, near_sphere);
    outside.base_volume = 32767.0f;
    int32_t heard = 0;
    int32_t pan = 0;
    outside.listen(heard, pan);
    // 800 units outside the nearest sphere.
    EXPECT_NEAR(outside.volume, 0.556 * 32767, 40);
    // Only the sound's own position differs from the case above, not the view: 850 is 50 units
    // from the centre at 900, within the radius of 100, so nothing is lost.
    regional_sound inside(sample, at(0.0f, 0.0f, 850.0f), near_curve, near_sphere);
    inside.base_volume = 32767.0f;
    inside.listen(heard, pan);
    EXPECT_EQ(inside.volume, 32767);
}

TEST_F(positional_sound_test, looping_sounds_are_re_aimed_every_frame_and_leave_the_pool_when_stopped) {
    positional_sound one_shot(sample, at(0.0f, 0.0f, -100.0f), near_curve);
    // The second argument selects looping; with 0 the sound never enters the pool.
    one_shot.play(32767, 0, 1.0f, 1);
    EXPECT_EQ(live_sound_count(), 0);
    sound_handle looping;
    {
        // The pool keeps its own copy: the sound may go at once.
        positional_sound sound(sample, at(0.0f, 0.0f, -100.0f), near_curve);
        looping = sound.play(32767, 1, 1.0f, 1);
    }
    ASSERT_EQ(live_sound_count(), 1);
    EXPECT_EQ(channel_of(looping).volume, 32767);
    // The hero walks 800 units away and the camera turns its back.
    g_view.listening_point = vec3{0.0f, 0.0f, 700.0f};
    g_view.rotation.set_elements(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    // Volume and pan use different points. The listening point is 700 + 100 = 800 units from the
    // sound, while the camera is 100 units to its side and, turned round, has it on the right.
    g_view.position = vec3{100.0f, 0.0f, -100.0f};
    positional_sound::update_all();
    EXPECT_NEAR(channel_of(looping).volume, 0.556 * 32767, 40);
    EXPECT_EQ(channel_of(looping).pan, 65535);
    looping.stop();
    // Stopping ends the channel; the pool entry goes at the next update.
    positional_sound::update_all();
    EXPECT_EQ(live_sound_count(), 0);
}

TEST_F(positional_sound_test, a_full_pool_makes_room_from_ended_sounds_only) {
    std::vector<sound_handle> handles;
    for (int i = 0; i < live_pool_capacity; ++i) {
        positional_sound sound(sample, at(0.0f, 0.0f, 0.0f), near_curve);
        handles.push_back(sound.play(20000, 1, 1.0f, 1));
    }
    EXPECT_EQ(live_sound_count(), live_pool_capacity);
    handles[0].stop();
    positional_sound extra(sample, at(0.0f, 0.0f, 0.0f), near_curve);
    const sound_handle kept = extra.play(20000, 1, 1.0f, 1);
    EXPECT_EQ(live_sound_count(), live_pool_capacity);
    // The newcomer sits in the last slot, so the ended sound's entry was taken out and the live
    // ones kept.
    EXPECT_EQ(live_sound(live_pool_capacity - 1).handle.serial, kept.serial);
    positional_sound::clear_all();
    EXPECT_EQ(live_sound_count(), 0);
    EXPECT_EQ(kept.is_playing(), 1) << "emptying the pool stops no channel";
}

}  // namespace
