// The room walk on the sample level: the order in which rooms and entities
// are drawn and the clip rectangle each gets, through a recording observer,
// and golden frames drawn by the software rasterizer from two start
// positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "render/frame_buffer.h"
#include "render/polygon.h"
#include "render/rasterizer.h"
#include "render/palette_manager.h"
#include "render/sky.h"
#include "render/sprite.h"
#include "render/iff.h"
#include "render/light_scheme.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/rigid_body.h"
#include "world/entity.h"
#include "world/level_env.h"
#include "world/moving_object.h"
#include "world/room.h"
#include "world/room_walk.h"
#include "world/scissor.h"
#include "world/water_surface.h"

namespace {

using test_support::render_frame;
using test_support::test_colour;

constexpr int32_t frame_width = 320;
constexpr int32_t frame_height = 240;
// Eye height over a start position.
constexpr float eye_height = 160.0f;

struct record {
    room_walk_event what;
    std::string room_name;
    const entity* who;
    std::array<int32_t, 4> clip;
};
std::vector<record> records;

void observe(room_walk_event what, const room& r, const entity* e, const std::array<int32_t, 4>& clip) {
    records.push_back({what, r.name.data(), e, clip});
}

// An entity that reaches through every scissor, or none.
class probe : public entity {
public:
    probe(class room* r, bool reaches) : room_(r), reaches_(reaches) {}
    class room* room() override { return room_; }
    void draw(camera&) override { ++drawn; }
    int32_t reaches_through(scissor*) override { return reaches_ ? 1 : 0; }
    vec3& position(vec3& out) override { return out = {}; }
    so3& orientation() override { return turn_; }
    int32_t drawn = 0;

private:
    class room* room_;
    bool reaches_;
    so3 turn_{};
};

class room_walk_test : public test_support::sample_level_test {
protected:
    void SetUp() override {
        game_config_object.render_mode = 0;
        game_config_object.smooth_shading = 0;
        raster_depth_tested = 1;
        set_raster_light_level(1.0f);
        saved_camera_ = render_camera;
        render_camera = &camera_object;
        // The palette the fixtures' colours are chosen from.
        frame_ = std::make_unique<render_frame>(frame_width, frame_height);
        sample_level_test::SetUp();
        records.clear();
        room_walk_observer = observe;
    }
    void TearDown() override {
        room_walk_observer = nullptr;
        render_camera = saved_camera_;
        static_cast<camera_view&>(camera_object) = camera_view{};
        frame_.reset();
        sample_level_test::TearDown();
    }
    // The camera at a start position's eye, turned by a heading in 256ths.
    room* look_from(int32_t start, int32_t heading) {
        vec3 p{};
        world.get_start_position(p, start);
        camera_object.position = {p.x, p.y + eye_height, p.z};
        camera_object.rotation.set_y_rotation(heading);
        camera_object.current_room = room::resolve_room_of_point(world.get_room("arena", 0), camera_object.position);
        return camera_object.current_room;
    }
    void draw_frame(room* from) {
        frame_->fill(test_colour(6, 20));
        frame_->begin_frame();
        int32_t count = 0;
        from->draw(nullptr, nullptr, &count, nullptr);
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const record& r : records) {
            static const char* const names[] = {"enter ", "geometry ", "entity ", "leave ", "water "};
            out.push_back(names[static_cast<int>(r.what)] + r.room_name);
        }
        return out;
    }
    const record& first(room_walk_event what, const std::string& name) const {
        for (const record& r : records)
            if (r.what == what && r.room_name == name) return r;
        static const record none{};
        return none;
    }

    std::unique_ptr<render_frame> frame_;
    camera_view* saved_camera_ = nullptr;
};

// The events of a walk in order: each event given as many times as its count.
std::vector<std::string> walk(std::initializer_list<std::pair<const char*, int32_t>> steps) {
    std::vector<std::string> out;
    for (const auto& [what, n] : steps)
        for (int32_t i = 0; i < n; ++i) out.emplace_back(what);
    return out;
}

// The level's sprites in each room.
int32_t sprites_in(bool hall) {
    int32_t n = 0;
    for (const auto& s : writers::sample_level::sprites()) n += (s.position.z > writers::sample_level::gate_z) == hall ? 1 : 0;
    return n;
}

TEST_F(room_walk_test, the_hall_is_drawn_first_inside_the_gate_rectangle) {
    // From the south of the courtyard looking north through the gate.
    room* arena = look_from(0, 128);
    ASSERT_STREQ(arena->name.data(), "arena");
    const int32_t stamp = frame_stamp;
    draw_frame(arena);
    // The level's sprites (torches and candles in the hall, two banners in
    // the courtyard) draw after their room's geometry, the pool's water last.
    EXPECT_EQ(order(), walk({{"enter arena", 1}, {"enter hall", 1}, {"geometry hall", 1}, {"entity hall", sprites_in(true)},
                             {"leave hall", 1}, {"geometry arena", 1}, {"entity arena", sprites_in(false)},
                             {"water arena", 1}, {"leave arena", 1}}));
    const std::array<int32_t, 4> whole{0, frame_width - 1, 0, frame_height - 1};
    EXPECT_EQ(first(room_walk_event::geometry, "arena").clip, whole);
    // The gate, 1000 ahead: x 160 -+ 100 x 200 / 1000, y 120 - (60 or -160) x 200 / 1000,
    // in 1/16 pixel truncated, then shifted down to pixels.
    EXPECT_EQ(first(room_walk_event::geometry, "hall").clip, (std::array<int32_t, 4>{140, 180, 108, 152}));
    EXPECT_EQ(frame_stamp, stamp + 1);
    EXPECT_EQ(world.get_room("hall", 0)->frame_stamp, stamp);
    EXPECT_EQ(clip_window.xmax, frame_width - 1) << "the clip window is the whole view again";
    EXPECT_EQ(clip_window.ymin, 0);
}

TEST_F(room_walk_test, looking_away_from_the_gate_draws_only_the_courtyard) {
    room* arena = look_from(0, 0);
    draw_frame(arena);
    EXPECT_EQ(order(), walk({{"enter arena", 1}, {"geometry arena", 1}, {"entity arena", sprites_in(false)},
                             {"water arena", 1}, {"leave arena", 1}}));
}

TEST_F(room_walk_test, from_the_hall_the_courtyard_gets_the_gate_and_entities_reaching_back_are_handed_back) {
    room* hall = look_from(2, 0);
    ASSERT_STREQ(hall->name.data(), "hall");
    room* arena = world.get_room("arena", 0);
    probe reaching(arena, true);
    probe staying(arena, false);
    arena->add_actor(&reaching);
    arena->add_actor(&staying);
    draw_frame(hall);
    // The probes draw in the first pass, the level's sprites in the second,
    // what the courtyard handed back after all of the hall's own.
    EXPECT_EQ(order(), walk({{"enter hall", 1}, {"enter arena", 1}, {"geometry arena", 1},
                             {"entity arena", 1 + sprites_in(false)}, {"water arena", 1}, {"leave arena", 1},
                             {"geometry hall", 1}, {"entity hall", sprites_in(true) + 1}, {"leave hall", 1}}));
    // The gate 260 ahead; its bottom edge is below the frame.
    EXPECT_EQ(first(room_walk_event::geometry, "arena").clip, (std::array<int32_t, 4>{83, 236, 73, 239}));
    EXPECT_EQ(records[3].who, &staying);
    const size_t last_entity = records.size() - 2;
    EXPECT_EQ(records[last_entity].who, &reaching) << "drawn by the hall, after the hall's walls";
    EXPECT_EQ(reaching.drawn, 1);
    EXPECT_EQ(staying.drawn, 1);
    arena->remove_actor(&reaching);
    arena->remove_actor(&staying);
}

TEST_F(room_walk_test, from_the_hall_the_gate_opens_onto_the_courtyard_without_a_gap) {
    // Drawn over two different backgrounds, a pixel that changes is one no
    // surface covers: the sky would show there. Below the line over the
    // courtyard's far wall (row 110 from here) every pixel is wall or floor;
    // the last column is never filled (spans end before it).
    room* hall = look_from(2, 0);
    ASSERT_STREQ(hall->name.data(), "hall");
    std::vector<uint8_t> first;
    int32_t holes = 0;
    for (const uint8_t background : {test_colour(6, 20), test_colour(2, 9)}) {
        frame_->fill(background);
        frame_->begin_frame();
        int32_t count = 0;
        hall->draw(nullptr, nullptr, &count, nullptr);
        for (int32_t y = 110; y < frame_height; ++y)
            for (int32_t x = 0; x + 1 < frame_width; ++x) {
                const auto i = static_cast<size_t>(y * frame_width + x);
                if (first.size() <= i) first.resize(i + 1);
                if (background == test_colour(6, 20))
                    first[i] = frame_->pixel(x, y);
                else if (first[i] != frame_->pixel(x, y))
                    ++holes;
            }
    }
    EXPECT_EQ(holes, 0);
}

// A moving object that counts its draws.
class standing : public moving_object {
public:
    standing(const vec3& at, float r) : moving_object(at, {}, 0, r, 0, -1) {}
    void draw(camera&) override { ++drawn; }
    int32_t drawn = 0;
};

TEST_F(room_walk_test, objects_standing_in_the_gate_are_drawn_by_the_courtyard_after_its_walls) {
    namespace level = writers::sample_level;
    room* arena = look_from(0, 128);
    room* hall = world.get_room("hall", 0);
    struct placed {
        vec3 at;
        const char* drawn_by;
    };
    // A radius of 30: within 30 of the portal's plane and inside its outline.
    const placed cases[] = {
        {{0, 100, level::gate_z + 10}, "arena"},
        {{-90, 20, level::gate_z + 29}, "arena"},
        {{0, 100, level::gate_z + 30}, "hall"},
        {{0, 100, level::gate_z + 200}, "hall"},
        {{150, 100, level::gate_z + 10}, "hall"},
    };
    for (const placed& c : cases) {
        standing object(c.at, 30.0f);
        hall->add_actor(&object);
        records.clear();
        draw_frame(arena);
        hall->remove_actor(&object);
        EXPECT_EQ(object.drawn, 1) << c.at.x << ", " << c.at.z;
        const auto own = std::find_if(records.begin(), records.end(), [&](const record& r) { return r.who == &object; });
        ASSERT_NE(own, records.end());
        EXPECT_EQ(own->room_name, c.drawn_by) << c.at.x << ", " << c.at.z;
        if (std::string(c.drawn_by) == "arena") {
            const auto walls = std::find_if(records.begin(), records.end(), [](const record& r) {
                return r.what == room_walk_event::geometry && r.room_name == "arena";
            });
            EXPECT_LT(walls, own) << "after the courtyard's walls";
        }
    }
}

// Golden frames of the sample level as the game shows it: the level's own
// palette and tables, its sky behind it, its light volumes lit at the start
// of play and smooth shading (the normal detail level), each checked by eye
// once. The camera stands at eye height over a start position.
struct view {
    const char* name;
    int32_t start;
    int32_t heading;
    uint64_t hash;
};

class level_look : public room_walk_test {
protected:
    void SetUp() override {
        room_walk_test::SetUp();
        saved_palette_ = std::make_unique<palette_manager>(palette_manager_object);
        saved_blends_ = std::make_unique<decltype(translucency_table)>(translucency_table);
        iff_image picture;
        picture.read("courtyard\\palette.iff");
        picture.apply_palette(palette_manager_object);
        palette_manager_object.recompute(0, 256);
        palette_manager_object.load_tables("courtyard\\alpha.bin");
        palette_manager_object.find_standard_colours();
        game_config_object.smooth_shading = 1;
        // The game keeps a light scheme of its own in force; the rooms write
        // their light level into it.
        current_light_scheme = &scheme_;
        light_all_rigid_bodies();
        sky_object.load("courtyard\\courtyard_sky.ban");
        room_walk_observer = nullptr;
    }
    void TearDown() override {
        sky_object.release(colour_black);
        current_light_scheme = nullptr;
        game_config_object.smooth_shading = 0;
        palette_manager_object = *saved_palette_;
        translucency_table = *saved_blends_;
        set_blend_tables(palette_manager_object.shade_table[0].data(), palette_manager_object.highlight_table[0].data());
        room_walk_test::TearDown();
    }
    void draw_level(room* from) {
        frame_->fill(static_cast<uint8_t>(colour_black));
        frame_buffer_object.draw_background();
        frame_->begin_frame();
        int32_t count = 0;
        from->draw(nullptr, nullptr, &count, nullptr);
    }
    void expect_frame(const std::string& name, uint64_t hash) {
        const uint64_t got = frame_->hash();
        if (got != hash) {
            const std::string file = frame_->write_bmp("golden_level_" + name + ".bmp");
            ADD_FAILURE() << name << ": frame hash 0x" << std::hex << got << " (written to " << file << ")";
        }
    }

    light_scheme scheme_;
    std::unique_ptr<palette_manager> saved_palette_;
    std::unique_ptr<std::remove_reference_t<decltype(translucency_table)>> saved_blends_;
};

class level_frame : public level_look, public ::testing::WithParamInterface<view> {};

TEST_P(level_frame, matches_the_frame_checked_by_eye) {
    const view& v = GetParam();
    draw_level(look_from(v.start, v.heading));
    expect_frame(v.name, v.hash);
}

// Headings in 256ths of a turn; 0 looks along -z, from the hall towards
// the gate. Frames from all four starts at four headings were looked at;
// these are kept.
const view views[] = {
    {"through_the_gate", 0, 128, 0x668a08267191d979ull},
    {"across_the_courtyard", 1, 64, 0xee1faa51ca3016e5ull},
    {"the_steps_and_the_mountains", 1, 0, 0x8d41c75705bf8cbfull},
    {"from_the_hall_back_through_the_gate", 2, 0, 0x6320a77e7e0412b1ull},
    {"the_hall_by_torch_and_candle_light", 2, 128, 0xca6d279ced623d04ull},
    {"from_the_dais_back_through_the_gate", 3, 16, 0x25134ef3bba71821ull},
};

INSTANTIATE_TEST_SUITE_P(starts, level_frame, ::testing::ValuesIn(views),
                         [](const ::testing::TestParamInfo<view>& info) { return std::string(info.param.name); });

// The courtyard's pool seen from above its south side: the water after the
// courtyard's own geometry and its sprites, and its wave stepped a few times.
TEST_F(level_look, the_pool_s_water_is_drawn_after_the_courtyard_s_entities) {
    ASSERT_EQ(world.water_count(), 1);
    for (int32_t step = 0; step < 5; ++step) world.update_waters();
    camera_object.position = {-150.0f, 220.0f, 250.0f};
    camera_object.rotation.set(0, 0, 24);
    room* from = room::resolve_room_of_point(world.get_room("arena", 0), camera_object.position);
    ASSERT_STREQ(from->name.data(), "arena");
    room_walk_observer = observe;
    records.clear();
    draw_level(from);
    const std::vector<std::string> got = order();
    const auto water = std::find(got.begin(), got.end(), "water arena");
    ASSERT_NE(water, got.end());
    EXPECT_EQ(std::count(water, got.end(), "entity arena"), 0) << "no entity of the courtyard after its water";
    EXPECT_EQ(*(water + 1), "leave arena");
    expect_frame("pool", 0x05a5480aa82d26f2ull);
}

}  // namespace
