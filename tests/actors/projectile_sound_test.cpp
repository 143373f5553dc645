// The sounds of a projectile, heard through the memory sound device: the
// file's sound once an activation as it leaves, the launch sound at every
// launch, travelling with the projectile until it ends; a pack's bolt is
// heard as it appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "host/clock.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"
#include "render/sprite.h"
#include "tests/actors/spark_picture.h"
#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

class projectile_sound_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        ASSERT_TRUE(test_support::write_spark_picture(data_ / "spark.bmp"));
        for (const char* type : {"MAGIC_BULLET", "MAGIC_BOLT"})
            std::ofstream(data_ / (std::string(type) + ".PRJ"))
                << "PRJ 1\n1 spark.tga " << type << " 10 10 0 none\n100 5 1 10 1 10 20 5 whoosh.wav\n";
        // Long enough to be still playing when the projectile has moved.
        write_wav("sounds/whoosh.wav", ramp(2000));
        write_wav("sounds/throw.wav", ramp(40000));
        start();
        saved_curve_ = g_fall_off_curves[near_curve];
        // Full up to 200 from the listener at the origin, silent past about 480.
        g_fall_off_curves[near_curve] = fall_off_curve::make(100.0f, 100.0f, 200.0f, 0.5f);
    }
    void TearDown() override {
        g_fall_off_curves[near_curve] = saved_curve_;
        missile_pack::delete_all();
        projectile::delete_all();
        delete_all_sprites();
        sound_test::TearDown();
    }
    // The names of the samples started since the serial, with their loop flags.
    static std::vector<std::string> started_since(int32_t serial) {
        std::vector<std::string> names;
        for (const sound_channel& c : sound_channels())
            if (c.in_use.load() != 0 && c.serial.load() > serial && c.sample.get() != nullptr)
                names.push_back(std::string(c.sample.get()->name.data()) + (c.loop.load() != 0 ? " looped" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
    static const sound_channel* channel_of(const positional_sound& s) {
        if (s.handle.empty() || s.is_playing() == 0) return nullptr;
        return &sound_channels()[static_cast<size_t>(s.handle.channel)];
    }
    fall_off_curve saved_curve_{};
};

TEST_F(projectile_sound_test, a_launch_plays_the_flight_sound_once_an_activation_and_carries_the_launch_sound) {
    const sample_ref throw_sound = find_or_load_sample("throw.wav", 0, 0);
    projectile p("MAGIC_BULLET.PRJ", -1, throw_sound);
    ASSERT_TRUE(p.flight_sound);
    p.activate(nullptr);
    p.set_placement({0.0f, 0.0f, 100.0f}, so3{});
    int32_t before = g_channel_serial;
    p.launch({0.0f, 0.0f, 300.0f});
    EXPECT_EQ(started_since(before), (std::vector<std::string>{"throw", "whoosh"}));
    const sound_channel* carried = channel_of(p.carried_sound);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->sample.get(), throw_sound.get());
    const int32_t near = carried->volume;
    EXPECT_GT(near, 0);

    // Carried away from the listener, the launch sound fades with it.
    p.set_placement({0.0f, 0.0f, 400.0f}, so3{});
    projectile::update_all();
    EXPECT_EQ(p.carried_sound.position.point, (vec3{0.0f, 0.0f, 400.0f}));
    carried = channel_of(p.carried_sound);
    ASSERT_NE(carried, nullptr);
    EXPECT_LT(carried->volume, near);
    EXPECT_GT(carried->volume, 0);

    // A second launch in the same activation: the launch sound only.
    host::advance_virtual_clock(400);
    before = g_channel_serial;
    p.launch({0.0f, 0.0f, 300.0f});
    EXPECT_EQ(started_since(before), (std::vector<std::string>{"throw"}));

    // The end silences the launch sound; the next activation is heard anew.
    p.deactivate();
    EXPECT_EQ(p.carried_sound.is_playing(), 0);
    host::advance_virtual_clock(400);
    p.activate(nullptr);
    before = g_channel_serial;
    p.launch({0.0f, 0.0f, 300.0f});
    EXPECT_EQ(started_since(before), (std::vector<std::string>{"throw", "whoosh"}));
}

// Without a launch sound, or with "none" for the file's, nothing is heard and
// nothing fails.
TEST_F(projectile_sound_test, a_projectile_without_sounds_launches_silently) {
    std::ofstream(data_ / "quiet.PRJ") << "PRJ 1\n1 spark.tga MAGIC_BULLET 10 10 0 none\n100 5 1 10 1 10 20 5 none\n";
    projectile p("quiet.PRJ", -1);
    EXPECT_FALSE(p.flight_sound);
    p.activate(nullptr);
    const int32_t before = g_channel_serial;
    p.launch({0.0f, 0.0f, 300.0f});
    projectile::update_all();
    EXPECT_TRUE(started_since(before).empty());
    EXPECT_EQ(p.carried_sound.is_playing(), 0);
}

// A pack's bolts are heard as each appears, not looped; a pack's bullets
// when they are fired.
TEST_F(projectile_sound_test, a_pack_s_bolt_is_heard_when_it_is_released) {
    const struct {
        const char* file;
        float delay;
        bool heard;
    } rows[] = {{"MAGIC_BOLT.PRJ", 0.0f, true}, {"MAGIC_BULLET.PRJ", 0.0f, false}, {"MAGIC_BULLET.PRJ", 0.01f, true}};
    for (const auto& r : rows) {
        stop_all_sounds();
        host::advance_virtual_clock(400);
        missile_pack pack(r.file, 1, 0, 0.0f, r.delay, 1.0f, 1.0f);
        const vec3 origin{0.0f, 0.0f, 50.0f};
        pack.arm(&origin, script_position({0.0f, 0.0f, 500.0f}, -1));
        const int32_t before = g_channel_serial;
        for (int32_t step = 0; step < 12; ++step) pack.update();
        ASSERT_EQ(pack.released[0], 1) << r.file;
        EXPECT_EQ(started_since(before), r.heard ? std::vector<std::string>{"whoosh"} : std::vector<std::string>{})
            << r.file << " " << r.delay;
        projectile::delete_all();
        delete_all_sprites();
    }
}

}  // namespace
