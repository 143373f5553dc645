/*
 * Tests the motion and the 164-byte save record of moving_object against a world of one flat floor
 * and one portal. The fixture registers that world before a test creates its objects; the test
 * then calls move() step by step and compares position, velocity and move_result with hand-worked
 * numbers. The world also writes down room changes, hint sizes and the last query radius, so a
 * test can check what was asked and in what order. The record tests save an object to bytes, alter
 * them where needed and restore them into a second object.
 */
#include "world/moving_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/errors.h"
#include "host/files.h"
#include "render/polygon.h"
#include "tests/support/data_fixture.h"
#include "tests/support/flat_floor.h"
#include "world/entity_names.h"
#include "world/room.h"
#include "world/save_record.h"

namespace {

// A flat ground floor at y = 0 from x, z = -1000 to 1000, in room `inside`;
// the plane x = 100 is a portal into room `beyond`. Records what the object
// asks.
class flat_world : public moving_object_world {
public:
    // The floor is made before the world is registered, since an object without a room already
    // takes one from the floor when it is constructed. The destructor clears the registration, so
    // no pointer to a dead world is left behind.
    flat_world() {
        test_support::make_flat_floor(owner, floor, 1000.0f);
        set_moving_world(this);
    }
    ~flat_world() override { set_moving_world(nullptr); }

    int32_t collect_polygons(const vec3&, float radius, room*, std::span<polygon*> out) override {
        last_query_radius = radius;
        out[0] = &floor;
        return 1;
    }
    polygon* find_floor_polygon(const vec3& point, room*, std::span<polygon* const> hint) override {
        hint_sizes.push_back(hint.size());
        return point.y >= 0.0f ? &floor : nullptr;
    }
    room* room_of(const polygon&) override { return &inside; }
    // The portal works one way: a step from x = 90 to x = 100 leads from inside to beyond, since
    // landing on the plane counts as crossed, while a step back keeps the room it started in.
    room* room_across(room* from, const vec3& a, const vec3& b) override {
        if (from == &inside && a.x < 100.0f && b.x >= 100.0f) return &beyond;
        return from;
    }
    void add_actor(room* r, entity&) override { log.push_back(r == &inside ? "+inside" : "+beyond"); }
    void remove_actor(room* r, entity&) override { log.push_back(r == &inside ? "-inside" : "-beyond"); }

    polygon_owner owner;
    polygon floor;
    class room inside, beyond;
    std::vector<std::string> log;
    std::vector<size_t> hint_sizes;
    float last_query_radius = 0.0f;
};

// The flag constants are bit numbers: the constructor takes them shifted into a mask, test_bit and
// set_bit take them as they are.
constexpr uint32_t moving = 1u << moving_object::flag_moving;

class moving_object_test : public ::testing::Test {
protected:
    // Gravity is a global, so a test that turns it off must not leave it off for the next one.
    void TearDown() override { g_world_gravity = 1; }
    flat_world world_;
};

TEST_F(moving_object_test, a_dropped_object_bounces_at_0_6_and_comes_to_rest) {
    moving_object crate({0.0f, 100.0f, 0.0f}, {}, moving, 5.0f, nullptr, 0, -1);
    // No room given: the room of the floor below.
    EXPECT_EQ(crate.room(), &world_.inside);
    // Free fall: y_n = 100 - (1014 / 23.4 / 23.4) n (n + 1) / 2.
    for (int step = 1; step <= 9; ++step) {
        crate.move();
        EXPECT_EQ(crate.move_result, 0);
    }
    // After nine steps y is 100 - 1.851852 x 45 = 16.6667 and the speed is 9 x 1014 / 23.4 = 390
    // downwards. Gravity is thus added to the velocity before the position moves.
    EXPECT_NEAR(crate.position_.y, 16.6666667f, 1e-3f);
    EXPECT_NEAR(crate.velocity.y, -390.0f, 1e-3f);
    EXPECT_FLOAT_EQ(world_.last_query_radius, 10.0f);
    EXPECT_EQ(world_.hint_sizes.back(), 1u);
    // Step 10 passes y = 0 at -1.851852: mirrored to +1.851852; t = 0.1 takes
    // back 2 t g / r = 8.666667 of the reflected 433.3333, then 0.6 of it.
    crate.move();
    EXPECT_EQ(crate.move_result, 1);
    EXPECT_NEAR(crate.position_.y, 1.8518518f, 1e-3f);
    EXPECT_NEAR(crate.velocity.y, 0.6f * (433.3333333f - 8.6666667f), 1e-2f);
    EXPECT_EQ(crate.motion.test_bit(moving_object::flag_moving), 1);
    // Each later bounce is slower, until one ends below g / r = 43.33 on ground.
    std::vector<float> bounces;
    // The cap of 2000 steps keeps a crate that never settles from hanging the test; the assertion
    // after the loop then reports it.
    for (int step = 0; step < 2000 && crate.motion.test_bit(moving_object::flag_moving) != 0; ++step) {
        crate.move();
        if (crate.move_result == 1) bounces.push_back(crate.velocity.y);
    }
    ASSERT_EQ(crate.motion.test_bit(moving_object::flag_moving), 0);
    ASSERT_GE(bounces.size(), 2u);
    // The last entry is left out, as it may belong to the step that stops the crate and clears its
    // velocity.
    for (size_t i = 1; i + 1 < bounces.size(); ++i) EXPECT_LT(bounces[i], bounces[i - 1]);
    EXPECT_EQ(crate.velocity, vec3{});
    EXPECT_GE(crate.position_.y, 0.0f);
    EXPECT_LT(crate.position_.y, 5.0f);
    // At rest it no longer moves and keeps its room and previous position.
    const vec3 resting = crate.position_;
    crate.move();
    EXPECT_EQ(crate.position_, resting);
    EXPECT_EQ(crate.previous_position, resting);
    EXPECT_EQ(crate.move_result, 0);
    EXPECT_EQ(crate.room(), &world_.inside);
    // Lit from the floor: 0.7 x light + 0.3.
    EXPECT_GE(crate.light_level(), 0.3f);
}

TEST_F(moving_object_test, without_gravity_an_object_keeps_its_speed_through_bounces) {
    g_world_gravity = 0;
    // A step moves by the velocity divided by 23.4, which is 1 in x and -5 in y: 12, 7, 2, then
    // -3, mirrored to 3. The fourth step rises by 5 to 8 at x = 4.
    moving_object puck({0.0f, 12.0f, 0.0f}, {23.4f, -117.0f, 0.0f}, moving, 1.0f, &world_.inside, 0, -1);
    for (int step = 0; step < 3; ++step) puck.move();
    EXPECT_EQ(puck.move_result, 1);
    puck.move();
    EXPECT_EQ(puck.move_result, 0);
    // Step 3 reaches y = -3 and is mirrored to 3; no damping, no correction.
    EXPECT_NEAR(puck.position_.y, 8.0f, 1e-4f);
    EXPECT_NEAR(puck.position_.x, 4.0f, 1e-4f);
    EXPECT_NEAR(puck.velocity.y, 117.0f, 1e-4f);
    EXPECT_NEAR(vec3::length(puck.velocity), std::sqrt(23.4f * 23.4f + 117.0f * 117.0f), 1e-3f);
    EXPECT_EQ(puck.motion.test_bit(moving_object::flag_moving), 1);
}

TEST_F(moving_object_test, falling_below_9000_is_reported) {
    // The step adds -300 / 23.4 = -12.82 and another -1.85 of gravity, ending near -9004.67. The
    // room is given because the world finds no floor below y = 0 to take one from.
    moving_object stone({0.0f, -8990.0f, 0.0f}, {0.0f, -300.0f, 0.0f}, moving, 1.0f, &world_.inside, 0, -1);
    stone.move();
    EXPECT_EQ(stone.move_result, 2);
    EXPECT_LT(stone.position_.y, -9000.0f);
}

TEST_F(moving_object_test, crossing_a_portal_moves_it_to_the_far_room) {
    // 234 / 23.4 is 10 a step, so one move ends on the portal plane at x = 100. Being weightless
    // keeps y at 50 although gravity is on.
    moving_object arrow({90.0f, 50.0f, 0.0f}, {234.0f, 0.0f, 0.0f}, moving | (1u << moving_object::flag_weightless),
                        1.0f, &world_.inside, 0, -1);
    EXPECT_EQ(world_.log, (std::vector<std::string>{"+inside"}));
    arrow.move();
    EXPECT_EQ(arrow.room(), &world_.beyond);
    EXPECT_EQ(world_.log, (std::vector<std::string>{"+inside", "-inside", "+beyond"}));
    EXPECT_EQ(arrow.previous_position, arrow.position_);
    EXPECT_NEAR(arrow.position_.y, 50.0f, 1e-5f);
}

TEST_F(moving_object_test, it_reaches_through_a_portal_it_is_within_radius_of_and_inside) {
    // The floor serves as the portal: its plane y = 0, facing up.
    struct reach_case {
        vec3 at;
        int32_t reaches;
    };
    // The radius is 2 in each case. The first point is 3 in front and still reaches, so distance
    // in front is not held to the radius; behind the plane the limit is strict.
    const reach_case cases[] = {
        {{0.0f, 3.0f, 0.0f}, 1},      // in front, inside the outline
        {{0.0f, -1.5f, 0.0f}, 1},     // behind, by less than the radius
        {{0.0f, -2.0f, 0.0f}, 0},     // behind by exactly the radius
        {{1500.0f, 1.0f, 0.0f}, 0},   // outside the outline
        {{1000.0f, 1.0f, 0.0f}, 1},   // on an edge counts as inside
    };
    for (const reach_case& c : cases) {
        moving_object probe(c.at, {}, 0, 2.0f, 0, -1);
        EXPECT_EQ(probe.reaches_through_polygon(world_.floor), c.reaches) << c.at;
    }
    moving_object probe({0.0f, 0.0f, 0.0f}, {}, 0, 2.0f, 0, -1);
    EXPECT_EQ(probe.near_body({1.0f, 0.0f, 0.0f}, 5.0f), 0);
    // Without this flag near_body answers 0 even at distance 1. With it the distance must be less
    // than the 5 passed in; the probe's own radius of 2 is not added, or the last point would
    // count.
    probe.motion.set_bit(moving_object::flag_tests_bodies, 1);
    EXPECT_EQ(probe.near_body({1.0f, 0.0f, 0.0f}, 5.0f), 1);
    EXPECT_EQ(probe.near_body({5.0f, 0.0f, 0.0f}, 5.0f), 0);
}

// --- The save record ----------------------------------------------------------

class moving_object_record_test : public moving_object_test {
protected:
    std::array<uint8_t, moving_object::record_size> saved(const moving_object& m) const {
        std::array<uint8_t, moving_object::record_size> bytes{};
        m.save_record(bytes, rooms_);
        return bytes;
    }
    // The record names a room by its index here: 0 is inside, 1 is beyond.
    std::array<class room*, 2> rooms_{&world_.inside, &world_.beyond};
};

TEST_F(moving_object_record_test, the_record_round_trips_byte_for_byte) {
    moving_object sword({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, moving | 2u, 7.5f, &world_.beyond,
                        0, intern_entity_name("sword record", 1).index);
    sword.anchor = {-1.0f, -2.0f, -3.0f};
    sword.orientation_.set(5, 6, 7);
    sword.spin_angles = {0.25f, 0.5f, 0.75f};
    sword.spin_rates = {1.25f, 1.5f, 1.75f};
    sword.two_words = {11, 12};
    sword.one_word = 13;
    sword.move_result = 1;
    const auto first = saved(sword);
    const record_reader r(first);
    EXPECT_EQ(r.i32(0), sword.id);
    EXPECT_FLOAT_EQ(r.f32(4), -1.0f);
    EXPECT_FLOAT_EQ(r.f32(16), 1.0f);
    EXPECT_FLOAT_EQ(r.f32(28), 1.0f);
    EXPECT_EQ(r.i32(40), 1);
    EXPECT_FLOAT_EQ(r.f32(44), 4.0f);
    EXPECT_EQ(r.i32(56 + 36), 5);
    EXPECT_FLOAT_EQ(r.f32(104), 0.25f);
    EXPECT_FLOAT_EQ(r.f32(116), 1.25f);
    EXPECT_EQ(r.u32(128), moving | 2u);
    EXPECT_FLOAT_EQ(r.f32(132), 7.5f);
    EXPECT_FLOAT_EQ(r.f32(136), -1.0e16f);
    EXPECT_FLOAT_EQ(r.f32(140), 1.0e16f);
    EXPECT_EQ(r.i32(144), 11);
    EXPECT_EQ(r.i32(148), 12);
    EXPECT_EQ(r.i32(152), 13);
    EXPECT_EQ(r.u32(156), 0u);
    EXPECT_EQ(r.i32(160), 1);

    moving_object copy({}, {}, 0, 0.0f, &world_.inside, 0, -1);
    auto carried = first;
    // Whatever link the record holds is never followed.
    record_writer(carried).u32(156, 0xdeadbeef);
    copy.restore_record(carried, rooms_);
    EXPECT_EQ(copy.carrier, nullptr);
    EXPECT_EQ(copy.room(), &world_.beyond);
    // The copy takes over the record's id, but looking that id up still gives the first object.
    EXPECT_EQ(find_entity(sword.id), static_cast<entity*>(&sword));
    EXPECT_EQ(saved(copy), first);
}

TEST_F(moving_object_record_test, flag_4_restores_at_the_anchor_and_bad_rooms_are_refused) {
    moving_object ghost({1.0f, 2.0f, 3.0f}, {}, 1u << moving_object::flag_restore_from_anchor, 1.0f,
                        &world_.inside, 0, -1);
    ghost.anchor = {9.0f, 8.0f, 7.0f};
    const auto bytes = saved(ghost);
    moving_object copy({}, {}, 0, 0.0f, &world_.inside, 0, -1);
    copy.restore_record(bytes, rooms_);
    EXPECT_EQ(copy.position_, ghost.anchor);
    EXPECT_EQ(copy.previous_position, ghost.anchor);

    // The list has two rooms, so 2 is the first index past its end; -2 lies just below -1, which
    // means no room.
    for (const int32_t room_index : {2, -2, 1000000}) {
        auto bad = bytes;
        record_writer(bad).i32(160, room_index);
        const auto before = saved(copy);
        try {
            copy.restore_record(bad, rooms_);
            ADD_FAILURE() << "room " << room_index << " was accepted";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Save file corrupt.");
        }
        EXPECT_EQ(saved(copy), before);
    }
    auto none = bytes;
    record_writer(none).i32(160, -1);
    copy.restore_record(none, rooms_);
    EXPECT_EQ(copy.room(), nullptr);
}

TEST_F(moving_object_record_test, a_short_stream_is_corrupt) {
    test_support::temp_folder folder;
    const std::string path = (folder.path() / "objects.dbs").string();
    moving_object rock({1.0f, 2.0f, 3.0f}, {}, 0, 1.0f, &world_.inside, 0, -1);
    {
        // The stream is closed at the end of this block, so the size check and the second stream
        // see the whole file: one record of 164 bytes, then 100 bytes that are too few for
        // another.
        host::file_stream out;
        ASSERT_TRUE(out.open(path, "wb"));
        rock.save(out, rooms_);
        const uint8_t partial[100]{};
        out.write(partial, sizeof partial);
    }
    EXPECT_EQ(host::file_size(path), 164 + 100);
    host::file_stream in;
    ASSERT_TRUE(in.open(path, "rb"));
    moving_object copy({}, {}, 0, 0.0f, nullptr, 0, -1);
    copy.restore(in, rooms_);
    EXPECT_EQ(copy.position_, rock.position_);
    EXPECT_THROW(copy.restore(in, rooms_), file_error);
}

}  // namespace
