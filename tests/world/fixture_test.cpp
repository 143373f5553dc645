/*
 * Builds small models as text, writes them to a level folder, constructs fixtures from them and
 * checks what the constructor derives: name id, centre, footprint, ground flags, translucency,
 * lava height and crushers. Other tests change a fixture afterwards, through transform, the room
 * lists or the polygon layers, and check that the derived values follow. Construction also reaches
 * shared state: the body registry, the entity names and the crusher list behind g_level_crushers.
 * That pointer has to be set before a model with crusher faces is loaded. Bad input ends in an
 * exception or, for a missing model, in the process exiting.
 */
#include "world/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fixture_models.h"
#include "world/crusher.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture_links.h"
#include "world/rigid_body.h"
#include "world/room.h"

namespace {

using test_support::add_quad;
using test_support::flat_plate_model;

class fixture_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        // The models lie in a plain level folder, not in a pack.
        g_packs_on = 0;
        g_fixture_links = default_fixture_links();
        // Fixtures add their crusher faces to the list behind this pointer while they are being
        // constructed, so it is set before a test makes one.
        g_level_crushers = &crushers_;
    }
    void TearDown() override {
        // crushers_ dies with the test object, so the global pointer must not outlast it.
        g_level_crushers = nullptr;
        data_set_test::TearDown();
    }
    void write_model(const std::string& name, const writers::typed_off& model) {
        // Written with a forward slash but opened by the fixtures as "lvl\\" plus the name; both
        // lead to the same file.
        write_data("lvl/" + name, model.text());
    }

    crusher_list crushers_;
};

TEST_F(fixture_test, construction_names_places_and_measures_the_fixture) {
    writers::typed_off model = flat_plate_model(40.0f, 0.0f);
    // A post that rises 30 above the plate and reaches 50 out in x.
    add_quad(model, "post", {{50.0f, 0.0f, 0.0f}, {50.0f, 30.0f, 0.0f}, {50.0f, 30.0f, 10.0f}, {50.0f, 0.0f, 10.0f}});
    write_model("gate.off", model);

    fixture gate("lvl\\gate.off", "lvl\\", "lvl\\", 100.0f, 20.0f, -5.0f, 7);
    EXPECT_EQ(gate.index, 7);
    // Relit as it moves, and lit with the level like every body from a file.
    EXPECT_EQ(gate.lighting_mode, rigid_body::relit_when_moved);
    ASSERT_GE(rigid_body_registry.count(), 1);
    EXPECT_EQ(rigid_body_registry[rigid_body_registry.count() - 1], static_cast<rigid_body*>(&gate));
    // The id comes from the file name alone, without the folder.
    EXPECT_EQ(gate.id, intern_entity_name("gate.off", 0).index);
    EXPECT_EQ(find_entity(gate.id), static_cast<entity*>(&gate));
    ASSERT_EQ(gate.polygons.size(), 2u);
    // The lowest vertex lies at the origin's height.
    EXPECT_FLOAT_EQ(gate.base_height, 0.0f);
    // Local centre: mean of the eight vertices.
    EXPECT_FLOAT_EQ(gate.centre.x, (0 + 0 + 40 + 40 + 50 * 4) / 8.0f);
    EXPECT_FLOAT_EQ(gate.centre.y, 30.0f * 2 / 8.0f);
    EXPECT_FLOAT_EQ(gate.centre.z, (0 + 40 + 40 + 0 + 0 + 0 + 10 + 10) / 8.0f);
    const float cx = gate.centre.x, cz = gate.centre.z;
    // The radius reaches from the centre to the farthest vertex, measured in x and z only. That is
    // (0, 40): the square root of 35² + 27.5², about 44.5.
    EXPECT_FLOAT_EQ(gate.footprint_radius, std::sqrt((0 - cx) * (0 - cx) + (40 - cz) * (40 - cz)));
    EXPECT_FLOAT_EQ(gate.rotation_centre.x, 100.0f + cx);
    EXPECT_FLOAT_EQ(gate.rotation_centre.z, -5.0f + cz);
    EXPECT_FLOAT_EQ(gate.vertices[0].world.x, 100.0f);
    EXPECT_FLOAT_EQ(gate.vertices[0].world.y, 20.0f);
    EXPECT_FLOAT_EQ(gate.lava_bed_height, 120.0f);
    EXPECT_EQ(gate.translucent_count, 0);
    // One entry per polygon; 255 means that it has no layer.
    EXPECT_EQ(gate.layers, (std::vector<uint8_t>{255, 255}));
    // The plate is ground, the post is not.
    EXPECT_EQ(gate.polygons[0].shading_word, 1);
    EXPECT_EQ(gate.polygons[1].shading_word, 0);
    // Polygon world centres follow the body.
    EXPECT_FLOAT_EQ(gate.polygons[0].world_centroid.x, 120.0f);
    EXPECT_FLOAT_EQ(gate.polygons[0].world_centroid.y, 20.0f);
}

TEST_F(fixture_test, the_ground_flag_needs_a_normal_y_above_0_7) {
    // Ramps rising by `rise` over a run of 10 in x: normal y = 10 / sqrt(100 + rise²).
    struct ramp {
        float rise;
        int32_t ground;
    };
    // A rise of 10 gives 10 / 14.142 = 0.7071, just above the bound; 10.3 gives 10 / 14.356 =
    // 0.6966, just below it.
    const ramp ramps[] = {{0.0f, 1}, {10.0f, 1}, {10.3f, 0}, {40.0f, 0}};
    writers::typed_off model;
    {
        writers::off_surface_text plain;
        plain.name = "plain";
        model.surfaces.push_back(plain);
    }
    for (size_t i = 0; i < std::size(ramps); ++i) {
        // Each ramp gets its own strip, 10 wide with a gap of 10, so the quads share no edge.
        const float z = 20.0f * static_cast<float>(i);
        const float r = ramps[i].rise;
        add_quad(model, "ramp" + std::to_string(i),
                 {{0.0f, 0.0f, z}, {0.0f, 0.0f, z + 10.0f}, {10.0f, r, z + 10.0f}, {10.0f, r, z}});
    }
    write_model("ramps.off", model);
    fixture ramps_fixture("lvl\\ramps.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
    for (size_t i = 0; i < std::size(ramps); ++i) {
        const polygon& p = ramps_fixture.polygons[i];
        EXPECT_NEAR(p.normals->world_normal.y, 10.0f / std::sqrt(100.0f + ramps[i].rise * ramps[i].rise), 1e-5f);
        EXPECT_EQ(p.shading_word, ramps[i].ground) << "rise " << ramps[i].rise;
    }
    // Turned on its side, the plate stops being ground at the next transform.
    ramps_fixture.polygonal_body::orientation.set_z_rotation(64);
    // Writing the orientation does not touch the polygons; transform recomputes the world normals
    // and the ground flag from it.
    ramps_fixture.transform();
    EXPECT_EQ(ramps_fixture.polygons[0].shading_word, 0);
    // Exactly at the bound: a normal of height 0.7 is not ground, the next
    // float above it is.
    ramps_fixture.polygonal_body::orientation.set_identity();
    struct bound {
        float y;
        int32_t ground;
    };
    for (const bound b : {bound{0.7f, 0}, bound{std::nextafter(0.7f, 1.0f), 1}}) {
        // The z part keeps the vector at unit length: for y = 0.7 it is the square root of 0.51,
        // about 0.714.
        ramps_fixture.normals[0].model_normal = {0.0f, b.y, std::sqrt(1.0f - b.y * b.y)};
        ramps_fixture.transform();
        ASSERT_EQ(ramps_fixture.polygons[0].normals->world_normal.y, b.y);
        EXPECT_EQ(ramps_fixture.polygons[0].shading_word, b.ground) << b.y;
    }
}

TEST_F(fixture_test, the_model_name_must_hold_a_lower_or_upper_case_off_extension) {
    write_model("door.off", flat_plate_model(10.0f, 0.0f));
    write_model("lid.OFF", flat_plate_model(10.0f, 0.0f));
    // Text after the extension is cut off.
    fixture door("lvl\\door.off.old", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(door.polygons.size(), 1u);
    // The cut applies only to the file that is opened; the id is still made from the whole name.
    EXPECT_EQ(door.id, intern_entity_name("door.off.old", 0).index);
    fixture lid("lvl\\lid.OFF", "", "lvl\\", 0.0f, 0.0f, 0.0f, 1);
    EXPECT_EQ(lid.polygons.size(), 1u);
    // Mixed case, another extension and no extension. door.off does exist, so it is the name that
    // is refused here.
    for (const char* refused : {"lvl\\door.Off", "lvl\\door.obj", "lvl\\door"}) {
        try {
            fixture bad(refused, "", "lvl\\", 0.0f, 0.0f, 0.0f, 2);
            ADD_FAILURE() << refused << " was accepted";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Only .off's allowed in .ter file.") << refused;
        }
    }
}

TEST_F(fixture_test, a_missing_model_is_a_fatal_stop) {
    // The statement runs in a child process, so the exit with 255 does not end the test run. The
    // brackets and stars are escaped because the expected text is a regular expression.
    EXPECT_EXIT(fixture("lvl\\none.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0), ::testing::ExitedWithCode(255),
                "error in fixture::open_fixture\\(char\\*,char\\*\\)");
}

TEST_F(fixture_test, two_fixtures_of_one_base_name_share_the_id_and_the_first_stays_found) {
    write_model("twin.off", flat_plate_model(10.0f, 0.0f));
    write_data("other/twin.off", flat_plate_model(10.0f, 0.0f).text());
    fixture first("lvl\\twin.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
    {
        // The second fixture lives only in this block. Its destruction must leave the first one's
        // entry under the shared id in place.
        fixture second("other\\twin.off", "", "other\\", 5.0f, 0.0f, 0.0f, 1);
        EXPECT_EQ(second.id, first.id);
        EXPECT_EQ(find_entity(first.id), static_cast<entity*>(&first));
    }
    EXPECT_EQ(find_entity(first.id), static_cast<entity*>(&first));
}

TEST_F(fixture_test, crusher_faces_become_level_crushers_riding_on_the_fixture) {
    writers::typed_off model = flat_plate_model(10.0f, 0.0f);
    add_quad(model, "press", {{0.0f, 20.0f, 0.0f}, {10.0f, 20.0f, 0.0f}, {10.0f, 20.0f, 10.0f}, {0.0f, 20.0f, 10.0f}},
             "-crusher 50");
    write_model("lift.off", model);
    fixture lift("lvl\\lift.off", "", "lvl\\", 0.0f, 100.0f, 0.0f, 0);
    ASSERT_EQ(crushers_.count(), 1);
    crusher& c = *crushers_.at(0);
    EXPECT_FLOAT_EQ(c.threshold, 50.0f);
    EXPECT_EQ(c.polygon(), &lift.polygons[1]);
    // Placed relative to the fixture: its face centre less the local centre.
    EXPECT_EQ(c.place.entity(), lift.id);
    // The face lies at y = 20 and the local centre at (4 x 0 + 4 x 20) / 8 = 10, so the stored
    // point is 10 above the centre.
    EXPECT_FLOAT_EQ(c.place.point().y, 20.0f - 10.0f);
    class room hall;
    // The crusher has no room of its own to set: it answers with the room of the fixture it rides
    // on, even when that is assigned later.
    lift.rigid_body::room = &hall;
    EXPECT_EQ(c.room(), &hall);
    // The face's centre is where the crusher is after its update.
    c.update();
    // The fixture's height of 100 plus the face's 20. In x it is the mean of 0, 10, 10 and 0.
    EXPECT_FLOAT_EQ(c.position.y, 120.0f);
    EXPECT_FLOAT_EQ(c.position.x, 5.0f);
}

TEST_F(fixture_test, a_full_crusher_list_refuses_the_fixture) {
    writers::typed_off model = flat_plate_model(10.0f, 0.0f, "-crusher 5");
    write_model("spike.off", model);
    const crushing_sphere filler(script_position({}, -1), nullptr, 1.0f, 1.0f);
    // add returns false once the list is full, which ends the loop at 63 entries.
    while (crushers_.add(filler)) {
    }
    EXPECT_EQ(crushers_.count(), 63);
    try {
        fixture spike("lvl\\spike.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
        ADD_FAILURE() << "a 64th crusher was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Too many crushing polys.");
    }
    // The refused face must not have changed the list.
    EXPECT_EQ(crushers_.count(), 63);
}

TEST_F(fixture_test, translucent_polygons_are_counted_and_lava_beds_set_the_height) {
    writers::typed_off model = flat_plate_model(10.0f, 0.0f, "-xluc1");
    add_quad(model, "bed", {{0.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 10.0f}, {10.0f, 5.0f, 10.0f}, {10.0f, 5.0f, 0.0f}},
             "-lavabed 4");
    write_model("pool.off", model);
    fixture pool("lvl\\pool.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(pool.translucent_count, 1);
    EXPECT_NE(pool.polygons[0].flags & polygon::flag_translucent, 0u);
    EXPECT_EQ(pool.polygons[0].translucency_kind(), 1);
    EXPECT_NE(pool.polygons[1].flags & 0x10000u, 0u);
    // The height is the number given with -lavabed, not the face's own y of 5.
    EXPECT_FLOAT_EQ(pool.lava_bed_height, 4.0f);
    // Only a fixture with translucent polygons joins the room's second list.
    class room r;
    g_fixture_links.join_room(pool, &r);
    EXPECT_EQ(r.translucent_fixtures.size(), 1u);
    write_model("solid.off", flat_plate_model(10.0f, 0.0f));
    fixture solid("lvl\\solid.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 1);
    g_fixture_links.join_room(solid, &r);
    EXPECT_EQ(r.fixtures.size(), 2u);
    EXPECT_EQ(r.translucent_fixtures.size(), 1u);
    // Leaving has to clear both lists, or the room would keep a pointer to a fixture that is no
    // longer in it.
    g_fixture_links.leave_room(pool);
    EXPECT_EQ(pool.rigid_body::room, nullptr);
    EXPECT_EQ(r.fixtures.size(), 1u);
    EXPECT_TRUE(r.translucent_fixtures.empty());
}

TEST_F(fixture_test, layer_counts_follow_assignments) {
    writers::typed_off model = flat_plate_model(10.0f, 0.0f);
    add_quad(model, "top", {{0.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 10.0f}, {10.0f, 5.0f, 10.0f}, {10.0f, 5.0f, 0.0f}});
    write_model("stack.off", model);
    fixture stack("lvl\\stack.off", "", "lvl\\", 0.0f, 0.0f, 0.0f, 0);
    // Layer 0 is a real layer and counts; only no_layer takes a polygon out of the count.
    stack.set_polygon_layer(0, 0);
    stack.set_polygon_layer(1, 3);
    EXPECT_EQ(stack.layered_count, 2);
    // Moving from layer 3 to layer 1 must not count the polygon twice.
    stack.set_polygon_layer(1, 1);
    EXPECT_EQ(stack.layered_count, 2);
    stack.set_polygon_layer(0, fixture::no_layer);
    EXPECT_EQ(stack.layered_count, 1);
    // Indices outside the polygons change nothing.
    stack.set_polygon_layer(2, 0);
    stack.set_polygon_layer(-1, 0);
    EXPECT_EQ(stack.layered_count, 1);
    stack.reset_layers();
    EXPECT_EQ(stack.layered_count, 0);
    EXPECT_EQ(stack.layers, (std::vector<uint8_t>{255, 255}));
}

}  // namespace
