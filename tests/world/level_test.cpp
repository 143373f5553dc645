// The level environment, terrain files, scissors, rooms and the floor search,
// on the sample level (tools/writers/ter_writer.h) and on small files made
// to show one behaviour each.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "events/event.h"
#include "events/palette_effects.h"
#include "game/game.h"
#include "platform/impact_material.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/breakable.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/scissor.h"
#include "world/terrain_file.h"
#include "world/trigger.h"
#include "world/volume.h"
#include "world/water_surface.h"

namespace {

namespace level = writers::sample_level;
using test_support::data_set_test;

using level_test = test_support::sample_level_test;

// Checks the loaded level against the figures of the sample. When an object is added to the sample
// level, the counts here and the fixture count in the save-table test have to be changed together.
TEST_F(level_test, the_sample_level_loads_its_rooms_sets_and_positions) {
    ASSERT_EQ(world.room_count, 2);
    EXPECT_EQ(arena()->index, 0);
    EXPECT_EQ(hall()->index, 1);
    EXPECT_EQ(world.get_room("ARENA", 0), arena()) << "room names compare without regard to case";
    // With the hall's lever (its plinth and its handle), the pressure plate
    // and the portcullis; the plate's trigger set joins the gate's.
    EXPECT_EQ(world.fixture_count(), 12);
    EXPECT_EQ(world.scissor_set_count(), 2);
    EXPECT_EQ(world.trigger_set_count(), 2);
    // Adds up as 12 fixtures, 2 scissor sets, 2 trigger sets and the sprite list, which counts as
    // an object although it leaves no body behind.
    EXPECT_EQ(world.object_count, 17);
    EXPECT_EQ(sprite_list.count(), static_cast<int32_t>(level::sprites().size())) << "the sprite list makes no fixture";
    ASSERT_EQ(world.water_count(), 1);
    EXPECT_EQ(world.waters[0]->home_room, arena()) << "the pool's water lies in the courtyard";
    EXPECT_EQ(world.light_scheme_count, 1);
    EXPECT_EQ(world.light_schemes[0].point_source_count, 1);
    EXPECT_STREQ(world.sky_name.data(), "courtyard\\courtyard_sky.ban");
    EXPECT_STREQ(world.second_name.data(), "arena");
    ASSERT_EQ(world.zone_count, 2);
    EXPECT_EQ(world.zones[1].point.z, 15.0f) << "zones are kept unscaled";
    EXPECT_EQ(world.zones[1].links[0], 1);

    // File units are 60 world units.
    const std::vector<vec3> starts{{0, 0, -360}, {360, 0, 0}, {0, 0, 900}, {-180, 0, 1140}};
    ASSERT_EQ(world.start_positions.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        vec3 out{};
        world.get_start_position(out, static_cast<int32_t>(i));
        EXPECT_EQ(out.x, starts[i].x) << i;
        EXPECT_EQ(out.z, starts[i].z) << i;
    }
    vec3 near{};
    // The start at x 360 is about 117 away from this point and the others are more than 500 away,
    // so the answer does not hang on rounding.
    world.nearest_start_position(near, {300, 0, 100});
    EXPECT_EQ(near.x, 360.0f);

    fixture* crate = world.get_fixture("CRATE.OFF", 0);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->polygonal_body::position.x, 300.0f);
    EXPECT_EQ(crate->polygonal_body::position.z, 240.0f);
    EXPECT_EQ(crate->terrain_flags, 0x401u);
    EXPECT_EQ(crate->body_room, arena());
    // Its flag 0x400 makes it breakable, with the shard set "crate".
    ASSERT_EQ(world.breakable_count(), 1);
    EXPECT_EQ(world.breakables[0]->body, crate);
    EXPECT_EQ(world.breakables[0]->room(), arena());
    EXPECT_STREQ(shard_sets::at(world.breakables[0]->set).name.data(), "crate");
    EXPECT_EQ(world.fixture_box_count(), 0);
    // With 1 as the second argument a missing fixture gives null. With 0 the same miss ends the
    // program, which the test of fatal faults relies on.
    EXPECT_EQ(world.get_fixture("nothing", 1), nullptr);
    EXPECT_EQ(world.get_trigset("COURTYARD\\GATE_TRIG.OFF", 0), world.trigger_sets[0].get());

    // The polygon table holds every fixture polygon under its id.
    size_t polygons = 0;
    // Counts the polygons from the fixtures themselves, so the table is checked against its source
    // and not against a fixed number.
    for (const auto& f : world.fixtures) polygons += f->polygons.size();
    ASSERT_EQ(world.polygon_table.size(), polygons);
    // The id is the index into the table, so looking up an entry and asking for its id must lead
    // back to the same index.
    for (size_t i = 0; i < polygons; ++i) EXPECT_EQ(world.polygon_id(*world.polygon_table[i]), static_cast<int32_t>(i));

    // Rooms hold their models and the fixtures the script put there.
    EXPECT_EQ(arena()->fixtures.size(), 5u);
    EXPECT_EQ(hall()->fixtures.size(), 5u);
    EXPECT_EQ(arena()->translucent_fixtures.size(), 1u) << "the pool's water";
    EXPECT_GT(arena()->layer_count, 0);

    // The caller supplies the storage: room for 4 pointers, none filled yet. get_trigger adds its
    // matches and counts them in the list.
    trigger* found[4]{};
    trigger_list list{4, 0, found};
    world.get_trigger("Gate_Trigger", list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(found[0]->mode, 0);
}

TEST_F(level_test, every_object_keeps_its_terrain_flags_and_gets_its_material) {
    // The file's objects in order: fixtures, trigger sets and scissor sets
    // each fill their own list.
    size_t fixtures = 0, triggers = 0, scissor_sets = 0;
    for (const writers::ter_object& o : level::terrain_v1().objects) {
        // Flag 0x10 marks the sprite list, which makes no body. Without the skip it would use up a
        // fixture's place and shift the fixtures after it.
        if ((o.flags & 0x10) != 0) continue;
        const polygonal_body* body = nullptr;
        if ((o.flags & 0x100) != 0)
            body = world.trigger_sets[triggers++].get();
        else if ((o.flags & 0x200) != 0)
            body = world.scissor_sets[scissor_sets++].get();
        else
            body = world.fixtures[fixtures++].get();
        EXPECT_EQ(body->terrain_flags, o.flags) << o.name;
        // "water" is not a material of the impact table: the pool stays
        // silent instead of stopping the load.
        const impact_material want = (o.flags & 0x04) != 0 ? impact_material() : impact_material("rock");
        EXPECT_EQ(body->material, want) << o.name;
        // The dump counts what the body holds.
        EXPECT_EQ(body->vertex_count, static_cast<int32_t>(body->vertices.size())) << o.name;
        EXPECT_EQ(body->polygon_count, static_cast<int32_t>(body->polygons.size())) << o.name;
    }
    // Each cursor must end at the size of its list, which shows that no body exists without an
    // object in the file.
    EXPECT_EQ(fixtures, world.fixtures.size());
    EXPECT_EQ(triggers, world.trigger_sets.size());
    EXPECT_EQ(scissor_sets, world.scissor_sets.size());
    std::ostringstream dump;
    world.trigger_sets[0]->dump(dump);
    // A search from the back that may start at position 0 only, so the result is 0 exactly when
    // the dump begins with this text.
    EXPECT_EQ(dump.str().rfind("Rigid-Body dump:\n4 Vertices:\n", 0), 0u) << dump.str();
    EXPECT_NE(dump.str().find("\n1 Faces:\n"), std::string::npos) << dump.str();
}

TEST_F(level_test, fixture_records_index_the_level_s_own_tables) {
    // The tables turn pointers into indices, so that a saved record can name a room or a fixture
    // without holding an address.
    const level_tables tables = world.save_tables();
    ASSERT_EQ(tables.rooms.size(), 2u);
    EXPECT_EQ(tables.room_index(hall()), 1);
    ASSERT_EQ(tables.fixtures.size(), 12u);
    for (size_t i = 0; i < world.fixtures.size(); ++i) {
        fixture& f = *world.fixtures[i];
        EXPECT_EQ(tables.fixture_index(&f), static_cast<int32_t>(i));
        class room* const home = f.room();
        // Both records start zeroed, so bytes that save_record might not write still compare
        // equal.
        std::array<uint8_t, fixture::record_size> first{};
        std::array<uint8_t, fixture::record_size> again{};
        f.save_record(first, tables);
        // Save, restore and save again must give the same bytes. Equal bytes alone would not
        // notice a room lost in the same way both times, so the room is compared with the one held
        // before.
        f.restore_record(first, tables);
        f.save_record(again, tables);
        EXPECT_EQ(first, again) << i;
        EXPECT_EQ(f.room(), home) << i;
    }
}

// One portal in the file becomes two scissors, one in each room's list, that share a place and
// face opposite ways. A search from either side therefore finds a way through in its own room.
TEST_F(level_test, the_gate_makes_two_opposite_scissors_and_the_volumes_reach_their_rooms) {
    ASSERT_EQ(arena()->scissors.size(), 1u);
    ASSERT_EQ(hall()->scissors.size(), 1u);
    scissor* out = arena()->scissors[0];
    scissor* back = hall()->scissors[0];
    EXPECT_EQ(out->own_room, arena());
    EXPECT_EQ(out->other_room, hall());
    EXPECT_EQ(back->other_room, arena());
    const vec3 n = out->poly->normals->world_normal;
    const vec3 m = back->poly->normals->world_normal;
    EXPECT_NEAR(n.z, -1.0f, 1e-6f) << "the courtyard's side faces the courtyard";
    // Compared exactly and not within a margin: the second normal is expected to be the first with
    // its signs turned.
    EXPECT_EQ(m.x, -n.x);
    EXPECT_EQ(m.y, -n.y);
    EXPECT_EQ(m.z, -n.z);
    EXPECT_EQ(out->poly->tag, 6);
    EXPECT_EQ(out->poly->kind, polygon::kind_flat_portal);
    // The distance from the portal's centre to a corner, for half sizes of 100 and 110.
    EXPECT_NEAR(out->radius, std::hypot(100.0f, 110.0f), 1e-3f);

    EXPECT_EQ(arena()->find_scissor_to(hall()), out);
    EXPECT_EQ(arena()->is_same_or_neighbour(hall()), 1);
    EXPECT_EQ(world.first_scissor_toward(arena(), hall()), out);
    // The way from a room to itself has no scissor, so null is the answer here as well as for a
    // room that cannot be reached.
    EXPECT_EQ(world.first_scissor_toward(arena(), arena()), nullptr);
    // Space for the room itself and the 16 scissors a room can hold. The room comes at index 0 and
    // its neighbours after it.
    room* both[17]{};
    ASSERT_EQ(hall()->get_room_and_neighbours(both), 2);
    EXPECT_EQ(both[0], hall());
    EXPECT_EQ(both[1], arena());

    ASSERT_NE(arena()->camera_volumes, nullptr);
    EXPECT_EQ(arena()->camera_volumes->contains_point({0, 150, 0}), 1);
    EXPECT_EQ(arena()->camera_volumes->contains_point({0, 150, 560}), 1) << "the court, up to its walls";
    EXPECT_EQ(arena()->camera_volumes->contains_point({0, 200, 580}), 0) << "semi-axes 570, 399, 570";
    EXPECT_EQ(arena()->camera_volumes->contains_point({0, 620, 0}), 0);
    EXPECT_EQ(hall()->camera_volumes, nullptr);
    ASSERT_NE(hall()->light_spheres, nullptr) << "the light volume file makes light spheres";
    // A sphere for each torch and each chandelier.
    const light_sphere_list& spheres = *hall()->light_spheres;
    ASSERT_EQ(spheres.count(), static_cast<int32_t>(level::lights().size()));
    // New spheres go in at the front of the list, so the first light of the sample is found at the
    // last index.
    const light_sphere& oldest = spheres.sphere(spheres.count() - 1);
    EXPECT_EQ(oldest.radius, level::lights()[0].radius);
    EXPECT_EQ(oldest.centre.x, level::lights()[0].from.x) << "volume nodes are mirrored back";
}

// room_across_scissor judges a segment and resolve_room_of_point a single point, and for these
// cases the two must agree. Both start from the arena, so the hall is found through the gate.
TEST_F(level_test, points_and_segments_are_located_across_the_gate) {
    struct located {
        vec3 from, to;
        const char* segment_room;
        const char* point_room;  // of `to`, resolved from the arena
    };
    // The gate's plane is crossed somewhere past z 620: a point at 620 is still in the arena and
    // one at 700 is in the hall. The third case passes far to the side of the opening and still
    // changes rooms.
    const std::vector<located> cases{
        {{0, 100, 0}, {0, 100, 900}, "hall", "hall"},
        {{0, 100, 0}, {0, 100, 500}, "arena", "arena"},
        // Only the portal's plane counts, not its outline.
        {{500, 100, 0}, {500, 100, 700}, "hall", "hall"},
        {{0, 100, 619}, {0, 100, 620}, "arena", "arena"},
    };
    for (const located& c : cases) {
        EXPECT_STREQ(room::room_across_scissor(arena(), c.from, c.to)->name.data(), c.segment_room) << c.to.z;
        EXPECT_STREQ(room::resolve_room_of_point(arena(), c.to)->name.data(), c.point_room) << c.to.z;
    }
    // Without a room to start from there is no answer, and null is returned instead of a search
    // through the whole level.
    EXPECT_EQ(room::room_across_scissor(nullptr, {}, {}), nullptr);
    EXPECT_EQ(room::resolve_room_of_point(nullptr, {}), nullptr);
}

TEST_F(level_test, floor_heights_on_a_grid_match_the_level_as_designed) {
    struct floor_case {
        float x, y, z;
        const char* room_name;
        float height;
    };
    const float lift = level::lift_top;
    // The y of a case is the height to search from, and it chooses between floors lying over each
    // other. Over the pool, y 100 finds the water and y -20 the basin below it. At the lift, y 200
    // finds its top and y 50 the hall's floor.
    const std::vector<floor_case> cases{
        {0, 100, -450, "arena", 0.0f},
        {-450, 100, 450, "arena", 0.0f},
        // On the joints of flagstones: an edge counts as inside.
        {0, 100, -300, "arena", 0.0f},
        {-300, 100, 300, "arena", 0.0f},
        // The pool: the water, and the basin under it.
        {-150, 100, -150, "arena", level::water_level},
        {-150, -20, -150, "arena", level::pool_bottom},
        // Each step is 25 higher.
        {400, 200, -480, "arena", 25.0f},
        {400, 200, -440, "arena", 50.0f},
        {400, 200, -400, "arena", 75.0f},
        {400, 200, -360, "arena", 100.0f},
        // Boxes standing in the courtyard.
        {300, 100, 240, "arena", 60.0f},
        {-240, 400, 360, "arena", 300.0f},
        // The hall: its floor, the lift over it (stacked), the ramp and dais.
        {0, 100, 800, "hall", 0.0f},
        {180, 200, 960, "hall", lift},
        {180, 50, 960, "hall", 0.0f},
        {-175, 100, 1090, "hall", 25.0f},
        {-175, 100, 1200, "hall", level::dais_height},
        // The hall is the courtyard's neighbour: found from the courtyard too.
        {0, 100, 800, "arena", 0.0f},
        {3000, 100, 3000, "arena", no_floor},
    };
    for (const floor_case& c : cases) {
        // With 0 as the second argument a wrong room name in the table is not quietly taken for a
        // search without a room. The last two rows search from a room that does not hold the point
        // itself.
        room* r = world.get_room(c.room_name, 0);
        EXPECT_NEAR(world.floor_height(c.x, c.y, c.z, 0, r), c.height, 1e-3f)
            << c.x << ", " << c.y << ", " << c.z << " in " << c.room_name;
    }
    // Without a room every room is searched.
    EXPECT_NEAR(world.floor_height(180, 200, 960, 0, nullptr), lift, 1e-3f);
}

// The last argument of find_floor_polygon decides what happens when no floor lies under the point:
// 0 gives null, and 1 falls back to the lowest floor there. The fallback polygon is used again
// further down as a hint.
TEST_F(level_test, floor_edges_fallback_slope_and_the_water) {
    // A floor exactly 1.0 above the point is not under it, but is the lowest.
    EXPECT_EQ(world.find_floor_polygon(0, -1.0f, -450, arena(), 0), nullptr);
    polygon* lowest = world.find_floor_polygon(0, -1.0f, -450, arena(), 1);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(world.height_on_polygon(0, 0, -450, 0, lowest), 0.0f);
    // A null polygon is accepted and gives the no_floor height, so the result of a failed search
    // can be passed on unchecked.
    EXPECT_EQ(world.height_on_polygon(0, 0, 0, 0, nullptr), no_floor);

    vec3 slope{};
    world.floor_slope(slope, -175, 100, 1090, hall());
    EXPECT_NEAR(slope.x, 0.0f, 1e-5f);
    // The ramp climbs 0.5 for each unit of z, so downhill is toward smaller z and the component is
    // negative.
    EXPECT_NEAR(slope.z, -0.5f, 1e-5f) << "rise over run, pointing downhill";
    world.floor_slope(slope, 0, 100, 800, hall());
    EXPECT_EQ(vec3::length(slope), 0.0f);

    float water = 0.0f;
    // The success is the return value and the height goes out through the last argument. On a miss
    // over a room the height is overwritten with no_floor, so a caller cannot keep an earlier
    // value by accident.
    EXPECT_EQ(world.river_surface_height(-150, 500, -150, arena(), water), 1);
    EXPECT_NEAR(water, level::water_level, 1e-4f);
    // No river under the point: no success is reported.
    EXPECT_EQ(world.river_surface_height(0, 500, 800, hall(), water), 0);
    EXPECT_EQ(water, no_floor);
    EXPECT_EQ(world.river_surface_height(0, 0, 0, nullptr, water), 0);

    // A hint serves the next search only.
    polygon* hint[1]{lowest};
    // The hint holds just the courtyard's floor, which does not lie under the point in the hall,
    // so the hinted search fails. The same search repeated finds the lift, because the hint is
    // used up by then.
    world.set_floor_hint(hint, 1);
    EXPECT_EQ(world.find_floor_polygon(180, 200, 960, hall(), 0), nullptr);
    EXPECT_NE(world.find_floor_polygon(180, 200, 960, hall(), 0), nullptr);

    // Made with 1, the reference finds no polygon and reports a flat floor at 0 even with a world
    // attached. Made with 0 it passes the question to the world, as the height of 100 on the top
    // step shows.
    environment_reference alone(1, nullptr);
    alone.world = &world;
    EXPECT_EQ(alone.find_floor_polygon(0, 100, -450, arena()), nullptr);
    EXPECT_EQ(alone.floor_height(0, 100, -450, 0, arena()), 0.0f);
    environment_reference game(0, nullptr);
    game.world = &world;
    EXPECT_NEAR(game.floor_height(400, 200, -360, 0, arena()), 100.0f, 1e-3f);
}

TEST_F(level_test, the_mirrored_copy_loads_the_same_level) {
    envir mirrored;
    // The third argument asks for the version 2 form of the same level. Its x axis is mirrored in
    // the file, and loading has to undo that for the positions to agree.
    test_support::load_sample_level(mirrored, data_, 2);
    ASSERT_EQ(mirrored.fixture_count(), world.fixture_count());
    for (int32_t i = 0; i < world.fixture_count(); ++i) {
        const vec3 a = world.fixtures[static_cast<size_t>(i)]->polygonal_body::position;
        const vec3 b = mirrored.fixtures[static_cast<size_t>(i)]->polygonal_body::position;
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.z, b.z) << i;
    }
    EXPECT_EQ(mirrored.room_count, 2);
    // Start positions and the sky are not part of what version 2 brings here, so they stay empty
    // and "none".
    EXPECT_EQ(mirrored.start_positions.size(), 0u);
    EXPECT_STREQ(mirrored.sky_name.data(), "none");
    EXPECT_EQ(mirrored.scissor_set_count(), 2);
    // Version 2 has no room flag: only what the script lists is in a room.
    EXPECT_EQ(mirrored.get_room("arena", 0)->fixtures.size(), 4u);
    EXPECT_NEAR(mirrored.floor_height(300, 100, 240, 0, mirrored.get_room("arena", 0)), 60.0f, 1e-3f);
}

// clip_camera_segment moves the start in place and returns 1 when it did. That is why the start is
// set again before each further call.
TEST_F(level_test, the_camera_segment_stops_at_the_last_wall_before_its_end) {
    // From the middle of the hall out through its far wall (z 1240 to 1280):
    // only the wall's outer face points along the segment.
    vec3 start{0, 100, 900}, end{0, 100, 1400};
    EXPECT_EQ(room::clip_camera_segment(&world, hall(), start, end, 1.0f, 0.0f, -1.0f, 0, nullptr), 1);
    // Of the wall's two faces the inner one at 1240 looks back against the segment and is passed
    // over. The start ends on the outer one at 1280.
    EXPECT_NEAR(start.z, 1280.0f, 1e-3f);
    EXPECT_NEAR(start.y, 100.0f, 1e-3f);
    // Pulled halfway back toward the end.
    start = {0, 100, 900};
    room::clip_camera_segment(&world, hall(), start, end, 0.5f, 0.0f, -1.0f, 0, nullptr);
    // The wall is at 1280 and the end at 1400, so a factor of 0.5 leaves the start at 1280 + 0.5 *
    // 120 = 1340. A factor of 1 keeps it on the wall.
    EXPECT_NEAR(start.z, 1340.0f, 1e-3f);
    // A segment that meets no wall.
    start = {0, 100, 900};
    vec3 near_end{0, 100, 1000};
    EXPECT_EQ(room::clip_camera_segment(&world, hall(), start, near_end, 1.0f, 0.0f, -1.0f, 0, nullptr), 0);
    EXPECT_EQ(start.z, 900.0f);
    // From outside in, the wall's inner face is the one that points along.
    vec3 outside{0, 100, 1400}, inside{0, 100, 900};
    EXPECT_EQ(room::clip_camera_segment(&world, hall(), outside, inside, 1.0f, 0.0f, -1.0f, 0, nullptr), 1);
    // The same wall crossed the other way stops the start at 1240. The result depends on the
    // direction and not just on which wall is met.
    EXPECT_NEAR(outside.z, 1240.0f, 1e-3f);
}

TEST_F(level_test, the_standoff_lifts_the_camera_off_surfaces_it_runs_along) {
    // Rising from 2 over the hall's floor, along a slope that never crosses
    // it: with a standoff of 10 the start is lifted to 10 over the floor
    // when the segment runs within 0.707 of the floor's normal, not beyond.
    polygon* floor = world.find_floor_polygon(0, 100, 900, hall(), 0);
    ASSERT_NE(floor, nullptr);
    // The numbers below need a normal that points straight up, since the direction's y component
    // then is its share along the normal.
    ASSERT_EQ(floor->normals->world_normal.y, 1.0f);
    struct run {
        float facing;  // the segment's direction along the normal
        int32_t moved;
        float start_y;
    };
    // The limit is about 0.707. A share of 0.6 lies under it and the start rises from 2 to 10,
    // while 0.75 lies over it and the start stays at 2.
    for (const run& r : {run{0.6f, 1, 10.0f}, run{0.75f, 0, 2.0f}}) {
        // The x component makes the length 1: for 0.6 it is the root of 1 - 0.36, which is 0.8.
        // With another length, y would no longer be the share along the normal.
        const vec3 u{std::sqrt(1.0f - r.facing * r.facing), r.facing, 0.0f};
        vec3 start{0, 2, 900};
        vec3 end = start + u * 100.0f;
        // The caller names the polygons to test, here the floor alone, so no wall of the hall can
        // move the start.
        polygon* candidates[1]{floor};
        EXPECT_EQ(room::clip_camera_segment(&world, hall(), start, end, 1.0f, 10.0f, -1.0f, 1, candidates), r.moved)
            << r.facing;
        EXPECT_NEAR(start.y, r.start_y, 1e-4f) << r.facing;
    }
}

// Degrees become 256ths of a turn. -90 is -64 and wraps to 192, and 450 is one turn and 90, which
// gives 64. With true the result is negated and left unwrapped: 30 is 21.3, cut to 21, and comes
// out as -21.
TEST(terrain_angles, version_2_angles_and_kinds) {
    EXPECT_EQ(terrain_angle(-90.0f, false), 192);
    EXPECT_EQ(terrain_angle(450.0f, false), 64);
    EXPECT_EQ(terrain_angle(30.0f, true), -21);
    EXPECT_EQ(terrain_angle(720.0f, false), 0);
    // Taking 360 off a float of this size changes nothing, so a loop that wraps by repeated
    // subtraction would never finish. The call has to return and its result must not be negative.
    EXPECT_EQ(terrain_angle(1.0e30f, false) >= 0, true) << "a huge angle ends";
    // Version 2 has no flags for the kind, so the file name decides, whatever its case. This name
    // has both trigger and light in it, and trigger must win.
    EXPECT_EQ(terrain_v2_kind("lvl\\TrigLight.off"), terrain_object_kind::trigger_set);
    EXPECT_EQ(terrain_v2_kind("lvl\\Scis.off"), terrain_object_kind::scissor_set);
    EXPECT_EQ(terrain_v2_kind("lvl\\cam_vol.off"), terrain_object_kind::scissor_set);
    EXPECT_EQ(terrain_v2_kind("lvl\\LIGHTS.off"), terrain_object_kind::light_set);
    EXPECT_EQ(terrain_v2_kind("lvl\\door.off"), terrain_object_kind::fixture);
}

// Small terrains around one model of one floor quad.
class terrain_test : public data_set_test {
protected:
    // Writes a small level's worth of files once for each test: a floor quad under several names
    // and a sprite list with its picture. A test then adds just the terrain that shows its point.
    void SetUp() override {
        data_set_test::SetUp();
        // The level's files are loose files, not packs.
        g_packs_on = 0;
        test_support::write_impact_sound_list(data_);
        writers::typed_off quad;
        quad.surfaces.emplace_back();
        quad.surfaces.back().name = "s";
        quad.types.push_back(writers::off_standard_type("floor"));
        // A flat square from -10 to 10 in x and z at height 0. The order of the corners matters,
        // because it decides which side the face looks to, and a floor has to look up.
        const int32_t a = quad.add_world_vertex({-10, 0, -10}), b = quad.add_world_vertex({-10, 0, 10}),
                      c = quad.add_world_vertex({10, 0, 10}), d = quad.add_world_vertex({10, 0, -10});
        quad.add_world_face("floor", "s", {a, b, c, d});
        // The names are part of the tests: B.OFF has its extension in capitals, dup.off and
        // Dup.off differ in case alone, and named_after_it.off is 18 characters long, over the
        // limit of 15.
        for (const char* name : {"a.off", "B.OFF", "dup.off", "Dup.off", "named_after_it.off"})
            write_data(std::string("lvl/") + name, quad.text());
        // A sprite list of one sprite.
        writers::typed_off sprites;
        sprites.surfaces.emplace_back();
        sprites.surfaces.back().name = "lamp";
        sprites.surfaces.back().texture_image = "lamp.bmp";
        // The second number is the height, which the test of the sprite line expects back as 20.
        sprites.surfaces.back().texture_size = {10, 20, 1};
        write_data("lvl/spr.off", sprites.text());
        writers::bmp_picture lamp;
        lamp.width = lamp.height = 8;
        lamp.pixels.assign(64, 9);
        const std::vector<uint8_t> bmp = writers::bmp_bytes(lamp);
        write_data("lvl/lamp.bmp", std::string(bmp.begin(), bmp.end()));
    }
    // Writes the terrain over the one before and opens it into the same world. It does not clear
    // the world, so a test that loads a second time has to call clear() in between.
    void load(const writers::ter_file& t) {
        // The world asks the level through the reference, as in play.
        reference_.world = &world;
        g_environment_reference = &reference_;
        write_data("lvl/t.ter", t.text());
        open_terrain(world, "lvl\\t.ter", "lvl\\", "lvl\\");
    }
    // A terrain of these objects with the rest of its fields at their defaults, for tests in which
    // just the objects matter.
    static writers::ter_file with(std::vector<writers::ter_object> objects) {
        writers::ter_file t;
        t.objects = std::move(objects);
        return t;
    }
    void TearDown() override {
        delete_all_sprites();
        // Cleared only if it still points to this fixture's member, which is about to be
        // destroyed. A reference set by someone else is left as it is.
        if (g_environment_reference == &reference_) g_environment_reference = nullptr;
        data_set_test::TearDown();
    }
    // Declared before the world so that it is destroyed after it, and the world's end can still
    // find the reference whole.
    environment_reference reference_{0, nullptr};
    envir world;
};

// Flag 0x8000 makes an object a room under its own name. Just the .off ending is taken away, in
// any case, and the name is looked up without regard to case, so B.OFF becomes the room found as
// "b".
TEST_F(terrain_test, rooms_are_named_after_models_without_an_off_extension) {
    load(with({{"B.OFF", {}, 0x8000}, {"a.off.v2", {}, 0x8000}, {"a.off", {1, 0, 0}, 0x0001, {}, true},
               {"spr.off", {}, 0x0011}}));
    EXPECT_EQ(world.room_count, 2);
    EXPECT_NE(world.get_room("b", 1), nullptr);
    EXPECT_NE(world.get_room("a.off.v2", 1), nullptr) << "another extension stays in the name";
    ASSERT_EQ(world.fixture_count(), 3) << "the sprite line reads no floats and makes no fixture";
    // The third object, placed at 1 file unit in x.
    EXPECT_EQ(world.fixtures[2]->polygonal_body::position.x, 60.0f);
    // The room holds its own model. The plain fixture a.off, which has no room flag, is not added
    // to it.
    EXPECT_EQ(world.get_room("b", 0)->fixtures.size(), 1u);
    ASSERT_EQ(sprite_list.count(), 1) << "the sprite line made its sprite";
    EXPECT_FLOAT_EQ(sprite_list[0]->height, 20.0f);
    EXPECT_EQ(sprite_list[0]->room, world.get_room("b", 0)) << "on the floor of the room below it";
    delete_all_sprites();
}

TEST_F(terrain_test, breakable_and_boxed_fixtures_join_their_lists_up_to_63_each) {
    // The quad's text is read back and used again for the shard and the 64 fixtures, so they all
    // have the same valid shape.
    const std::string quad = test_support::read_file(data_ / "lvl" / "a.off");
    write_data("SHARDS/crate/crate.LST", "lst 1\nz_crash.wav\n1\nbit.off\n");
    write_data("SHARDS/crate/bit.off", quad);
    writers::typed_off plate;
    plate.surfaces.emplace_back();
    plate.surfaces.back().name = "s";
    plate.types.push_back(writers::off_trigger_type("t", false, "anyone", "high", false, 0, 360));
    const int32_t a = plate.add_world_vertex({0, 0, 0}), b = plate.add_world_vertex({0, 0, 10}),
                  c = plate.add_world_vertex({10, 0, 0});
    plate.add_world_face("t", "s", {a, b, c});
    write_data("lvl/t_trig.off", plate.text());
    // A trigger set with both flags, then 64 fixtures with both.
    std::vector<writers::ter_object> objects{{"t_trig.off", {}, 0x0100 | 0x0400 | 0x0800}};
    for (int32_t i = 0; i < 64; ++i) {
        // Each fixture needs its own file and name, since a name used twice ends the program.
        const std::string name = "b" + std::to_string(i) + ".off";
        write_data("lvl/" + name, quad);
        objects.push_back({name, {}, 0x0400 | 0x0800});
    }
    load(with(objects));
    // The load itself goes on past the limit: all 64 fixtures exist, and the last is just not
    // breakable.
    EXPECT_EQ(world.breakable_count(), 63) << "the 64th is refused";
    EXPECT_EQ(world.fixture_box_count(), 63);
    EXPECT_EQ(world.breakables[0]->body, world.fixtures[0].get()) << "only fixtures are listed";
    EXPECT_EQ(world.fixture_boxes[0]->body, world.fixtures[0].get());
    EXPECT_EQ(shard_sets::count(), 1) << "one set serves them all";
    // Called directly with the list full, the function answers 0 and does not stop the program.
    EXPECT_EQ(world.add_breakable_fixture(world.fixtures[63].get(), "crate"), 0);
    // A new level starts with every list empty.
    world.clear();
    // The shard sets are shared outside the world, so clearing the level has to empty them as
    // well.
    EXPECT_EQ(shard_sets::count(), 0);
    load(with({{"a.off", {}, 0}}));
    EXPECT_EQ(world.breakable_count(), 0);
    EXPECT_EQ(world.fixture_box_count(), 0);
}

// The texture is looked for while the level loads, so that a missing file shows at once and not
// when the first body catches fire.
TEST_F(terrain_test, a_lava_object_loads_the_fire_texture_with_the_level) {
    const writers::ter_file lava = with({{"a.off", {}, 0x0040}});
    try {
        // Expected to throw. The failure on the next line is reached only if the load succeeds
        // without the texture.
        load(lava);
        ADD_FAILURE() << "a lava level without its fire texture loaded";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("LVAFIRE"), std::string::npos) << e.what();
    }
    // The load that failed halfway may have left objects in the world, so it is cleared before the
    // same terrain is loaded again.
    world.clear();
    writers::bmp_picture fire;
    fire.width = fire.height = 8;
    fire.pixels.assign(64, 5);
    const std::vector<uint8_t> bmp = writers::bmp_bytes(fire);
    write_data("lvl/LVAFIRE.bmp", std::string(bmp.begin(), bmp.end()));
    // Counted after the picture is written and before the load, so that a texture kept by the load
    // would show as a difference.
    const int32_t tmaps = tmap_list.count();
    load(lava);
    EXPECT_EQ(tmap_list.count(), tmaps) << "its placed texture is given back at once";
    // The flag of one object reaches each of its polygons. The contact code looks at the polygon a
    // body stands on and not at the object.
    for (const polygon& p : world.fixtures[0]->polygons) {
        EXPECT_EQ(p.kind, 3);
        EXPECT_NE(p.flags & floor_flags::lava_bed, 0u);
    }
}

// Faults in the file throw an error that the caller can catch, unlike the faults in the next test.
// The message must name the file, so that the faulty level can be found.
TEST_F(terrain_test, bad_counts_and_names_are_refused_naming_the_file) {
    struct bad {
        const char* what;
        writers::ter_file file;
    };
    writers::ter_file many_starts;
    many_starts.start_positions.assign(65, {});
    writers::ter_file many_zones;
    // Each zone carries 21 links as well, one for every zone in the table, so that the file agrees
    // with itself and the count is what gets refused.
    many_zones.zones.assign(21, {{}, std::vector<int32_t>(21, 0)});
    const std::vector<bad> cases{
        {"65 start positions", many_starts},
        {"21 zones", many_zones},
        {"a name longer than its buffer", with({{std::string(64, 'n'), {}, 0}})},
        {"a fixture name longer than 15", with({{"named_after_it.off", {}, 0}})},
    };
    for (const bad& c : cases) {
        // Cleared for each case, so that what one refused file left behind cannot cause the error
        // of the next.
        world.clear();
        write_data("lvl/t.ter", c.file.text());
        try {
            open_terrain(world, "lvl\\t.ter", "lvl\\", "lvl\\");
            ADD_FAILURE() << c.what << " was read";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find("t.ter"), std::string::npos) << c.what << ": " << e.what();
        }
    }
    world.clear();
    // Written by hand, because the text needs a position that is not a number. Reading it as a
    // float would succeed, so the value itself has to be checked.
    write_data("lvl/t.ter", "ter 1\n0\n1\na.off nan 0 0 0 0\nnone - 0 0\n");
    EXPECT_THROW(open_terrain(world, "lvl\\t.ter", "lvl\\", "lvl\\"), file_error) << "a NaN position";
}

// Each EXPECT_EXIT runs its statement in a child process. The world of the test itself is not
// touched by these failing loads, and the later checks start from a good state.
TEST_F(terrain_test, fatal_terrain_faults_stop_the_program) {
    writers::ter_file schemes;
    schemes.light_schemes.assign(9, {});
    EXPECT_EXIT(load(schemes), ::testing::ExitedWithCode(255), "Too Many Light Schemes in open_terrain\\(\\)");
    // The two names differ in case alone and still clash, because fixture names are compared
    // without regard to case.
    EXPECT_EXIT(load(with({{"dup.off", {}, 0}, {"Dup.off", {}, 0}})), ::testing::ExitedWithCode(255),
                "Fixture name not unique: Dup.off");
    EXPECT_EXIT(load(with({{"gone.off", {}, 0}})), ::testing::ExitedWithCode(255),
                "error in fixture::open_fixture");
    // An empty level loaded in the test's own process, with one start position added. That makes
    // index 0 the valid one, and the calls below try the index just past it and a negative one.
    load(with({}));
    vec3 out{};
    world.add_start_position({1, 2, 3});
    EXPECT_EXIT(world.get_start_position(out, 1), ::testing::ExitedWithCode(255),
                "Event parsing error: Too few start positions.");
    EXPECT_EXIT(world.get_start_position(out, -1), ::testing::ExitedWithCode(255), "Too few start positions.");
    // The 0 asks for the fixture as one that must exist, so the miss is fatal here.
    EXPECT_EXIT(world.get_fixture("none", 0), ::testing::ExitedWithCode(255),
                "Bad Fixture name passed to envir::get_fixture\\(\\): none\\(0\\)");
    // A name of 32 characters is refused outright and not shortened, since two long names could
    // otherwise end up as the same room.
    EXPECT_EXIT(world.find_or_add_room(std::string(32, 'r').c_str()), ::testing::ExitedWithCode(255),
                "Room name too long");
}

TEST_F(terrain_test, clearing_forgets_the_previous_level) {
    load(with({{"a.off", {}, 0x8000}, {"B.OFF", {}, 0}}));
    ASSERT_EQ(world.fixture_count(), 2);
    world.add_start_position({});
    world.clear();
    // None of the counts can be negative, so a sum of zero means that each of them is zero.
    EXPECT_EQ(world.fixture_count() + world.room_count + world.scissor_set_count(), 0);
    EXPECT_EQ(world.polygon_table.size() + world.start_positions.size(), 0u);
    load(with({{"a.off", {}, 0}}));
    EXPECT_EQ(world.fixture_count(), 1) << "the name of the last level's fixture is free again";
    // Whichever call comes first makes the room and the other finds it, so the count stays at 1.
    EXPECT_EQ(world.find_or_add_room("Hall"), world.find_or_add_room("HALL"));
    EXPECT_EQ(world.room_count, 1);
}

// Three rooms in a row, a-b and b-c, and a volume file with three nodes.
TEST_F(terrain_test, the_shortest_way_between_rooms_starts_with_its_first_scissor) {
    // The level is nothing but a scissor file. The rooms a, b and c come into being because the
    // scissor types name them.
    writers::typed_off s;
    s.surfaces.emplace_back();
    s.surfaces.back().name = "s";
    s.types.push_back(writers::off_scissor_type("ab", "a", "b"));
    s.types.push_back(writers::off_scissor_type("bc", "b", "c"));
    // One triangle for each portal, at z 0 between a and b and at z 100 between b and c. Three
    // corners are enough to give the portal a plane.
    for (float z : {0.0f, 100.0f}) {
        const int32_t v0 = s.add_world_vertex({-10, 0, z}), v1 = s.add_world_vertex({-10, 10, z}),
                      v2 = s.add_world_vertex({10, 10, z});
        s.add_world_face(z == 0.0f ? "ab" : "bc", "s", {v0, v1, v2});
    }
    write_data("lvl/row_scis.off", s.text());
    load(with({{"row_scis.off", {}, 0x200}}));
    room* a = world.get_room("a", 0);
    room* b = world.get_room("b", 0);
    room* c = world.get_room("c", 0);
    // The way from a to c takes two scissors, and the answer is the one to go through now. Room a
    // has a single scissor, so it must be that one.
    EXPECT_EQ(world.first_scissor_toward(a, c), a->scissors[0]);
    EXPECT_EQ(world.first_scissor_toward(c, a), c->scissors[0]);
    // Room b has a scissor on either side, so here the search has to choose the right one.
    EXPECT_EQ(world.first_scissor_toward(b, c), b->find_scissor_to(c));
    room* alone = world.find_or_add_room("alone");
    // A room without scissors cannot be reached. The search has to end with null and not go round
    // between a, b and c.
    EXPECT_EQ(world.first_scissor_toward(a, alone), nullptr);

    s.types.push_back(writers::off_volume_type("v", "positive", "a"));
    // The volume is added to the same builder, so the scissors stay valid and its three nodes are
    // the one new thing in the file.
    s.volumes.push_back({"v", {1, 1, 1}, {}, {{{0, 0, 0}, 1.0f}, {{0, 0, 5}, 1.0f}, {{0, 0, 9}, 1.0f}}});
    write_data("lvl/row_scis.off", s.text());
    world.clear();
    try {
        load(with({{"row_scis.off", {}, 0x200}}));
        ADD_FAILURE() << "three nodes were read";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("unsupported number of nodes (3)"), std::string::npos) << e.what();
    }
}

// The second row turns about all three axes, so that a wrong order of the product shows. The first
// has a roll alone and shows its sign.
TEST_F(terrain_test, version_2_turns_each_fixture_by_heading_pitch_and_the_negated_roll) {
    struct turned {
        vec3 angles;  // heading, pitch, roll in degrees
        int32_t heading, pitch, roll;  // 256ths, the roll taken + 256
    };
    // 30 degrees is 21 after cutting, and negated it is 256 - 21 = 235. The pitch of -45 is -32
    // and wraps to 224, and the heading of 90 is 64.
    for (const turned& t : {turned{{0, 0, 30}, 0, 0, 235}, turned{{90, -45, 30}, 64, 224, 235}}) {
        writers::ter_file v2;
        v2.version = 2;
        v2.objects = {{"a.off", {1, 0, 2}, 0, t.angles}};
        world.clear();
        load(v2);
        ASSERT_EQ(world.fixture_count(), 1);
        const fixture& f = *world.fixtures[0];
        // The expected rotation is built here step by step from the three single ones, without the
        // loader's own code. The order is heading, pitch, roll, and it must not be changed,
        // because rotations about different axes do not commute.
        so3 ry{}, rx{}, rz{};
        ry.set_y_rotation(t.heading);
        rx.set_x_rotation(t.pitch);
        rz.set_z_rotation(t.roll);
        const so3 yx = ry.multiply(rx);
        const so3 want = yx.multiply(rz);
        for (size_t i = 0; i < f.vertices.size(); ++i) {
            vec3 at{};
            want.transform_vec(f.vertices[i].model, at);
            // Version 2 mirrors x: 1 file unit is -60.
            at = at + vec3{-60.0f, 0.0f, 120.0f};
            EXPECT_NEAR(f.vertices[i].world.x, at.x, 1e-3f) << i;
            EXPECT_NEAR(f.vertices[i].world.y, at.y, 1e-3f) << i;
            EXPECT_NEAR(f.vertices[i].world.z, at.z, 1e-3f) << i;
            // A roll alone of 30 turns the quad's +x edge down, x towards -y.
            if (t.heading == 0 && t.pitch == 0 && f.vertices[i].model.x > 0) {
                EXPECT_LT(f.vertices[i].world.y, -1.0f) << i;
            }
        }
    }
}

// The level's folder decides about the pulse, not its objects: all these terrains are empty. The
// name is matched in capitals too, and "lav" shows that part of the word is not enough.
TEST_F(terrain_test, lava_and_tent_levels_pulse_their_palette_entries) {
    struct level_kind {
        const char* folder;
        int32_t low, high;  // 0, 0 for none
    };
    const level_kind kinds[] = {{"LAVAPIT", 240, 246}, {"tent_camp", 248, 251}, {"lvl", 0, 0}, {"lav", 0, 0}};
    for (const level_kind& k : kinds) {
        // The event table is global, so it is emptied for each folder. Otherwise the count of 1
        // would include the pulse of the one before.
        delete_all_events();
        const std::string folder = std::string(k.folder) + "\\";
        write_data(std::string(k.folder) + "/t.ter", with({}).text());
        world.clear();
        // Opened directly, because load() always uses the folder lvl.
        open_terrain(world, (folder + "t.ter").c_str(), folder.c_str(), folder.c_str());
        if (k.low == 0) {
            EXPECT_EQ(event_table.count(), 0) << k.folder;
            continue;
        }
        ASSERT_EQ(event_table.count(), 1) << k.folder;
        const auto* found = dynamic_cast<const color_oscillator*>(event_table[0]);
        ASSERT_NE(found, nullptr) << k.folder;
        const color_oscillator& e = *found;
        // The id ties the effect to the startup event, so the level script does not have to start
        // it.
        EXPECT_EQ(e.id, intern_event_name("startup")) << "it starts with the startup blocks";
        EXPECT_EQ(e.low, k.low) << k.folder;
        EXPECT_EQ(e.high, k.high) << k.folder;
        EXPECT_EQ(e.manager, &palette_manager_object);
        const oscillator& w = *e.wave;
        // The values are stored as given and not computed, so they can be compared exactly. The
        // offset and the amplitude of the pulse add up to 1.0, and those of the drift below it to
        // 0.
        EXPECT_EQ(w.frequency, 0.4f);
        EXPECT_EQ(w.period, 1.0f);
        EXPECT_EQ(w.amplitude, 0.1f);
        EXPECT_EQ(w.offset, 0.9f);
        EXPECT_EQ(w.phase, 0.0f);
        ASSERT_NE(w.child, nullptr) << "the slow drift under the pulse";
        EXPECT_EQ(w.child->frequency, 0.1f);
        EXPECT_EQ(w.child->amplitude, 0.05f);
        EXPECT_EQ(w.child->offset, -0.05f);
        EXPECT_EQ(w.child->phase, 0.5f);
        // The chain ends after the drift: two waves and no more.
        EXPECT_EQ(w.child->child, nullptr);
    }
    delete_all_events();
}

// A level held in static storage, as a benchmark or a fuzz run keeps it, is
// taken apart at exit after everything made while it loaded: the program's
// lists its parts leave (the entity map, the live water surfaces) must still
// be there then. The sanitizers stop the program on a read of freed memory.
using level_exit_test = data_set_test;

// Statics are destroyed in the reverse order of their construction. A list first made while the
// level loads is younger than the level and would go before it, and the level would then leave a
// list that is already gone.
TEST_F(level_exit_test, a_level_in_static_storage_is_taken_apart_at_exit_before_the_lists_it_leaves) {
    g_packs_on = 0;
    // The level alone, and the game that owns it (whose end also empties
    // the entity names and deletes the sprites).
    EXPECT_EXIT(
        {
            static envir world;
            test_support::load_sample_level(world, data_);
            if (world.water_count() != 1 || world.fixture_count() == 0) std::exit(3);
            // The game deletes the level's sprites with the level.
            delete_all_sprites();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Here the game's own end has to delete the sprites, so the test does not do it first.
    EXPECT_EXIT(
        {
            static game held;
            test_support::load_sample_level(held.environment, data_);
            if (held.environment.water_count() != 1) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(room_lists, lists_are_bounded_and_removal_takes_the_later_entry) {
    room r;
    // Sized once and never grown, so the pointers handed to the room stay valid.
    std::vector<scissor> scissors(17);
    for (scissor& s : scissors) r.add_scissor(&s);
    // The bound agrees with the array of 17 that get_room_and_neighbours is given above: 16
    // neighbours and the room itself.
    EXPECT_EQ(r.scissors.size(), 16u) << "the 17th scissor is refused";
    EXPECT_EQ(r.add_scissor(nullptr), 0);
    polygonal_body body;
    // The same body goes in each time, so the list does not refuse duplicates. What stops it is
    // the limit of 256.
    for (int32_t i = 0; i < 300; ++i) r.add_fixture(&body);
    EXPECT_EQ(r.fixtures.size(), 256u);
    // One call takes out one entry and leaves the other 255, so a body that was added twice has to
    // be removed twice.
    r.remove_fixture(&body);
    EXPECT_EQ(r.fixtures.size(), 255u);

}

}  // namespace
