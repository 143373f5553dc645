// The frame render of play over the sample set's courtyard fight, headless:
// what each switch draws or leaves out, the clears, the shadow each actor
// casts, the frame-rate box's clock, the shade-table view, the doubling of
// 320x200 play and the monitor's figures.
#include "game/game_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/mono_screen.h"
#include "behaviour/brains/ai_brain.h"
#include "events/event_thread.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/ingame_keys.h"
#include "host/mono.h"
#include "platform/keyboard.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/shadow.h"
#include "render/system_text.h"
#include "render/texture.h"
#include "tests/game/play_fixture.h"
#include "tests/support/net_peers.h"
#include "ui/text_box.h"
#include "world/level_env.h"
#include "world/rigid_body.h"
#include "world/room.h"

namespace {

using namespace play_support;

// The page opened and played past the warm-up, the screen's pixels read
// back.
class game_render_test : public game_page_test {
protected:
    void SetUp() override {
        game_page_test::SetUp();
        // The level's opening flies the camera in from afar; these frames
        // look at the fight with the fighting camera that play starts with.
        kill_all_event_threads();
        // Past the steps whose late sections wake the sprites (the bars).
        frames_until([] { return g_frame_counter > 12; });
        g_render_counter = g_warm_up_frames + 1;
    }
    void TearDown() override {
        g_scene_hidden = 0;
        g_show_blades = 0;
        show_brains = 0;
        g_debug_info = 0;
        g_mono_off = 1;
        g_keyboard.changes.fill(0);
        game_page_test::TearDown();
    }
    // One render straight into the screen; the frame it left.
    std::vector<uint8_t> render() {
        {
            direct_render screen;
            game_object->render_frame();
        }
        return pixels();
    }
    static std::vector<uint8_t> pixels() {
        const auto* b = g_screen.pixel_buffer.get();
        const uint8_t* top = g_screen.pixel_buffer->lock();
        std::vector<uint8_t> out(static_cast<size_t>(b->width) * static_cast<size_t>(b->height));
        for (int32_t y = 0; y < b->height; ++y)
            std::memcpy(out.data() + static_cast<ptrdiff_t>(b->width) * y, top + static_cast<ptrdiff_t>(b->pitch) * y,
                        static_cast<size_t>(b->width));
        g_screen.pixel_buffer->unlock();
        return out;
    }
    static int32_t width() { return g_screen.pixel_buffer->width; }
    static int32_t height() { return g_screen.pixel_buffer->height; }
    static int32_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int32_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n;
    }
    static void fill_screen(uint8_t colour) { direct_render().fill(colour); }
};

TEST_F(game_render_test, a_hidden_scene_draws_nothing_yet_counts_and_keeps_the_diagnostics) {
    fill_screen(77);
    g_scene_hidden = 1;
    g_play_requests = 5;
    const int32_t renders = g_render_counter;
    const std::vector<uint8_t> hidden = render();
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), 77), static_cast<ptrdiff_t>(hidden.size()));
    EXPECT_EQ(g_render_counter, renders + 1);
    EXPECT_EQ(g_play_requests, 0) << "the diagnostics ran and took the frame's counters";
    g_scene_hidden = 0;
    const std::vector<uint8_t> shown = render();
    EXPECT_LT(std::count(shown.begin(), shown.end(), 77), static_cast<ptrdiff_t>(shown.size() / 2));
}

// The last row and column of the view are cleared, nothing else.
TEST_F(game_render_test, the_last_row_and_column_of_the_view_are_cleared) {
    fill_screen(77);
    const std::vector<uint8_t> f = render();
    ASSERT_EQ(view_bottom, height() - 1);
    ASSERT_EQ(view_right, width() - 1);
    int32_t row_clear = 0, column_clear = 0, row_above_clear = 0;
    for (int32_t x = 0; x < width(); ++x) {
        row_clear += f[static_cast<size_t>(view_bottom * width() + x)] == 0 ? 1 : 0;
        row_above_clear += f[static_cast<size_t>((view_bottom - 1) * width() + x)] == 0 ? 1 : 0;
    }
    for (int32_t y = 0; y < height(); ++y) column_clear += f[static_cast<size_t>(y * width() + view_right)] == 0 ? 1 : 0;
    EXPECT_EQ(row_clear, width());
    EXPECT_EQ(column_clear, height());
    EXPECT_LT(row_above_clear, width() / 2);
}

// F3 switches the fighters' meters over the view on and off.
TEST_F(game_render_test, f3_switches_the_fighters_meters) {
    game_config_object.overlays_key = 0;
    game_config_object.overlays_brain = 0;
    const std::vector<uint8_t> plain = render();
    EXPECT_EQ(differing(plain, render()), 0) << "the same world renders the same";
    for (const int32_t on : {1, 0}) {
        g_keyboard.changes[0x3D] = 1;
        handle_game_keys(game_object);
        g_keyboard.changes.fill(0);
        ASSERT_EQ(game_config_object.overlays_key, on);
        const int32_t changed = differing(plain, render());
        if (on != 0)
            EXPECT_GT(changed, 0) << "the meters drawn";
        else
            EXPECT_EQ(changed, 0) << "and gone again";
    }
    game_config_object.overlays_brain = 1;
    EXPECT_GT(differing(plain, render()), 0) << "the player brain's switch shows them too";
}

// The compass is drawn and its card takes one spring step per render while
// either switch is on.
TEST_F(game_render_test, the_compass_is_drawn_and_steps_once_per_render_while_switched_on) {
    ASSERT_NE(game_object->level_compass, nullptr);
    compass& c = *game_object->level_compass;
    game_config_object.compass_key = 0;
    game_config_object.compass_brain = 0;
    c.needle_angle = 0.5f;
    c.needle_speed = 0.0f;
    const std::vector<uint8_t> plain = render();
    EXPECT_EQ(c.needle_angle, 0.5f) << "off: no step";
    for (int32_t* on : {&game_config_object.compass_key, &game_config_object.compass_brain}) {
        *on = 1;
        compass expected(nullptr);
        expected.needle_angle = c.needle_angle;
        expected.needle_speed = c.needle_speed;
        expected.needle_accel = c.needle_accel;
        expected.rest_angle = c.rest_angle;
        expected.update();
        EXPECT_GT(differing(plain, render()), 0) << "drawn";
        EXPECT_EQ(c.needle_angle, expected.needle_angle) << "one step";
        EXPECT_EQ(c.needle_speed, expected.needle_speed);
        *on = 0;
    }
}

// The shadow each thing casts: a thing of no actor the blob (or the actor
// shadow with the detailed switch), an actor asking for the blob the blob,
// the hero and the others by their own switches.
TEST_F(game_render_test, each_actor_casts_the_shadow_its_switches_choose) {
    const std::array<blob_shadow*, 3>& kinds = shadow_kinds();
    fighter* hero = game_object->cast.actors[0].get();
    fighter* orc = game_object->cast.actors[1].get();
    ASSERT_EQ(game_object->cast.hero(), hero);
    ASSERT_NE(orc, nullptr);
    struct shadow_case {
        int32_t detailed, hero_kind, others_kind, orc_blob_only;
        int32_t of_nothing, of_hero, of_orc;
    };
    const shadow_case cases[] = {
        {0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0}, {0, 2, 0, 0, 0, 2, 0},
        {0, 1, 2, 0, 0, 1, 2}, {0, 2, 2, 1, 0, 2, 0}, {1, 2, 1, 1, 1, 2, 0},
    };
    for (const shadow_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.detailed << c.hero_kind << c.others_kind << c.orc_blob_only);
        game_config_object.detailed_object_shadows = c.detailed;
        game_config_object.hero_shadow = c.hero_kind;
        game_config_object.others_shadow = c.others_kind;
        orc->blob_shadow_only = c.orc_blob_only;
        EXPECT_EQ(game_object->actor_colour_table(nullptr), kinds[static_cast<size_t>(c.of_nothing)]);
        EXPECT_EQ(game_object->actor_colour_table(hero), kinds[static_cast<size_t>(c.of_hero)]);
        EXPECT_EQ(game_object->actor_colour_table(orc), kinds[static_cast<size_t>(c.of_orc)]);
    }
    orc->blob_shadow_only = 0;
}

// The shadow of a fighter in the air lies on the floor straight below it
// in its room, tipped with that floor, not where it last stood; the
// room-light shadow falls from the light volumes of its room and of the
// rooms across its scissors, each centre a light of full strength.
TEST_F(game_render_test, a_shadow_lies_on_the_floor_below_and_falls_from_the_rooms_light_volumes) {
    fighter& hero = *game_object->cast.actors[0];
    room* r = hero.room();
    ASSERT_NE(r, nullptr);
    const vec3 stood = hero.position_;
    polygon* floor = nullptr;
    const float floor_y =
        game_object->environment.floor_height_and_polygon(stood.x, stood.y + 1.0f, stood.z, 0, floor, r);
    ASSERT_NE(floor_y, no_floor);
    ASSERT_NE(floor, nullptr);
    hero.position_.y = floor_y + 150.0f;
    const frame_shadow_caster leaping(hero, game_object->environment);
    EXPECT_EQ(leaping.ground_height(), floor_y) << "on the floor below, 150 under the fighter";
    EXPECT_EQ(leaping.floor_normal(), &floor->normals->world_normal);

    std::array<room*, 17> rooms{};
    const int32_t count = r->get_room_and_neighbours(rooms.data());
    ASSERT_EQ(leaping.light_room_count(), count);
    int32_t lights_seen = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<shadow_light> lights;
        leaping.room_lights(i, lights);
        const light_sphere_list* spheres = rooms[static_cast<size_t>(i)]->light_spheres.get();
        ASSERT_EQ(static_cast<int32_t>(lights.size()), spheres != nullptr ? spheres->count() : 0) << i;
        for (size_t k = 0; k < lights.size(); ++k) {
            EXPECT_EQ(lights[k].on, 1);
            EXPECT_EQ(lights[k].intensity, 1.0f);
            EXPECT_EQ(lights[k].position.x, spheres->sphere(static_cast<int32_t>(k)).centre.x);
            EXPECT_EQ(lights[k].position.y, spheres->sphere(static_cast<int32_t>(k)).centre.y);
            EXPECT_EQ(lights[k].position.z, spheres->sphere(static_cast<int32_t>(k)).centre.z);
        }
        lights_seen += static_cast<int32_t>(lights.size());
    }
    EXPECT_GT(lights_seen, 0) << "the courtyard's rooms hold light volumes";
    std::vector<shadow_light> none;
    leaping.room_lights(count, none);
    EXPECT_TRUE(none.empty());
    hero.position_ = stood;
}

// The frame-rate box takes the rates only once more than three seconds
// passed since it last did, and only while it is shown.
TEST_F(game_render_test, the_frame_rate_box_changes_after_more_than_three_seconds_while_shown) {
    ASSERT_NE(g_rate_box, nullptr);
    show_window(g_rate_box, true);
    render();
    host::advance_virtual_clock(5000);
    render();  // the rates are taken anew from here
    g_rate_box->set_title("unchanged");
    host::advance_virtual_clock(3000);
    render();
    EXPECT_EQ(g_rate_box->title, "unchanged") << "three seconds are not more than three";
    host::advance_virtual_clock(1);
    render();
    EXPECT_EQ(g_rate_box->title, "RFPS: 0.7, PFPS: 0.0, GFPS: 18.0, Ping: 0.0") << "2 renders in 3001 ms";
    show_window(g_rate_box, false);
    g_rate_box->set_title("hidden");
    host::advance_virtual_clock(3001);
    render();
    EXPECT_EQ(g_rate_box->title, "hidden");
}

// The AI of cast slot 1 shows its target line in the debug red and its
// state label on text row 23, never in a network game.
TEST_F(game_render_test, show_brains_draws_the_line_and_label_of_slot_1_outside_network_play) {
    ASSERT_NE(dynamic_cast<ai_brain*>(game_object->cast.actors[1]->brain), nullptr);
    // The start-up's system font, which the label is written in.
    text_stream_object.load_font("misc\\system.fnt");
    const std::vector<uint8_t> plain = render();
    show_brains = 1;
    const std::vector<uint8_t> shown = render();
    int32_t red = 0, label = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == plain[i]) continue;
        const int32_t y = static_cast<int32_t>(i) / width();
        if (y >= 23 * 8 && y < 24 * 8 && static_cast<int32_t>(i) % width() < 8 * 16)
            ++label;
        else if (shown[i] == colour_red)
            ++red;
    }
    EXPECT_GT(red, 0) << "the target line";
    EXPECT_GT(label, 0) << "the state label";

    host::memory_net_hub hub;
    auto peers = test_support::make_net_session(hub, 1);
    g_net_transport = peers[0]->transport.get();
    ASSERT_EQ(network_running(), 1);
    EXPECT_EQ(differing(plain, render()), 0) << "nothing in a network game";
    g_net_transport = nullptr;
}

// The blade samples are points in the debug colour plus the owner's number.
TEST_F(game_render_test, the_blade_samples_are_points_in_the_owners_debug_colour) {
    const std::vector<uint8_t> plain = render();
    g_show_blades = 1;
    const std::vector<uint8_t> shown = render();
    int32_t changed = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == plain[i]) continue;
        ++changed;
        EXPECT_TRUE(shown[i] == 238 || shown[i] == 239) << "colour " << int(shown[i]);
    }
    EXPECT_GT(changed, 0);
}

// The shade-table view over the frame's top left: the table a pixel an
// entry, a magnified excerpt, the colours nearest the selected entry with
// the pick marked, and a texture map through the preview shade. Its first
// frame picks the entry's own colour, so the table stays as it was; a pick
// moved along is written into the table.
TEST_F(game_render_test, the_shade_table_view_shows_the_table_and_keeps_its_pick) {
    auto& shades = palette_manager_object.shade_table;
    const auto saved = shades;
    int32_t shown_map = -1;
    for (int32_t i = 0; i < tmap_list.count() && shown_map < 0; ++i)
        if (tmap_list[i] != nullptr && tmap_list[i]->texture != nullptr && tmap_list[i]->level_pixels[0] != nullptr)
            shown_map = i;
    ASSERT_GE(shown_map, 0);
    game_object->show_tmap = 1;
    game_object->shown_tmap = shown_map;
    g_tmap_view_pick = -1;
    std::array<uint8_t, 256> nearest{};
    palette_manager_object.rank_colours(nearest, 0, 0);
    const uint8_t entry = shades[0][0];
    const std::vector<uint8_t> f = render();
    EXPECT_EQ(shades[0][0], entry) << "the first frame keeps the entry";
    ASSERT_GE(g_tmap_view_pick, 0);
    EXPECT_EQ(nearest[static_cast<size_t>(g_tmap_view_pick)], entry);
    auto at = [&](int32_t x, int32_t y) { return f[static_cast<size_t>(y * width() + x)]; };
    for (int32_t l = 0; l < 10; ++l)
        for (int32_t c = 0; c < 256; ++c) ASSERT_EQ(at(c, l), shades[static_cast<size_t>(l)][static_cast<size_t>(c)]) << c << "," << l;
    EXPECT_EQ(at(8, 12), 1) << "the selected entry's frame";
    EXPECT_EQ(at(12, 12), shades[0][0]);
    EXPECT_EQ(at(16 * 5 + 10 + 3, 8 * 2 + 10 + 3), shades[2][5]) << "level 2, colour 5 magnified";
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(at(8 * i + 14, 78), nearest[static_cast<size_t>(i)]) << i;
    if (g_tmap_view_pick < 16) {
        EXPECT_EQ(at(8 * g_tmap_view_pick + 10, 83), 1) << "the pick marked";
    }
    const tmap& map = *tmap_list[shown_map];
    const uint8_t texel = shades[7][static_cast<size_t>(map.texel(0, 0) & 255)];
    if (texel != 0) {
        EXPECT_EQ(at(20, 100), texel) << "the map through shade level 7";
    }

    g_tmap_view_pick = (g_tmap_view_pick + 3) % 256;
    render();
    EXPECT_EQ(shades[0][0], nearest[static_cast<size_t>(g_tmap_view_pick)]) << "a moved pick is written back";
    shades = saved;
    game_object->show_tmap = 0;
    g_tmap_view_pick = -1;
}

TEST_F(game_render_test, the_actor_dump_names_the_file_and_what_drives_each_fighter) {
    const std::array<std::string, 2> hero = actor_dump_lines(0, *game_object->cast.actors[0]);
    const std::array<std::string, 2> orc = actor_dump_lines(1, *game_object->cast.actors[1]);
    EXPECT_EQ(hero[0].rfind("Actor 0:(", 0), 0u) << hero[0];
    EXPECT_EQ(hero[1], "         the_hero, Brain: Player");
    const int32_t objective = game_object->cast.actors[1]->brain->get_objective();
    EXPECT_EQ(orc[1], std::string("         orc, Brain: ") + ai_objective_names[static_cast<size_t>(objective)]);

    // Written on text rows 1 to 4 of the frame, with the screen let go.
    text_stream_object.load_font("misc\\system.fnt");
    const std::vector<uint8_t> plain = render();
    g_debug_info = 1;
    const std::vector<uint8_t> dumped = render();
    int32_t in_rows = 0, elsewhere = 0;
    for (size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] == plain[i]) continue;
        const int32_t y = static_cast<int32_t>(i) / width();
        (y >= 8 && y < 40 ? in_rows : elsewhere) += 1;
    }
    EXPECT_GT(in_rows, 0);
    EXPECT_EQ(elsewhere, 0);
}

// The development monitor: the hero's place, heading and ground below it,
// and its room.
TEST_F(game_render_test, the_monitor_shows_where_the_hero_stands) {
    g_mono_off = 0;
    host::mono_cells().fill(0);
    g_mono.clear();
    render();
    auto row_text = [](int32_t row) {
        std::string text;
        for (int32_t c = 0; c < 80; ++c) text += static_cast<char>(host::mono_cells()[static_cast<size_t>(row * 80 + c)] & 0xFF);
        return text;
    };
    const fighter& hero = *game_object->cast.actors[0];
    ASSERT_NE(const_cast<fighter&>(hero).room(), nullptr);
    EXPECT_EQ(row_text(4).substr(40, 11 + std::strlen(const_cast<fighter&>(hero).room()->name.data())),
              std::string("hero_room: ") + const_cast<fighter&>(hero).room()->name.data());
    char place[120];
    std::snprintf(place, sizeof place, "%f  %f  %f  (%f) ", static_cast<double>(hero.position_.x),
                  static_cast<double>(hero.position_.y), static_cast<double>(hero.position_.z),
                  static_cast<double>(hero.travel_heading));
    EXPECT_EQ(row_text(9).substr(0, std::strlen(place)), place);
    std::string ground = "p";
    if (hero.ground_polygon != nullptr) ground += std::to_string(hero.ground_polygon->number) + ",";
    if (hero.ground_polygon_2 != nullptr) ground += std::to_string(hero.ground_polygon_2->number);
    EXPECT_EQ(row_text(10).substr(0, ground.size()), ground);
}

// Play at 320x200 shown pixel-doubled on 640x400: every pixel of the frame
// is one of a 2 by 2 block, and what the view draws over the level (the
// shade-table view) is doubled with it.
TEST_F(game_page_test, pixel_doubled_play_fills_640x400_with_2_by_2_blocks) {
    game_config_object.set_video_mode(0);
    game_config_object.pixel_double = 1;
    frame();
    ASSERT_EQ(g_screen.pixel_buffer->width, 640);
    ASSERT_EQ(g_screen.pixel_buffer->height, 400);
    ASSERT_EQ(view_right, 319);
    g_render_counter = g_warm_up_frames + 1;
    game_object->show_tmap = 1;
    {
        direct_render screen;
        game_object->render_frame();
    }
    const auto* b = g_screen.pixel_buffer.get();
    const uint8_t* top = g_screen.pixel_buffer->lock();
    auto at = [&](int32_t x, int32_t y) { return top[static_cast<ptrdiff_t>(b->pitch) * y + x]; };
    int32_t odd = 0;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 640; ++x) odd += at(x, y) != at(x & ~1, y & ~1) ? 1 : 0;
    const auto& shades = palette_manager_object.shade_table;
    const bool table_doubled = at(2 * 40, 2 * 3) == shades[3][40] && at(2 * 40 + 1, 2 * 3 + 1) == shades[3][40];
    g_screen.pixel_buffer->unlock();
    EXPECT_EQ(odd, 0);
    EXPECT_TRUE(table_doubled) << "level 3, colour 40 of the table at (80, 6)";
    game_object->show_tmap = 0;
    g_tmap_view_pick = -1;
}

}  // namespace
