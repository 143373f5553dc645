// Overlays and the actor meters: the overlay list, the bar painted into a
// meter texture, the bars the meters share, when a fighter's health bar
// shows, and how the bars go to the 3D library.
#include "render/actor_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/render3d.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tests/support/recording_3d.h"
#include "tests/support/render_fixture.h"

namespace {

using host::recording_render;

// A fighter as a meter sees it; every answer set by the test.
class fake_target : public meter_target {
public:
    ::actor* get_actor() const override { return nullptr; }
    int32_t in_cast() const override { return cast; }
    int32_t is_alive() const override { return alive; }
    int32_t is_hero() const override { return hero; }
    int32_t every_meter_shown() const override { return all_shown; }
    int32_t follows_objective() const override { return objective; }
    void health(float& current, float& maximum) const override {
        current = hit_points;
        maximum = max_hit_points;
    }
    float height() const override { return 100.0f; }
    vec3 position() const override { return at; }
    int32_t treading() const override { return tread; }
    float tread_fraction() const override { return tread_left; }

    // The defaults describe a living hero of the cast at half health, so draw() paints a bar
    // unless a test changes an answer. With 14 pixels for full health, 50 of 100 fills 7.
    int32_t cast = 1;
    int32_t alive = 1;
    int32_t hero = 1;
    int32_t all_shown = 0;
    int32_t objective = 0;
    float hit_points = 50.0f;
    float max_hit_points = 100.0f;
    vec3 at{0.0f, 0.0f, -300.0f};
    int32_t tread = 0;
    float tread_left = 1.0f;
};

// Standard colours of their own, and no camera unless a test gives one.
class meter_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The standard colours and the camera are globals shared with other tests, so the old
        // values are kept for TearDown. The four test values differ from each other, so a texel
        // tells which colour painted it.
        saved_ = {colour_black, colour_green, colour_red, colour_blue};
        colour_black = 1;
        colour_green = 2;
        colour_red = 3;
        colour_blue = 4;
        saved_camera_ = render_camera;
        render_camera = nullptr;
    }
    void TearDown() override {
        colour_black = saved_[0];
        colour_green = saved_[1];
        colour_red = saved_[2];
        colour_blue = saved_[3];
        render_camera = saved_camera_;
    }

    // The meter takes ownership of the fighter, and `target` keeps a plain pointer so that a test
    // can change the answers later. That pointer is good only while the returned meter lives.
    static actor_meter make_meter(fake_target*& target) {
        auto t = std::make_unique<fake_target>();
        target = t.get();
        return actor_meter(std::move(t), 0);
    }
    // Needs a living meter: with none left, meter_sprite() gives null and this would read through
    // it.
    static const uint8_t* texels_of(int32_t sprite) { return meter_sprite(sprite)->map->current_pixels; }
    // The fill pixels of row 1 of a bar, counted from column 1.
    static int32_t filled(int32_t sprite, int32_t fill) {
        // Row 0 and column 0 are the border, so the count starts at the second texel of the second
        // row. It stops at the first texel of another colour or after bar_length texels, so a full
        // bar never runs into the right border.
        const uint8_t* row = texels_of(sprite) + actor_meter::texture_width;
        int32_t n = 0;
        while (n < actor_meter::bar_length && row[1 + n] == fill) ++n;
        return n;
    }

    std::array<int32_t, 4> saved_{};
    camera_view* saved_camera_ = nullptr;
};

// The fraction of health handed to set_meter_bar() and the number of columns that must take the
// fill colour. Fractions are cut, not rounded: 0.99 * 14 is 13.86 and fills 13.
struct bar_case {
    float fraction;
    int32_t filled;
};

class meter_bar : public meter_test, public ::testing::WithParamInterface<bar_case> {};

TEST_P(meter_bar, fills_its_share_of_the_fourteen_pixels_of_each_row) {
    const bar_case& c = GetParam();
    tmap* map = create_empty_tmap(16, 8, 1);
    // 200 is neither the fill 7 nor the fixture's red 3, so a texel still holding it was not
    // touched. This is how the test sees that the border stays as it was.
    std::fill_n(map->current_pixels, 16 * 8, uint8_t{200});
    set_meter_bar(*map, c.fraction, 7);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t got = map->current_pixels[y * 16 + x];
            int32_t want = 200;
            // The bar covers columns 1 to 14 of rows 1 to 6. For a fraction of 0.5, columns 1 to 7
            // hold the fill and columns 8 to 14 hold red.
            if (y >= 1 && y <= 6 && x >= 1 && x <= 14) want = x <= c.filled ? 7 : colour_red;
            ASSERT_EQ(got, want) << "fraction " << c.fraction << " at " << x << "," << y;
        }
    delete_tmap(map);
}

INSTANTIATE_TEST_SUITE_P(cases, meter_bar,
                         ::testing::Values(bar_case{0.5f, 7}, bar_case{1.0f, 14}, bar_case{0.99f, 13},
                                           bar_case{0.0f, 0}, bar_case{-0.25f, 0},
                                           // More than full health stays a full bar.
                                           bar_case{1.75f, 14}, bar_case{std::numeric_limits<float>::quiet_NaN(), 0}));

// Notes the order in which the visible overlays are drawn.
class noting_overlay : public overlay {
public:
    // Without a rectangle the overlay starts hidden, with one it starts visible, even when the
    // rectangle is empty. The test uses both forms to choose what is drawn.
    noting_overlay(std::vector<int32_t>& log, int32_t tag) : log_(log), tag_(tag) {}
    noting_overlay(std::vector<int32_t>& log, int32_t tag, const rect& r) : overlay(r), log_(log), tag_(tag) {}
    void draw() override { log_.push_back(tag_); }

private:
    // Held by reference, so the log must outlive the overlays; the test declares it before them.
    std::vector<int32_t>& log_;
    int32_t tag_;
};

TEST(overlay_list, overlays_draw_in_list_order_while_visible_and_leave_the_list_with_themselves) {
    // The list is global and may already hold overlays, so the counts below are relative to this
    // one.
    const int32_t before = overlay_count();
    std::vector<int32_t> log;
    auto first = std::make_unique<noting_overlay>(log, 1, rect{1, 2, 3, 4});
    noting_overlay hidden(log, 2);
    noting_overlay third(log, 3, rect{});
    EXPECT_EQ(first->visible, 1);
    EXPECT_EQ(first->area.y0, 2);
    EXPECT_EQ(hidden.visible, 0);
    EXPECT_EQ(overlay_count(), before + 3);
    draw_overlays();
    EXPECT_EQ(log, (std::vector<int32_t>{1, 3}));

    // The gap closes behind an overlay that goes.
    first.reset();
    // An overlay keeps the place it took when it was constructed. The second one, shown only now,
    // therefore still draws before the third.
    hidden.show();
    log.clear();
    draw_overlays();
    EXPECT_EQ(log, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(overlay_count(), before + 2);

    // A full list leaves the newcomer out; it is never drawn.
    std::vector<std::unique_ptr<noting_overlay>> filler;
    while (overlay_count() < overlay::list_capacity) filler.push_back(std::make_unique<noting_overlay>(log, 0));
    // This one has a rectangle and would be visible, so its tag can be missing from the log only
    // because the full list refused it. The fillers have none and stay hidden.
    noting_overlay extra(log, 99, rect{});
    EXPECT_EQ(overlay_count(), overlay::list_capacity);
    log.clear();
    draw_overlays();
    EXPECT_EQ(std::count(log.begin(), log.end(), 99), 0);
}

TEST_F(meter_test, the_meters_share_six_bars_made_with_the_first_and_freed_with_the_last) {
    // The count is shared by all meters, so this holds only if earlier tests have destroyed
    // theirs.
    EXPECT_EQ(meter_count(), 0);
    const int32_t sprites_before = sprite_list.count();
    fake_target* t = nullptr;
    {
        actor_meter first = make_meter(t);
        EXPECT_EQ(first.area.x0, 5);
        EXPECT_EQ(first.area.y0, 5);
        // The second argument picks the place on the screen: 0 puts the corner at 5,5 and 3 puts
        // it at 263,155.
        actor_meter second(std::make_unique<fake_target>(), 3);
        EXPECT_EQ(second.area.x0, 263);
        EXPECT_EQ(second.area.y0, 155);
        EXPECT_EQ(second.visible, 1);
        EXPECT_EQ(meter_count(), 2);
        // Two meters add one set of bars to the sprite list, not two.
        EXPECT_EQ(sprite_list.count(), sprites_before + actor_meter::sprite_count);
        for (int32_t i = 0; i < actor_meter::sprite_count; ++i) {
            ASSERT_NE(meter_sprite(i), nullptr);
            EXPECT_EQ(meter_sprite(i)->map->texture->width, 16);
            EXPECT_EQ(meter_sprite(i)->width, 36.0f);
            EXPECT_EQ(meter_sprite(i)->height, 3.0f);
        }
        // The level's sprites go when a level ends; the meters' stay theirs.
        delete_all_sprites();
        // Reading the width through the sprite shows that the bar and its texture both outlived
        // the clearing of the level's sprites.
        EXPECT_EQ(meter_sprite(0)->map->texture->width, 16);
    }
    // Both meters ended with the inner block. The last to go frees the bars, which brings the
    // sprite list back to its earlier size.
    EXPECT_EQ(meter_count(), 0);
    EXPECT_EQ(meter_sprite(0), nullptr);
    EXPECT_EQ(sprite_list.count(), sprites_before);
}

TEST_F(meter_test, the_seventh_bar_of_a_frame_reuses_the_first) {
    std::vector<std::unique_ptr<actor_meter>> meters;
    for (int32_t i = 0; i < 7; ++i) {
        auto t = std::make_unique<fake_target>();
        // Health runs from 10 to 70 of 100, so each fighter's bar has its own length and shows
        // whose it is.
        t->hit_points = static_cast<float>(i + 1) * 10.0f;
        meters.push_back(std::make_unique<actor_meter>(std::move(t), i % 4));
    }
    for (auto& m : meters) m->draw();
    // Seven draws take bars 0 to 5 and then 0 again, which leaves 1 as the next. The seventh
    // fighter's 0.7 * 14 is 9.8, cut to 9, and it overwrites the first fighter's bar.
    EXPECT_EQ(next_meter_sprite(), 1);
    // Sprite 0 shows the seventh fighter's 70%: 9 pixels; sprite 1 the second's 20%.
    EXPECT_EQ(filled(0, colour_green), 9);
    EXPECT_EQ(filled(1, colour_green), 2);
}

struct shown_case {
    const char* name;
    // The answers in the order the table below gives them. The refused cases after "other" keep
    // all_shown at 1, which shows that it does not override death, being outside the cast or an
    // objective.
    int32_t cast, alive, hero, all_shown, objective;
    bool shown;
};

class health_bar_shown : public meter_test, public ::testing::WithParamInterface<shown_case> {};

TEST_P(health_bar_shown, only_for_a_living_cast_member_the_game_shows_and_no_objective_drives) {
    const shown_case& c = GetParam();
    fake_target* t = nullptr;
    actor_meter meter = make_meter(t);
    t->cast = c.cast;
    t->alive = c.alive;
    t->hero = c.hero;
    t->all_shown = c.all_shown;
    t->objective = c.objective;
    // Painting a bar moves the turn on to the next sprite, so a changed turn is the sign that one
    // was drawn. No picture or camera is needed for this.
    const int32_t next = next_meter_sprite();
    meter.draw();
    EXPECT_EQ(next_meter_sprite() != next, c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(cases, health_bar_shown,
                         ::testing::Values(shown_case{"hero", 1, 1, 1, 0, 0, true},
                                           shown_case{"other", 1, 1, 0, 0, 0, false},
                                           shown_case{"other_all_shown", 1, 1, 0, 1, 0, true},
                                           shown_case{"dead", 1, 0, 1, 1, 0, false},
                                           shown_case{"not_cast", 0, 1, 1, 1, 0, false},
                                           shown_case{"ai_objective", 1, 1, 1, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(meter_test, new_standard_colours_repaint_every_bar_and_the_tread_bar_is_blue) {
    fake_target* t = nullptr;
    actor_meter meter = make_meter(t);
    // The first draw paints bar 0 with the fixture's colours; its corner texel is border and so
    // holds black.
    meter.draw();
    EXPECT_EQ(texels_of(0)[0], colour_black);
    EXPECT_EQ(filled(0, colour_green), 7);
    colour_black = 9;
    // Treading water: the blue bar of what is left.
    t->tread = 1;
    t->tread_left = 0.25f;
    meter.draw_tread();
    // Bars 2 to 5 were never drawn here, yet their borders must follow the new black too. A shared
    // bar left in the old colours would show them when its turn came.
    for (int32_t i = 0; i < actor_meter::sprite_count; ++i) EXPECT_EQ(texels_of(i)[0], 9) << "bar " << i;
    // The tread bar took the next turn, bar 1. A quarter of 14 is 3.5, cut to 3 blue pixels.
    EXPECT_EQ(filled(1, colour_blue), 3);
    // Out of the water there is no tread bar.
    t->tread = 0;
    const int32_t next = next_meter_sprite();
    meter.draw_tread();
    EXPECT_EQ(next_meter_sprite(), next);
}

TEST_F(meter_test, bars_float_over_the_fighter_and_the_heros_shows_through_what_stands_before_it) {
    test_support::render_frame frame(320, 240);
    camera_view camera;
    // The camera is local to the test, and TearDown puts the old pointer back.
    render_camera = &camera;
    fake_target* t = nullptr;
    actor_meter meter = make_meter(t);
    // An opponent whose bar the game does show: if nothing appears, the depth test hid it, not the
    // rule for who gets a bar.
    t->hero = 0;
    t->all_shown = 1;
    // A wall just in front of the bar: nearer than it everywhere.
    std::fill_n(frame_buffer_object.depth, 320 * 240, 0xFFFFFFFFu);
    frame.fill(0);
    meter.draw();
    // The rectangle from 0,0 to -1,-1 is empty, so a changed pixel anywhere in the frame counts.
    EXPECT_EQ(frame.changed_outside(0, 0, -1, -1, 0), 0) << "an opponent's bar is hidden";
    // The sprite is placed even though the wall hides its pixels. The tread bar below must sit 5
    // higher, at 65, so that the two do not coincide.
    EXPECT_NEAR(meter_sprite(0)->position.y, 60.0f, 1e-4f);
    t->hero = 1;
    meter.draw();
    EXPECT_GT(frame.changed_outside(0, 0, -1, -1, 0), 0) << "the hero's bar is not";
    // The hero's bar was the second drawn, hence sprite 1. The flag must be cleared after drawing
    // because the bars are shared: the next fighter to get this one would otherwise show through
    // walls.
    EXPECT_EQ(meter_sprite(1)->flags.test_bit(sprite::flag_no_depth_test), 0) << "only while it is drawn";
    t->tread = 1;
    meter.draw_tread();
    EXPECT_NEAR(meter_sprite(2)->position.y, 65.0f, 1e-4f);
}

class meter_3d_test : public meter_test {
protected:
    // The blend modes asked for since the last call, and whether a bar was drawn.
    static std::vector<int64_t> blends(bool& drew) {
        std::vector<int64_t> modes;
        drew = false;
        for (const auto& c : recording_render().calls) {
            if (c.position == host::op_blend_mode) modes.push_back(c.args.at(0));
            if (c.position == host::op_draw_vertices) drew = true;
        }
        // Emptying the record makes the next call report only what was drawn after this one.
        recording_render().calls.clear();
        return modes;
    }

    test_support::recording_3d recorder_;
};

TEST_F(meter_3d_test, under_3d_hardware_the_heros_bar_is_drawn_unblended_and_the_others_blended) {
    ASSERT_TRUE(test_support::recording_3d::open());
    test_support::render_frame frame(320, 240);
    camera_view camera;
    render_camera = &camera;
    fake_target* t = nullptr;
    actor_meter meter = make_meter(t);
    // Keeps the bar shown when the fighter stops being the hero further down, so both cases really
    // draw.
    t->all_shown = 1;
    // Opening the library and making the meter may have left calls in the record, and these must
    // not count as the bar's.
    recording_render().calls.clear();
    bool drew = false;
    meter.draw();
    // Blending goes off for the hero's bar and comes back on after it. An opponent's bar asks for
    // 1 both times.
    EXPECT_EQ(blends(drew), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(drew);
    t->hero = 0;
    meter.draw();
    EXPECT_EQ(blends(drew), (std::vector<int64_t>{1, 1}));
    EXPECT_TRUE(drew);
    t->tread = 1;
    meter.draw_tread();
    // The tread bar asks for no blend mode at all, so `drew` is what proves it was drawn.
    EXPECT_EQ(blends(drew), (std::vector<int64_t>{}));
    EXPECT_TRUE(drew);
    // Every bar's texels go up with it: they change from frame to frame.
    meter.draw();
    // The last blends() call emptied the record, so an upload found here belongs to this draw.
    // Creating a texture counts as well as refilling one.
    bool uploaded = false;
    for (const auto& c : recording_render().calls)
        uploaded = uploaded || c.position == host::op_upload_texture || c.position == host::op_create_texture;
    EXPECT_TRUE(uploaded);
}

}  // namespace
