// The rope and the tentacle in play, headless, on the game page with the
// sample set's courtyard: a rope trap catches the hero at the pool's edge,
// swings him out over the basin and he lets go across it; the hero cuts the
// rope an orc hangs on and the orc falls; the pit's tentacle grabs a fighter
// that comes near and flings it. Each is a golden strip of frames six steps
// apart, seen from a fixed point (also written as a GIF to watch), and the
// seeded runs step alike twice over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "behaviour/camera/camera.h"
#include "behaviour/scripts/move_script.h"
#include "base/global.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "tests/game/play_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/play_state.h"
#include "tests/support/strip_movie.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/ter_writer.h"
#include "world/actor_hits.h"
#include "world/room.h"
#include "world/rope.h"

namespace {

namespace level = writers::sample_level;
namespace hz = writers::hazards;

constexpr int32_t panel_width = 160, panel_height = 120;

// FNV-1a over what the hazards add to the fighters' own digest: the
// tentacles' servos and holds, the ropes' lines.
struct fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    }
    void add(const vec3& v) { add(&v, sizeof v); }
};

uint64_t hazards_digest(const game& g) {
    fnv d;
    const uint64_t fighters = test_support::fighters_state_digest(g);
    d.add(&fighters, sizeof fighters);
    for (const auto& t : g.cast.tentacles) {
        if (t == nullptr) continue;
        for (const tentacle_segment* s = t->first_segment; s != nullptr; s = s->next) {
            d.add(&s->bend.servo.position, sizeof(float));
            d.add(&s->lift.servo.position, sizeof(float));
        }
        const int32_t holding = t->held_actor != nullptr ? t->held_actor->number : -1;
        d.add(&holding, sizeof holding);
    }
    for (const auto& r : the_rope_list().slots) {
        if (r == nullptr) continue;
        d.add(r->grab_point);
        d.add(&r->length, sizeof r->length);
        d.add(&r->released, sizeof r->released);
    }
    return d.h;
}

class hazards_play : public play_support::game_page_test {
protected:
    void SetUp() override {
        game_page_test::SetUp();
        g_fight_rules = {};
    }
    void TearDown() override {
        the_rope_list().clear();
        g_fight_rules = {};
        game_page_test::TearDown();
    }
    game& g() { return *game_object; }
    fighter& hero() { return *g().cast.actors[0]; }
    fighter& orc() { return *g().cast.actors[1]; }
    // Play started and past the steps that wait for the world objects.
    // A new game of the scene with the generators at their seeds, so that a
    // scene plays alike whatever played before it.
    void start() {
        reset_safe_random();
        seed_runtime_rand(2718u);
        // The lights' flicker runs on from frame to frame of any drawing.
        flicker_seed = 23;
        restart();
        while (g_frame_counter <= g_warm_up_frames + 1) frame();
    }
    // Out of the way in the hall, and nobody's enemy.
    void put_away(fighter& f) {
        f.teleport(0.0f, f.position_.y, 1100.0f);
        f.set_paralyzed(1);
    }
    // The scene from a fixed point, drawn into the screen and scaled down to
    // a panel; the game's own camera is put back afterwards.
    std::vector<uint8_t> panel() {
        const vec3 position = camera_object.position;
        const so3 rotation = camera_object.rotation;
        room* const in_room = camera_object.current_room;
        camera_object.position = view_at_;
        camera_object.rotation.set(view_angles_[0], view_angles_[1], view_angles_[2]);
        camera_object.current_room = room::resolve_room_of_point(g().environment.get_room("arena", 1), view_at_);
        std::vector<uint8_t> out(static_cast<size_t>(panel_width * panel_height));
        {
            play_support::direct_render screen;
            game_object->render_frame();
        }
        const pixel_buffer& b = *g_screen.pixel_buffer;
        const uint8_t* top = g_screen.pixel_buffer->lock();
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                out[static_cast<size_t>(y * panel_width + x)] =
                    top[static_cast<ptrdiff_t>(b.pitch) * (y * b.height / panel_height) + x * b.width / panel_width];
        g_screen.pixel_buffer->unlock();
        camera_object.position = position;
        camera_object.rotation = rotation;
        camera_object.current_room = in_room;
        return out;
    }
    void view_from(const vec3& at, std::array<int32_t, 3> angles) {
        view_at_ = at;
        view_angles_ = angles;
    }
    // `steps` frames of play with `each` before every frame, a panel every
    // sixth; the strip, and the digest of each step.
    std::vector<uint8_t> play(int32_t steps, const std::function<void(int32_t)>& each, std::vector<uint64_t>& digests) {
        std::vector<std::vector<uint8_t>> panels;
        for (int32_t s = 0; s < steps; ++s) {
            if (each) each(s);
            frame();
            digests.push_back(hazards_digest(g()));
            if (s % 6 == 5) panels.push_back(panel());
        }
        const int32_t n = static_cast<int32_t>(panels.size());
        std::vector<uint8_t> strip(static_cast<size_t>(panel_width * n * panel_height));
        for (int32_t k = 0; k < n; ++k)
            for (int32_t y = 0; y < panel_height; ++y)
                for (int32_t x = 0; x < panel_width; ++x)
                    strip[static_cast<size_t>(y * panel_width * n + k * panel_width + x)] =
                        panels[static_cast<size_t>(k)][static_cast<size_t>(y * panel_width + x)];
        strip_panels_ = n;
        return strip;
    }
    testing::AssertionResult matches(const char* name, const std::vector<uint8_t>& strip, uint64_t hash) {
        const std::array<uint8_t, 768>& palette = palette_manager_object.base.entries;
        test_support::write_strip_gif(name, strip, panel_width, panel_height, strip_panels_, palette, 33);
        return test_support::matches_golden_frame(name, strip, panel_width * strip_panels_, panel_height, palette, hash);
    }
    // A rope trap's rope (anchored at `anchor`, easing to `length`) on f.
    rope* catch_on_rope(fighter& f, const vec3& anchor, float length) {
        auto made = std::make_unique<rope>();
        made->init(anchor.x, anchor.y, anchor.z, length, 1.0f, 1.0f, hz::rope_model);
        rope* r = made.get();
        f.start_rope_swing(r);
        the_rope_list().add(std::move(made));
        return r;
    }
    struct rope_scene {
        rope* line = nullptr;
        int32_t let_go = -1;
        std::vector<uint8_t> strip;
    };
    // The rope trap catches the hero by the foot at the pool's edge; the
    // line reels him in to its length and swings him out over the water, and
    // he lets go (as the escape key does) at the far end of the swing.
    rope_scene swing_across_the_pool(std::vector<uint64_t>& digests) {
        start();
        put_away(orc());
        hero().teleport(-150.0f, hero().position_.y, 150.0f);
        // From the east side of the pool, looking west across it.
        view_from({420.0f, 200.0f, -90.0f}, {62, 0, 8});
        rope_scene out;
        out.strip = play(96, [&](int32_t s) {
            if (s == 6) out.line = catch_on_rope(hero(), {-150.0f, 470.0f, -120.0f}, 230.0f);
            if (out.line == nullptr || out.let_go >= 0) return;
            const fighter& h = hero();
            if (s > 30 && h.position_.z < -240.0f && h.velocity.z < -150.0f) {
                hero().release_rope(h.position_.x, h.position_.y, h.position_.z, 0.0f, 0.0f, 0.0f);
                out.let_go = s;
            }
        }, digests);
        return out;
    }
    struct tentacle_scene {
        int32_t grabbed = -1, flung = -1;
        float hit_points_lost = 0.0f;
        float thrown = 0.0f;
        std::vector<uint8_t> strip;
    };
    tentacle_scene tentacle_grabs_and_flings(std::vector<uint64_t>& digests) {
        start();
        put_away(orc());
        tentacle* pit = g().add_tentacle(hz::tentacle_name, level::tentacle_x, level::pit_bottom, level::tentacle_z);
        hero().teleport(level::tentacle_x, hero().position_.y, level::pit_high + 10.0f);
        hero().travel_heading = 128.0f;
        // From the courtyard, looking south-west down into the pit.
        view_from({-90.0f, 170.0f, -170.0f}, {38, 0, 11});
        tentacle_scene out;
        const float hit_points = hero().attributes->hit_points;
        vec3 let_go_at{};
        out.strip = play(102, [&](int32_t s) {
            if (out.grabbed < 0 && pit->held_actor == &hero()) out.grabbed = s;
            if (out.grabbed >= 0 && out.flung < 0 && pit->held_actor == nullptr) {
                out.flung = s;
                out.hit_points_lost = hit_points - hero().attributes->hit_points;
                let_go_at = hero().position_;
            }
        }, digests);
        if (out.flung >= 0) out.thrown = vec3::length_xz(hero().position_ - let_go_at);
        return out;
    }
    // A new game of the scene, as the fixture makes it, and play begun anew.
    void restart() {
        if ((page_.flags & page::opened) != 0) {
            delete_page_windows(&page_);
            page_.close();
            page_.flags &= ~page::opened;
        }
        delete game_object;
        game_object = new game;
        game_object->load_level("scenes\\level1.scn", 0, nullptr);
        g_frame_counter = g_render_counter = g_frames_sent = 0;
        current_page = &page_;
    }
    int32_t strip_panels_ = 0;
    vec3 view_at_{};
    std::array<int32_t, 3> view_angles_{};
};

// The rope trap catches the hero by the foot at the pool's edge; the line
// reels him in to its length and swings him out over the water, and he lets
// go at the far end of the swing and comes down beyond the pool.
TEST_F(hazards_play, a_rope_trap_swings_the_hero_out_over_the_pool_and_he_lets_go_across_it) {
    std::vector<uint64_t> digests;
    const rope_scene result = swing_across_the_pool(digests);
    ASSERT_NE(result.line, nullptr);
    ASSERT_GE(result.let_go, 0) << "the swing carried him out over the water";
    EXPECT_EQ(result.line->released, 1);
    EXPECT_EQ(result.line->length, 230.0f);
    EXPECT_EQ(hero().airborne, 0) << "down again";
    EXPECT_LT(hero().position_.z, level::pool_low) << "beyond the pool";
    EXPECT_TRUE(matches("golden_rope_swing_across_the_pool", result.strip, 0x6908877b5dcd2683ull));
}

// An orc caught on a rope trap hangs by the foot; under the rule that lets
// the first actor in the air cut any rope, the hero jumps at the line with
// a high swing, cuts it, and the orc drops to the flagstones.
TEST_F(hazards_play, the_hero_cuts_the_rope_an_orc_hangs_on_and_the_orc_falls) {
    start();
    g_fight_rules.rope_cutting = 1;
    hero().teleport(100.0f, hero().position_.y, -100.0f);
    orc().teleport(100.0f, orc().position_.y, 0.0f);
    // From the east, the hero on the left and the orc's rope before him.
    view_from({400.0f, 180.0f, -60.0f}, {69, 0, 7});
    rope* line = nullptr;
    int32_t cut = -1;
    float lowest = 1.0e9f;
    constexpr uint8_t space = 57, pad_6 = 77;
    std::vector<uint64_t> digests;
    const std::vector<uint8_t> strip = play(72, [&](int32_t s) {
        if (line == nullptr && s >= 6 && orc().airborne == 0)
            line = catch_on_rope(orc(), orc().position_ + vec3{0.0f, 260.0f, 0.0f}, 110.0f);
        // A jump (the key let go launches it) and a high swing at its top.
        if (s == 10) devices_->input().push_key(space, true);
        if (s == 14) devices_->input().push_key(space, false);
        if (s == 16) devices_->input().push_key(pad_6, true);
        if (s == 19) devices_->input().push_key(pad_6, false);
        if (line != nullptr && line->released != 0 && cut < 0) cut = s;
        if (cut >= 0) lowest = std::min(lowest, orc().position_.y);
    }, digests);
    ASSERT_NE(line, nullptr);
    ASSERT_GE(cut, 0) << "the hero's blade cut the line";
    EXPECT_EQ(orc().rope, nullptr);
    EXPECT_LT(lowest, 20.0f) << "the orc came down to the floor";
    EXPECT_TRUE(matches("golden_orc_cut_from_the_rope", strip, 0x4cb9580e23ce377aull));
}

// The orc out of the way, the hero at the rim of the pit: the tentacle
// reaches out, grabs him, carries him round over the pit while its grip
// burns him, and flings him off over the flagstones.
TEST_F(hazards_play, the_pit_tentacle_grabs_the_hero_at_its_rim_and_flings_him_off) {
    std::vector<uint64_t> digests;
    tentacle_scene result = tentacle_grabs_and_flings(digests);
    ASSERT_GE(result.grabbed, 0) << "it grabbed him";
    EXPECT_LT(result.grabbed, 12);
    ASSERT_GT(result.flung, result.grabbed) << "it let him go";
    // Burnt at every collision step in the clutch: the grab comes after the
    // burn of its own step.
    EXPECT_FLOAT_EQ(result.hit_points_lost, 10.5f * static_cast<float>(result.flung - result.grabbed - 1));
    EXPECT_GT(result.thrown, 100.0f) << "flung clear of the pit";
    EXPECT_EQ(hero().holder, nullptr);
    EXPECT_EQ(hero().airborne, 0) << "down again";
    EXPECT_TRUE(matches("golden_tentacle_grabs_and_flings", result.strip, 0x7aacd04822a08eb0ull));
}

// The same seed plays the hazards alike: a second run of the rope swing
// and of the tentacle's grab steps through the same states.
TEST_F(hazards_play, seeded_runs_of_the_rope_and_the_tentacle_step_alike_twice) {
    std::vector<uint64_t> rope_first, rope_second, tentacle_first, tentacle_second;
    swing_across_the_pool(rope_first);
    swing_across_the_pool(rope_second);
    tentacle_grabs_and_flings(tentacle_first);
    tentacle_grabs_and_flings(tentacle_second);
    ASSERT_FALSE(rope_first.empty());
    EXPECT_EQ(rope_first, rope_second);
    EXPECT_EQ(tentacle_first, tentacle_second);
    EXPECT_NE(rope_first.front(), rope_first.back()) << "the hero moved";
}

}  // namespace
