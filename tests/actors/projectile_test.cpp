// Projectiles: the .PRJ file and its errors, the list of 64, launching,
// the ignored actors and the end of a flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/projectile.h"

#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/weapon.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "tests/actors/flat_ground.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "tools/writers/off_writer.h"
#include "game/game.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

// Builds the text of a .PRJ file from the parts the tests vary. The sizes part must bring its own
// line break, because the weapon follows it directly; an empty one leaves no line at all, as the
// model projectiles here need.
std::string prj(const std::string& images, const std::string& type, const std::string& sizes,
                const std::string& weapon, const std::string& lifetime) {
    // Fixed numbers the tests rely on: 250 is the speed a launch adds, the 1.5 beside the lifetime
    // is the reload time in seconds, and 350 is the ideal range.
    return "PRJ 1\n" + images + "\n" + type + "\n" + sizes + weapon + "\n250.0 14.0 3.0\n" + lifetime +
           " 1.5\n120.0 350.0 100.0\nnone\n";
}

class projectile_test : public test_support::data_set_test {
protected:
    // The base fixture must run first, since the writes need its data folder. The body registry is
    // emptied last, after rock.off is on disk.
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        write_data("rock.PRJ", prj("1 models\\rock.off", "THROWN_OBJECT", "", "none", "3.0"));
        // The type is in lower case here and in capitals in the other files, so loading both also
        // shows that case does not matter.
        write_data("brief.PRJ", prj("1 models\\rock.off", "thrown_object", "", "none", "0"));
        write_data("bolt.PRJ", prj("1 models\\rock.off", "MAGIC_BOLT", "", "none", "3.0"));
        write_data("spark.PRJ", prj("1 models\\rock.off", "MAGIC_BULLET", "", "none", "3.0"));
        test_support::write_impact_sound_list(data_);
        // A stone of four faces, 10 across.
        writers::typed_off stone;
        // The surface and the type come before the faces, which refer to both by name.
        stone.surfaces.emplace_back();
        stone.surfaces.back().name = "s";
        stone.types.push_back(writers::off_standard_type("solid"));
        // The corners span -5 to 5 in x and z and 0 to 10 in y, so the model's origin lies at its
        // foot, not at its middle.
        const int32_t a = stone.add_world_vertex({-5, 0, -5}), b = stone.add_world_vertex({5, 0, -5}),
                      c = stone.add_world_vertex({5, 10, -5}), d = stone.add_world_vertex({0, 5, 5});
        // Each face leaves out one of the four corners. Two faces sharing an edge run along it in
        // opposite directions, a to b in the first and b to a in the last, so the solid is closed
        // and wound one way throughout.
        stone.add_world_face("solid", "s", {a, b, c});
        stone.add_world_face("solid", "s", {a, c, d});
        stone.add_world_face("solid", "s", {b, d, c});
        stone.add_world_face("solid", "s", {a, d, b});
        std::filesystem::create_directories(data_ / "models");
        stone.save(data_ / "models" / "rock.off");
        reset_polygonal_body_registry();
    }
    // The lists and the registry are global and outlive a test, so each is emptied here.
    // Projectiles go before the free weapons that serve as their bodies, and the registry only
    // after both.
    void TearDown() override {
        projectile::delete_all();
        free_weapon::delete_all();
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
};

TEST_F(projectile_test, a_file_is_read_into_the_record) {
    // Two pictures take two groups of three sizes, so sprite_size[1][0] is the fourth number, 20.
    // The mixed case of the type and the capital NONE must be accepted too.
    write_data("fire.PRJ", prj("2 fx\\a.bmp fx\\b.bmp", "Magic_Bolt", "40 30 0 20 10 0\n", "NONE", "2.5"));
    const projectile_file f = read_projectile_file("fire.PRJ");
    EXPECT_EQ(f.image_count, 2);
    EXPECT_EQ(f.images[1], "fx\\b.bmp");
    EXPECT_EQ(f.type, projectile_file::magic_bolt);
    EXPECT_EQ(f.model_kind, 1);
    EXPECT_FLOAT_EQ(f.sprite_size[1][0], 20.0f);
    EXPECT_TRUE(f.weapon.empty());
    // Times become steps at 18 a second: 2.5 x 18 = 45 for the lifetime and 1.5 x 18 = 27 for the
    // reload.
    EXPECT_EQ(f.lifetime_frames, 45);
    EXPECT_EQ(f.reload_frames, 27);
    EXPECT_FLOAT_EQ(f.ideal_range, 350.0f);
}

TEST_F(projectile_test, a_bad_file_throws_its_text_and_leaves_no_entry_in_the_list) {
    // A weapon needs a model to sit on, so a .bmp picture together with a named weapon is refused.
    write_data("sprite.PRJ", prj("1 fx\\a.bmp", "THROWN_OBJECT", "4 4 4\n", "knife.WPN", "1"));
    write_data("odd.PRJ", prj("1 rock.off", "BOOMERANG", "", "none", "1"));
    // 1e30 seconds at 18 steps each would be 1.8e31 frames, far beyond a 32-bit count, so the time
    // has to be refused before it is converted.
    write_data("long.PRJ", prj("1 rock.off", "THROWN_OBJECT", "", "none", "1e30"));
    // The first case fails on its extension: the expected text speaks of the wrong kind of file,
    // not of a missing one.
    const std::pair<const char*, const char*> cases[] = {
        {"rock.WPN", "rock.WPN is not a projectile."},
        {"sprite.PRJ", "Weapon knife.WPN may only attach to OFF."},
        {"odd.PRJ", "Unknown projectile type : BOOMERANG."},
        {"long.PRJ", "Time out of range in long.PRJ"},
    };
    for (const auto& [file, text] : cases) {
        try {
            projectile p(file, -1);
            ADD_FAILURE() << file;
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
        // When a constructor throws, C++ does not run the destructor. An entry made in the list
        // before the failure would therefore stay behind as a dangling pointer.
        EXPECT_EQ(g_projectiles.count, 0) << file;
    }
}

TEST_F(projectile_test, the_list_holds_64_and_refuses_the_next) {
    // No pointer is kept here: the list holds the objects and delete_all frees them.
    for (int32_t i = 0; i < projectile::list_capacity; ++i) new projectile("rock.PRJ", -1);
    // The refused 65th must not disturb the list, so the count is checked again after the throw.
    EXPECT_THROW(projectile("rock.PRJ", -1), std::runtime_error);
    EXPECT_EQ(g_projectiles.count, projectile::list_capacity);
    projectile::delete_all();
    EXPECT_EQ(g_projectiles.count, 0);
}

TEST_F(projectile_test, a_projectile_with_lifetime_0_ends_at_its_first_update) {
    auto* brief = new projectile("brief.PRJ", -1);
    auto* rock = new projectile("rock.PRJ", -1);
    brief->activate(nullptr);
    rock->activate(nullptr);
    // Only the rock is launched. The brief one ends at its first update while still in the hand,
    // so the lifetime check does not wait for a launch.
    rock->launch({0, 100, 0});
    projectile::update_all();
    EXPECT_EQ(brief->active, 0);
    EXPECT_EQ(rock->active, 1);
    // 3 seconds x 18 = 54 steps. The update above was the first, so the loop starts at 2 and
    // brings the rock to its 54th; the 55th update ends it.
    for (int32_t step = 2; step <= 54; ++step) projectile::update_all();
    EXPECT_EQ(rock->active, 1) << "54 steps of its 3 seconds";
    projectile::update_all();
    EXPECT_EQ(rock->active, 0);
    // A spent projectile can be activated again. The hit flag then ends it at the next update,
    // although it has a whole lifetime left and was not launched.
    rock->activate(nullptr);
    rock->set_hit_flag(1);
    projectile::update_all();
    EXPECT_EQ(rock->active, 0) << "one step after a hit";
}

TEST_F(projectile_test, a_launch_adds_the_projectile_s_speed_along_the_throw_unless_it_is_tiny) {
    // A projectile on the stack takes itself off the list in its destructor. The test body ends
    // before TearDown, so delete_all does not meet it there.
    projectile p("rock.PRJ", -1);
    p.activate(nullptr);
    // This throw is 0.1 long. It is kept exactly as given, without the speed of 250 added along so
    // short a direction.
    p.launch({0.06f, 0.08f, 0.0f});
    vec3 m{};
    EXPECT_EQ(p.get_motion(m), (vec3{0.06f, 0.08f, 0.0f}));
    p.launch({30.0f, 40.0f, 0.0f});
    // The throw is 50 long and the file's speed adds 250, giving 300 along the same direction: x =
    // 30 x 300 / 50 = 180 and y = 240.
    EXPECT_FLOAT_EQ(p.get_motion(m).x, 30.0f * 300.0f / 50.0f);
    EXPECT_FLOAT_EQ(p.get_motion(m).y, 40.0f * 300.0f / 50.0f);
    EXPECT_EQ(p.launched, 1);
    capsule c{};
    p.set_placement({0, 100, 0}, so3{});
    EXPECT_EQ(p.predict_segment(c), 1);
    // One step lasts 1/18 second, so at 240 a second it covers 13.33 and the segment's other end
    // lies at y = 86.67.
    EXPECT_FLOAT_EQ(c.p1.y, 100.0f - 240.0f / 18.0f) << "back along the last step";
    EXPECT_FLOAT_EQ(c.radius, 20.0f);
}

TEST_F(projectile_test, ignored_actors_are_kept_up_to_32_and_removed_in_order) {
    projectile p("rock.PRJ", -1);
    // The addresses of 40 ints stand for actors. This works only while the ignore list compares
    // pointers and does not follow them.
    std::vector<int> names(40);
    const auto a = [&](int i) { return reinterpret_cast<actor*>(&names[static_cast<size_t>(i)]); };
    // Entries 32 to 39 find the list full and are dropped without an error.
    for (int i = 0; i < 40; ++i) p.set_ignored(a(i), 1);
    EXPECT_EQ(p.ignored_count, 32);
    EXPECT_EQ(p.ignores_actor(a(31)), 1);
    EXPECT_EQ(p.ignores_actor(a(32)), 0);
    p.set_ignored(a(5), 0);
    // Actor 35 was never taken in, so removing it changes nothing: 32 less the one real removal is
    // 31. The entries after the gap move down, which puts actor 6 into place 5.
    p.set_ignored(a(35), 0);
    EXPECT_EQ(p.ignored_count, 31);
    EXPECT_EQ(p.ignored[5], a(6));
    EXPECT_EQ(p.ignores_actor(a(5)), 0);
}

// A thrown stone flies as a free weapon of its model: parked and out of the
// world until launched, it falls, bounces on the floor and comes to rest;
// the flight then ends, the body leaves the world and stays parked (no save
// keeps it), and the next activation readies the same body.
TEST_F(projectile_test, a_thrown_stone_flies_as_a_free_weapon_and_is_parked_once_it_rests) {
    // The world is declared before the projectile so that it is destroyed after it: the body may
    // still point at the hall when the projectile goes.
    test_support::ground_world ground;
    projectile p("rock.PRJ", -1);
    ASSERT_NE(p.body, nullptr);
    ASSERT_EQ(g_free_weapons.count, 1);
    free_weapon& stone = *p.body;
    EXPECT_EQ(stone.room(), nullptr);
    EXPECT_TRUE(projectile::uses_body(&stone));
    EXPECT_FALSE(stone.is_saved());
    EXPECT_EQ(stone.model_limb->material, impact_material("sword"));

    p.activate(&ground.hall);
    EXPECT_EQ(stone.room(), &ground.hall);
    p.set_placement({0.0f, 100.0f, 0.0f}, so3{});
    free_weapon::update_all();
    EXPECT_EQ(stone.position_, (vec3{0.0f, 100.0f, 0.0f})) << "in the hand it stays where it is put";
    // Thrown level along z at 10 + 250 = 260 a second, about 14 a step; any height it loses comes
    // from falling.
    p.launch({0.0f, 0.0f, 10.0f});
    int32_t steps = 0;
    // The free weapons move first and the projectiles then look at the result, so a stone that
    // came to rest in this step can end its flight in the same step.
    for (; steps < 200 && p.active != 0; ++steps) {
        free_weapon::update_all();
        projectile::update_all();
        EXPECT_GE(stone.position_.y, -1.0f) << "through the floor at step " << steps;
    }
    ASSERT_LT(steps, 200) << "the stone never came to rest";
    EXPECT_LT(steps, 3 * 18) << "it ended by coming to rest, not by its lifetime";
    EXPECT_GT(stone.position_.z, 100.0f);
    EXPECT_EQ(stone.room(), nullptr);
    const vec3 rested = stone.position_;
    // Once parked, the body is passed over by the free weapons' update, so it must not move even
    // by a rounding.
    free_weapon::update_all();
    EXPECT_EQ(stone.position_, rested);

    p.activate(&ground.hall);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(stone.room(), &ground.hall);
    // Coming to rest stops the body, so the activation has to set it moving again or the next
    // launch would not fly.
    EXPECT_EQ(stone.motion.test_bit(moving_object::flag_moving), 1);
    EXPECT_EQ(g_free_weapons.count, 1) << "the same body flies again";
    p.deactivate();
}

// A magic bullet ends on touching the world: a wall stops it too.
TEST_F(projectile_test, a_magic_bullet_ends_when_its_body_touches_the_world) {
    test_support::ground_world ground;
    projectile p("spark.PRJ", -1);
    p.activate(&ground.hall);
    p.set_placement({0.0f, 40.0f, 0.0f}, so3{});
    // Straight down at 200 + 250 = 450 a second, 25 a step, it needs about two steps for the 40 to
    // the floor. The limit of 30 lies well under its lifetime of 54 steps, so running out of time
    // cannot pass for a touch.
    p.launch({0.0f, -200.0f, 0.0f});
    int32_t steps = 0;
    for (; steps < 30 && p.active != 0; ++steps) {
        free_weapon::update_all();
        projectile::update_all();
    }
    EXPECT_LT(steps, 30);
    EXPECT_EQ(p.body->move_result, 1);
    EXPECT_EQ(p.body->room(), nullptr);
}

// A bolt is stretched along its model's y axis: s = 3 gives x = z = 1 / 1.5
// and y = 9.1, its segment reaches 60 x 9.1 along where it points.
TEST_F(projectile_test, a_bolt_stretches_and_points_its_segment_along_its_aim) {
    projectile p("bolt.PRJ", -1);
    p.activate(nullptr);
    p.set_placement({0.0f, 50.0f, 0.0f}, so3{});
    p.stretch(3.0f);
    // A reference, not a copy, so each check below reads the scale the latest stretch has set.
    const polygonal_body& model = *p.body->model_limb->body;
    EXPECT_FLOAT_EQ(model.scale.x, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(model.scale.z, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(model.scale.y, 9.1f);
    // Each stretch replaces the scale instead of multiplying it: after 0.5, stretching by 3 again
    // must bring back y = 9.1, which the length check below relies on.
    p.stretch(0.5f);
    EXPECT_FLOAT_EQ(model.scale.x, 1.0f / 0.7f);
    p.stretch(3.0f);
    // The expected direction is the aim at length 1; the last one, 0, 3, 4, is 5 long and gives 0,
    // 0.6, 0.8.
    const struct {
        vec3 aim;
        vec3 along;
    } aims[] = {{{10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                {{0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, -1.0f}},
                {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}}};
    for (const auto& a : aims) {
        p.orient_along(a.aim);
        p.body->update();
        projectile::update_all();
        EXPECT_FLOAT_EQ(p.bolt_length, 60.0f * 9.1f);
        capsule c{};
        p.predict_segment(c);
        // Unlike the stone's segment, which runs back along the last step, the bolt's runs forward
        // from p0 along the aim, 60 x 9.1 = 546 long.
        const vec3 reach = c.p1 - c.p0;
        EXPECT_LT(vec3::length(reach - a.along * 546.0f), 0.01f) << a.aim.x << " " << a.aim.y << " " << a.aim.z;
        vec3 m{};
        // A bolt that has been aimed but not launched already answers with a motion of its bare
        // speed, whatever the length of the aim.
        EXPECT_NEAR(vec3::length(p.get_motion(m)), p.speed, 0.01f);
    }
    // Nothing to aim at: the bolt keeps its turn.
    p.orient_along({});
    EXPECT_TRUE(std::isfinite(p.body->orientation_.m[0]));
}

// In the hand the rooms stay as the activation set them until the holder
// lets them go; then the body follows its place across a scissor.
TEST_F(projectile_test, a_held_projectile_follows_its_place_into_the_next_room_once_rooms_are_free) {
    class two_rooms : public test_support::ground_world {
    public:
        room* room_across(room* from, const vec3& a, const vec3& b) override {
            // The border lies at x = 100 and only a crossing from below it leads into the room
            // beyond. A path that starts at 100 or more stays in the room it came from.
            return a.x < 100.0f && b.x >= 100.0f ? &beyond : from;
        }
        class room beyond;
    } world;
    projectile p("rock.PRJ", -1);
    p.activate(&world.hall);
    p.set_placement({90.0f, 50.0f, 0.0f}, so3{});
    p.track_rooms();
    p.set_placement({110.0f, 50.0f, 0.0f}, so3{});
    p.track_rooms();
    EXPECT_EQ(p.body->room(), &world.hall) << "held by the activation";
    // The previous place is brought up to date even while the rooms are held, so freeing them
    // later does not test an old path.
    EXPECT_EQ(p.body->previous_position, p.body->position_);
    p.rooms_fixed = 0;
    // It has to step back to 90 first. From 110 to 110 there is no crossing, so without the step
    // back the body would stay in the hall.
    p.set_placement({90.0f, 50.0f, 0.0f}, so3{});
    p.track_rooms();
    p.set_placement({110.0f, 50.0f, 0.0f}, so3{});
    p.track_rooms();
    EXPECT_EQ(p.body->room(), &world.beyond);
    p.deactivate();
}

// Free weapons deleted before their projectiles leave no pointer behind.
TEST_F(projectile_test, a_body_deleted_first_is_forgotten) {
    projectile p("rock.PRJ", -1);
    p.activate(nullptr);
    p.launch({0.0f, 10.0f, 0.0f});
    // The body is deleted in mid flight. The update and the segment query that follow must then
    // manage with a null body.
    free_weapon::delete_all();
    EXPECT_EQ(p.body, nullptr);
    projectile::update_all();
    capsule c{};
    EXPECT_EQ(p.predict_segment(c), 1);
}

// The sample set's missiles, with the courtyard to fly in: the fireball of
// two pictures and the stone with its weapon.
class sample_projectile_test : public test_support::sample_level_test {
protected:
    // The base fixture sets up first, then the data root is pointed at the sample set of the build
    // folder. The new root takes effect through set_source_data_root, so the path must be copied
    // before that call.
    void SetUp() override {
        sample_level_test::SetUp();
        const std::string sample_set = std::string(TALVANE_BINARY_DIR) + "/data/";
        std::strncpy(g_source_data_root.data(), sample_set.c_str(), g_source_data_root.size() - 1);
        set_source_data_root();
        reset_polygonal_body_registry();
    }
    void TearDown() override {
        projectile::delete_all();
        free_weapon::delete_all();
        reset_polygonal_body_registry();
        sample_level_test::TearDown();
    }
    // Looks for the sprite's entity in the room's own list, by address. This checks the room's
    // side of the link, where the sprite's room pointer would show only the other; a null room
    // lists nothing.
    static bool listed(room* r, sprite* s) {
        return r != nullptr && std::any_of(r->entities.begin(), r->entities.end(),
                                           [&](entity* e) { return e == &sprite_body(*s); });
    }
};

// Parked out of the world until it is readied, the fireball flies straight
// as its burning core with the see-through glow about it: the glow swells by
// 15 % a step until it is five times its size, the two end together on the
// floor they meet, and the next readying gives the glow back its own size.
TEST_F(sample_projectile_test, a_fireball_flies_as_its_core_and_its_swelling_glow) {
    test_support::ground_world flagstones(arena());
    // Counted beforehand because the level may have sprites of its own; only the difference of
    // two, core and glow, matters.
    const int32_t sprites_before = sprite_list.count();
    projectile p("projectiles\\fireball.PRJ", -1);
    ASSERT_NE(p.image, nullptr);
    ASSERT_NE(p.trail, nullptr);
    EXPECT_EQ(p.body, nullptr);
    EXPECT_EQ(sprite_list.count(), sprites_before + 2);
    EXPECT_EQ(p.image->map->texture->width, 32);
    EXPECT_EQ(p.trail->map->texture->width, 32);
    EXPECT_FLOAT_EQ(p.image->width, 18.0f);
    EXPECT_FLOAT_EQ(p.trail->height, 22.0f);
    EXPECT_EQ(p.image->room, nullptr) << "parked until readied";
    EXPECT_EQ(p.trail->room, nullptr);
    EXPECT_TRUE(projectile::uses_body(&sprite_body(*p.trail)));

    p.activate(arena());
    EXPECT_TRUE(listed(arena(), p.image));
    EXPECT_TRUE(listed(arena(), p.trail));
    EXPECT_EQ(p.image->flags.bits(), 5u);
    // The glow's flags differ from the core's in the bit 0x10000 alone, and only the glow answers
    // as translucent.
    EXPECT_EQ(p.trail->flags.bits(), 0x10005u);
    EXPECT_TRUE(p.trail->is_translucent());
    EXPECT_FALSE(p.image->is_translucent());
    const vec3 start{0.0f, 200.0f, 300.0f};
    p.set_placement(start, so3{});
    update_sprites();
    projectile::update_all();
    EXPECT_EQ(p.image->position, start) << "in the hand it stays where it is put";
    EXPECT_FLOAT_EQ(p.trail->width, 22.0f) << "nor does the glow swell";

    // Down at a slope to the floor 200 below.
    p.launch({0.0f, -60.0f, -100.0f});
    vec3 m{};
    // The throw is about 116.6 long and the file's speed adds 320, so it flies at about 436.6 a
    // second. The call also fills m, which is copied as the motion every later step must repeat.
    EXPECT_NEAR(vec3::length(p.get_motion(m)), 320.0f + vec3::length(vec3{0.0f, -60.0f, -100.0f}), 1e-3f);
    const vec3 flight = m;
    float expected = 22.0f, scale = 1.0f;
    int32_t steps = 0;
    // It drops about 12.5 a step, so the floor 200 below is met after some 16 steps, later than
    // the glow needs to reach its full size.
    for (; steps < 100 && p.active != 0; ++steps) {
        update_sprites();
        projectile::update_all();
        // The size is tested before it grows, so growth may overshoot 5 once: 1.15 to the 11th is
        // 4.65 and to the 12th 5.35, where it stops. Hence the range from 5 to 5.75 checked below.
        if (scale < 5.0f) {
            expected *= 1.15f;
            scale *= 1.15f;
        }
        EXPECT_FLOAT_EQ(p.trail->width, expected) << steps;
        EXPECT_EQ(p.trail->position, p.image->position) << steps;
        if (p.active != 0) {
            EXPECT_EQ(p.get_motion(m), flight) << "no gravity, step " << steps;
        }
    }
    ASSERT_LT(steps, 100);
    EXPECT_LT(steps, p.lifetime_frames) << "the floor ended it, not its lifetime";
    EXPECT_GE(p.trail_scale, 5.0f);
    EXPECT_LT(p.trail_scale, 5.0f * 1.15f);
    EXPECT_EQ(p.image->room, nullptr);
    EXPECT_EQ(p.trail->room, nullptr);
    EXPECT_FALSE(listed(arena(), p.trail));

    p.activate(arena());
    EXPECT_NEAR(p.trail->width, 22.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.trail_scale, 1.0f);
    p.deactivate();
}

// The sprites belong to the sprite list: when it lets them go the
// projectile forgets them; when it is full a fireball is refused whole.
TEST_F(sample_projectile_test, the_sprite_list_owns_the_pictures_and_a_full_list_refuses_a_fireball) {
    auto* p = new projectile("projectiles\\fireball.PRJ", -1);
    p->activate(arena());
    p->launch({0.0f, 0.0f, -100.0f});
    // Deletes the pictures during a flight. The projectile's two pointers must be cleared, since
    // the update and the segment query below would otherwise use freed sprites.
    delete_all_sprites();
    EXPECT_EQ(p->image, nullptr);
    EXPECT_EQ(p->trail, nullptr);
    projectile::update_all();
    capsule c{};
    EXPECT_EQ(p->predict_segment(c), 1);
    // It has to leave the list now, or the count of projectiles checked after the refused fireball
    // would not be 0.
    delete p;

    std::vector<std::unique_ptr<sprite>> filler;
    const vec3 still{};
    // One place left: the core would fit, its glow not.
    while (sprite_list.count() < sprite_list_capacity - 1)
        filler.push_back(std::make_unique<sprite>(nullptr, 1.0f, 1.0f, 0.0f, still, &still, 0u, -1));
    // The core takes the last place before the glow is refused, so the failed constructor must
    // give that place back itself; the count returning to one below capacity shows it.
    EXPECT_THROW(projectile("projectiles\\fireball.PRJ", -1), std::runtime_error);
    EXPECT_EQ(g_projectiles.count, 0);
    EXPECT_EQ(sprite_list.count(), sprite_list_capacity - 1) << "no picture left behind";
}

// The stone's .WPN gives it a weapon carried by its model: listed with the
// owned weapons, answering for the stone's place and room, never pushing its
// thrower; it goes with the stone's body. A stone with "none" has none.
TEST_F(sample_projectile_test, the_stone_carries_the_weapon_its_file_names) {
    // The sample models' textures are those of the arena's folder.
    const std::string terrain = current_terrain_folder;
    current_terrain_folder = "arena1\\";
    projectile stone("projectiles\\rock.PRJ", -1);
    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // changed folder would stay for the tests after it.
    current_terrain_folder = terrain;
    ASSERT_NE(stone.body, nullptr);
    ASSERT_NE(stone.blade, nullptr);
    const weapon& w = *stone.blade;
    ASSERT_EQ(g_weapons.count, 1);
    EXPECT_EQ(g_weapons.entries[0], &w);
    EXPECT_STREQ(w.name.data(), "stone");
    EXPECT_EQ(w.flags.test_bit(weapon::flag_loaded), 1);
    EXPECT_EQ(w.flags.test_bit(weapon::flag_pushes), 0);
    EXPECT_EQ(w.holder_limb, stone.body->model_limb);
    EXPECT_EQ(w.owner_object, stone.body);
    EXPECT_EQ(w.owner_actor, nullptr);
    EXPECT_FLOAT_EQ(w.reach, std::max(vec3::length(w.base_point - w.blade_tip),
                                      vec3::length(w.base_point - w.weapon_tip)));
    stone.activate(arena());
    stone.set_placement({10.0f, 120.0f, 200.0f}, so3{});
    vec3 at{};
    // The weapon's place is asked for right after the stone is put down, with no update between,
    // so it must come from the stone and not from a stored copy.
    EXPECT_EQ(w.get_owner_position(at), (vec3{10.0f, 120.0f, 200.0f}));
    EXPECT_EQ(w.get_owner_room(), arena());
    // The blade's world points are worked out only by this call. With the stone unturned at 10,
    // 120, 200 the tip lies 9, 1.5, -1 away from it.
    stone.blade->update_blade();
    EXPECT_LT(vec3::length(stone.blade->tip_world - (vec3{19.0f, 121.5f, 199.0f})), 1e-3f)
        << "the tip turns with the model";

    write_data("plain.PRJ", prj("1 models\\rock.off", "THROWN_OBJECT", "", "none", "3.0"));
    projectile plain("plain.PRJ", -1);
    EXPECT_EQ(plain.blade, nullptr);
    EXPECT_EQ(g_weapons.count, 1);

    // This frees the stone's body and its weapon together, so w refers to a deleted object from
    // here on and must not be read.
    free_weapon::delete_all();
    EXPECT_EQ(g_weapons.count, 0) << "the weapon went with its stone";
    EXPECT_EQ(stone.blade, nullptr);
}

}  // namespace
