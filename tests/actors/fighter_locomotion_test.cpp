// The fighter's locomotion: drives into speeds, leaps and bounces, water and
// drowning, death at 0 hit points, riding a turning fixture, and a seeded
// run of driven fighters through the sample level that never leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "tests/actors/locomotion_probe.h"
#include "base/math/intersection.h"
#include "behaviour/scripts/move_script.h"
#include "render/polygon.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/random_drives.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"

namespace {

// The tests set a fighter's fields by hand, run a piece of its motion and read the fields back.
// The early groups build a bare fighter outside a level, usually fill it through
// set_walker_attributes, and call single methods such as update_forward_speed or flight_step. The
// later ones take a fighter from the cast of the courtyard level, place it, and either call one
// method or run step(), which moves fixtures and scripts before the fighter. Methods called alone
// do not get the state that a full update would prepare, so those tests write the floor, contact
// and step-start fields themselves.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// One NaN or infinite component is enough to fail the whole vector.
bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A fighter of plain numbers, outside any level: walks at 100, runs at 200.
void set_walker_attributes(fighter& f) {
    actor_attributes& a = *f.attributes;
    // Speed times multiplier gives the run speed the tests count on: 100 * 2 = 200.
    a.value(SPEED) = 100.0f;
    a.value(RUN_SPEED_MULT) = 2.0f;
    a.value(BACK_SPEED_MULT) = 0.5f;
    a.value(SIDE_SPEED_MULT) = 0.5f;
    a.value(QUICKNESS) = 1.0f;
    a.value(DECEL_QUICKNESS_BOOST) = 3.0f;
    a.value(ROTATIONAL_QUICKNESS) = 1.0f;
    a.value(FACING_VEL_RATIO) = 1.0f;
    a.value(ROT_RADIUS) = 30.0f;
    a.value(MASS) = 1.0f;
    a.value(JUMP_STRENGTH) = 1.0f;
    a.value(STANCE_EXIT_SPEED) = 50.0f;
    a.value(STANCE_CROUCH) = 10.0f;
    a.value(MAX_FLIP_RATE) = 256.0f;
    a.hit_points = 100.0f;
    // Body height and its target are equal, so the leg spring starts with nothing to pull on; the
    // stance bounce test depends on this.
    f.stand_height = f.body_height = f.height_target = 90.0f;
    f.crouch_height = 60.0f;
    f.jump_height = 120.0f;
    // physics_step zeroes the drives while this count is below 10, so the fighter starts already
    // settled and obeys a drive at once.
    f.stance_frames = 10;
}

// One row of the table: start and drive go in, one speed update runs, and reaches_drive picks
// which check applies.
struct speed_case {
    const char* what;
    float start, drive;
    // The speed after one step: the drive itself, or strictly between.
    bool reaches_drive;
};

TEST(fighter_speeds, a_speed_moves_toward_its_drive_and_lands_exactly_on_it_never_beyond) {
    const speed_case cases[] = {
        {"equal", 50.0f, 50.0f, true},
        {"one step short below", 99.9f, 100.0f, true},
        {"one step short above", 100.1f, 100.0f, true},
        {"far below", 0.0f, 180.0f, false},
        {"braking from a run", 180.0f, 0.0f, false},
    };
    for (const speed_case& c : cases) {
        fighter f;
        set_walker_attributes(f);
        f.forward_velocity = c.start;
        f.forward_drive = c.drive;
        // The velocity vector has to agree with the forward speed before the step, since the test
        // ends by comparing the two. The comparison reads z because a new fighter faces along +z.
        f.velocity = f.facing_dir * c.start;
        f.update_forward_speed();
        if (c.reaches_drive) {
            // Compared exactly, not nearly: from 99.9 the step must land on 100 itself, with no
            // remainder left to creep over later steps.
            EXPECT_EQ(f.forward_velocity, c.drive) << c.what;
        } else {
            EXPECT_NE(f.forward_velocity, c.drive) << c.what;
            // The gap to the drive has to shrink. From 0 toward 180 it starts at 180, so a result
            // of 0, or one moving away, fails.
            EXPECT_LT(std::fabs(f.forward_velocity - c.drive), std::fabs(c.start - c.drive)) << c.what;
        }
        EXPECT_FLOAT_EQ(f.velocity.z, f.forward_velocity) << c.what << ": the velocity follows along the facing";
    }
}

TEST(fighter_speeds, reversing_the_drive_brakes_by_the_deceleration_boost) {
    // Returns how far one step moves the speed from 60, without its sign, so that braking and
    // accelerating can be compared.
    const auto step_from = [](float drive) {
        fighter f;
        set_walker_attributes(f);
        f.forward_velocity = 60.0f;
        f.forward_drive = drive;
        f.update_forward_speed();
        return std::fabs(f.forward_velocity - 60.0f);
    };
    // The two gaps differ, 160 down to -100 and 100 up to 160, yet the expected ratio is just the
    // boost of 3 set in the attributes. The size of the gap therefore plays no part in these
    // steps.
    EXPECT_FLOAT_EQ(step_from(-100.0f), 3.0f * step_from(160.0f));
}

TEST(fighter_speeds, every_drive_is_zero_for_ten_steps_after_a_reset) {
    for (int32_t frames = 0; frames <= 10; ++frames) {
        fighter f;
        set_walker_attributes(f);
        // Overrides the settled count of 10 from the helper. The loop includes both sides of the
        // limit: at 9 the drives are still wiped, at 10 they survive.
        f.stance_frames = frames;
        f.forward_drive = 100.0f;
        f.side_drive = 20.0f;
        f.turn_drive = 5.0f;
        f.physics_step();
        const bool settling = frames < 10;
        EXPECT_EQ(f.forward_drive == 0.0f && f.side_drive == 0.0f && f.turn_drive == 0.0f, settling) << frames;
        // The speed begins at zero, so it stays zero if the drive is wiped before it is used. At
        // 10 it must already have changed within the same step.
        EXPECT_EQ(f.forward_velocity == 0.0f, settling) << frames;
    }
}

TEST(fighter_speeds, bad_drives_leave_the_fighter_finite_and_its_heading_in_a_turn) {
    // The two large values are finite, but squaring 1e30 overflows a float to infinity, so
    // checking the drive alone for being finite would not be enough.
    const float drives[] = {nan_value, std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (const float d : drives) {
        fighter f;
        set_walker_attributes(f);
        f.forward_drive = f.side_drive = f.turn_drive = d;
        // Repeated steps give a bad value time to spread from the drives into the velocity, and
        // from there into the position and heading.
        for (int32_t step = 0; step < 30; ++step) {
            f.physics_step();
            f.integrate_motion(0);
        }
        EXPECT_TRUE(finite(f.velocity) && finite(f.position_)) << d;
        // A full turn is 256 units. A NaN heading fails both comparisons, so this line catches
        // that as well.
        EXPECT_TRUE(f.travel_heading >= 0.0f && f.travel_heading < 256.0f) << d << ": " << f.travel_heading;
    }
}

TEST(fighter_speeds, more_than_twice_the_run_speed_is_clamped_and_starts_a_fall) {
    fighter f;
    set_walker_attributes(f);
    // With a run speed of 200 the limit is 400, and 500 lies beyond it. Speed and velocity are set
    // to the same value so that they describe one motion.
    f.forward_velocity = f.forward_drive = 500.0f;
    f.velocity = {0.0f, 0.0f, 500.0f};
    f.physics_step();
    EXPECT_EQ(f.airborne, 1);
    EXPECT_FLOAT_EQ(f.forward_velocity, f.max_forward_speed());
}

TEST(fighter_speeds, a_small_bounce_of_the_stance_keeps_going_undamped) {
    fighter f;
    set_walker_attributes(f);
    // The same starting rate of 0.5 is used with the bounce attribute at 1 and then at 0; the
    // second update must shrink what the first one left alone.
    f.attributes->value(STANCE_BOUNCE) = 1.0f;
    f.height_rate = 0.5f;
    f.update_leg_spring();
    // Undamped: only the spring term changes the rate (the body is at its target).
    EXPECT_FLOAT_EQ(f.height_rate, 0.5f);
    f.attributes->value(STANCE_BOUNCE) = 0.0f;
    f.update_leg_spring();
    EXPECT_LT(f.height_rate, 0.5f);
}

// --- Leaps and bounces ------------------------------------------------------

TEST(fighter_leaps, a_downward_leap_counts_as_a_plain_fall_and_a_bad_one_as_none) {
    // The second launch has a valid upward part of 3 beside its NaN. The whole vector has to be
    // dropped, which is why the vertical speed is expected to be 0 for both.
    const vec3 launches[] = {{0.0f, -500.0f, 0.0f}, {nan_value, 3.0f, 0.0f}};
    for (const vec3& v : launches) {
        fighter f;
        set_walker_attributes(f);
        f.leap(v);
        EXPECT_EQ(f.airborne, 1);
        EXPECT_EQ(f.controllable, 0);
        EXPECT_EQ(f.velocity.y, 0.0f);
        EXPECT_TRUE(finite(f.velocity));
        // Even with no upward speed the predicted flight lasts at least one frame.
        EXPECT_GE(f.predicted_frames, 1);
    }
}

// One bounce to judge: vy is the fall speed now, older_vy the speed in the two earlier records,
// and bounces_after the count once flight_step has run.
struct bounce_case {
    const char* what;
    int32_t bounces_before;
    float vy, older_vy;
    int32_t bounces_after;
};

TEST(fighter_leaps, the_first_two_bounces_count_and_the_third_only_when_the_fall_is_slow) {
    // The last three rows bracket the limits for a third bounce. A fall of 45 now is refused
    // though the past was slow, 130 before is refused though the present is slow, and 10 now with
    // 100 before passes.
    const bounce_case cases[] = {
        {"first bounce, however fast", 0, -200.0f, -300.0f, 1},
        {"second bounce, however fast", 1, -200.0f, -300.0f, 2},
        {"third, fast now", 2, -45.0f, -20.0f, 2},
        {"third, fast before", 2, -10.0f, -130.0f, 2},
        {"third, slow", 2, -10.0f, -100.0f, 3},
    };
    for (const bounce_case& c : cases) {
        fighter f;
        set_walker_attributes(f);
        // A leap of zero puts the fighter in the air. It writes the velocity itself, so the values
        // of the case must be set after it.
        f.leap(vec3{});
        f.bounce_count = c.bounces_before;
        f.pre_collision_velocity = {0.0f, -2000.0f, 0.0f};
        f.velocity = {0.0f, c.vy, 0.0f};
        // With the index at 0, the two records before it wrap round to 19 and 18. Both get the
        // older speed, so that looking back past the start of the array finds it.
        f.collision_record_index = 0;
        f.collision_records[19].velocity.y = c.older_vy;
        f.collision_records[18].velocity.y = c.older_vy;
        f.flight_step();
        EXPECT_EQ(f.bounce_count, c.bounces_after) << c.what;
        // The third counted bounce is also the landing; a refused one leaves the fighter in flight
        // with its count at 2.
        EXPECT_EQ(f.attributes->landed, c.bounces_after == 3 ? 1 : 0) << c.what;
    }
}

TEST(fighter_leaps, an_upward_push_on_a_standing_fighter_only_feeds_a_rising_stance) {
    fighter f;
    set_walker_attributes(f);
    // The vertical speed is zero here, so the upward push is dropped and does not lift the fighter
    // off the ground.
    f.add_velocity({0.0f, 100.0f, 0.0f});
    EXPECT_EQ(f.height_rate, 0.0f);
    EXPECT_EQ(f.velocity.y, 0.0f);
    // Once the body is rising, a push is turned into a height rate: 23.4 per second is divided by
    // g_rate_per_second to give the unit that the stance uses.
    f.velocity.y = 1.0f;
    f.add_velocity({0.0f, 23.4f, 0.0f});
    EXPECT_FLOAT_EQ(f.height_rate, 23.4f / g_rate_per_second);
}

// --- State ------------------------------------------------------------------

TEST(fighter_state, the_damage_cap_answers_100000_for_none) {
    fighter f;
    // A negative cap means no cap, and the getter then answers with a large number instead of
    // handing back -1.
    f.set_max_damage_takeable(-1);
    EXPECT_EQ(f.max_damage_takeable(), 100000);
    f.set_max_damage_takeable(250);
    EXPECT_EQ(f.max_damage_takeable(), 250);
}

TEST(fighter_after_placement, a_hidden_fighter_is_not_pushed_and_the_countdown_clears_presence) {
    fighter f;
    set_walker_attributes(f);
    f.set_hidden(1);
    f.body_push = {1.0f, 2.0f, 3.0f};
    // A countdown of 1 runs out in the very next update, which is the one that clears presence.
    f.death_countdown = 1;
    f.update_weapons();
    EXPECT_EQ(f.body_push, vec3{});
    EXPECT_EQ(f.present, 0);
    // Presence is restored by hand to show that a spent countdown stays at 0 and does not clear it
    // a second time.
    f.present = 1;
    f.update_weapons();
    EXPECT_EQ(f.death_countdown, 0);
    EXPECT_EQ(f.present, 1);
}

// --- In the sample level ----------------------------------------------------

class locomotion_test : public test_support::courtyard_cast_test {
protected:
    // Loads a fighter at the first start position, already past its settling frames. The cast
    // holds it, so the pointer must not be used after cast_.clear().
    fighter* load(const char* name) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = 0;
        fighter* f = cast_.load(name, 3, &reference_, p);
        f->stance_frames = 10;
        return f;
    }
    // Stands the fighter at (x, z) on the floor below, at rest.
    static void stand(fighter& f, float x, float z) {
        // Starts high above the spot so that the snap has a floor beneath it to find; coming to
        // rest follows once the height is known.
        f.position_ = {x, 400.0f, z};
        f.snap_to_floor();
        test_support::come_to_rest(f);
    }
    // One step of the actor update with the fixtures moved first and the
    // move script's frame advanced, as the game step runs it.
    void step(fighter& f) {
        // Fixtures move before the fighter so that it rides and collides with their pose of this
        // step, not the last one. The script, if one is running, ticks after pre_control and
        // before the update that uses its frame.
        world.update_fixtures();
        world.refresh_fixtures();
        f.pre_control();
        if (f.current_script != nullptr) f.current_script->tick();
        f.update();
    }
    float solid_floor(const vec3& at) { return locomotion_probe::solid_floor(reference_, at); }
};

TEST_F(locomotion_test, a_swimmer_without_the_gift_treads_water_then_drowns_at_21_a_step) {
    const struct {
        float can_swim;
        bool drowns;
    } cases[] = {{0.0f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        fighter* f = load("orc");
        stand(*f, -150.0f, -150.0f);
        // Held over the basin's bottom in the water, swimming from the first step.
        f->leg_stance = 0;
        // Out of leg stance and hovering, 20 above standing height, so that the legs do not hold
        // the body up from the bottom.
        f->hovering = 1;
        f->position_.y = writers::sample_level::pool_bottom + f->stand_height + 20.0f;
        // integrate_motion is called here on its own, so the floor under the swimmer has to be
        // given to it.
        f->floor_height_ = writers::sample_level::pool_bottom;
        // A swim depth this far below zero makes whatever depth the body has count as deep enough.
        f->attributes->value(SWIM_DEPTH) = -1000.0f;
        f->attributes->value(CAN_SWIM) = c.can_swim;
        f->attributes->value(TREAD_WATER_TIME) = 3.0f;
        f->attributes->hit_points = 1000.0f;
        std::vector<float> losses;
        // Eight steps cover the whole course: 1 to start, 3 of treading water and 4 of drowning.
        // The loss is 4 * 21 = 84 of 1000 points, so death does not cut the run short.
        for (int32_t s = 0; s < 8; ++s) {
            const float before = f->attributes->hit_points;
            f->integrate_motion(0);
            losses.push_back(before - f->attributes->hit_points);
        }
        EXPECT_EQ(f->swimming, 1);
        EXPECT_GT(f->submersion, 0.0f);
        if (c.drowns) {
            EXPECT_EQ(f->drowning, 1);
            // One step to start swimming, three of treading water, then 21 a step.
            const std::vector<float> expected{0.0f, 0.0f, 0.0f, 0.0f, 21.0f, 21.0f, 21.0f, 21.0f};
            EXPECT_EQ(losses, expected);
        } else {
            EXPECT_EQ(f->drowning, 0);
            EXPECT_EQ(f->attributes->hit_points, 1000.0f);
        }
        // Empties the cast so that the next case starts with a fresh fighter and no second body in
        // the water.
        cast_.clear();
    }
}

TEST_F(locomotion_test, a_turning_platform_carries_a_standing_fighter_on_a_circle_without_turning_it) {
    fighter* f = load("orc");
    fixture* lift = world.get_fixture("lift.off", 1);
    ASSERT_NE(lift, nullptr);
    // The face to stand on is found by its normal, which must point nearly straight up; faces
    // without normals are passed over.
    polygon* top = nullptr;
    for (polygon& p : lift->polygons)
        if (p.normals != nullptr && p.normals->world_normal.y > 0.9f) top = &p;
    ASSERT_NE(top, nullptr);
    const vec3 axis = lift->polygonal_body::position;
    f->position_ = {axis.x + 40.0f, axis.y + 90.0f, axis.z};
    f->floor_height_ = axis.y;
    // ride_fixture is called alone, so the polygon underfoot is set by hand; it is the link from
    // the fighter to the platform.
    f->ground_polygon = top;
    const so3 heading = f->orientation_;
    f->ride_fixture();
    EXPECT_EQ(f->carried_displacement, vec3{}) << "the first step on a fixture carries nothing";
    for (int32_t s = 1; s <= 16; ++s) {
        // Angles count 256 to a full turn, so 4 units a step reach 64, a quarter turn, after 16
        // steps.
        lift->polygonal_body::orientation.set_y_rotation(4 * s);
        f->ride_fixture();
        const float dx = f->position_.x - axis.x, dz = f->position_.z - axis.z;
        // The tight tolerance tells a true rotation from a push along the tangent. One step is
        // 5.625 degrees, and a tangent move of about 3.94 would already put the radius at 40.19.
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 40.0f, 0.01f) << s;
        EXPECT_NEAR(f->position_.y, axis.y + 90.0f, 0.001f);
    }
    const float dx = f->position_.x - axis.x, dz = f->position_.z - axis.z;
    EXPECT_NEAR(dx, 0.0f, 0.05f) << "a quarter turn";
    // The sign is left out, so the test does not depend on which way a positive angle turns.
    EXPECT_NEAR(std::fabs(dz), 40.0f, 0.05f);
    // Compared byte for byte: the ride may move the fighter but must not touch its orientation,
    // not even by rounding.
    EXPECT_EQ(std::memcmp(&heading, &f->orientation_, sizeof heading), 0);
    f->ride_fixture();
    EXPECT_EQ(f->carried_displacement, vec3{}) << "a fixture at rest carries nothing";
}

TEST_F(locomotion_test, a_contact_one_unit_behind_its_plane_is_accepted_and_one_point_oh_one_is_not) {
    fighter* f = load("orc");
    stand(*f, 0.0f, -450.0f);
    // The courtyard's wall nearest the fighter, facing it.
    const polygon* wall = nullptr;
    environment_reference& env = reference_;
    // collide_with_world works from the fighter's own candidate list, so the polygons near the
    // wall are gathered into it first.
    f->floor_candidate_count = env.collect_polygons(f->floor_candidates.data(), fighter::floor_candidate_capacity,
                                                    0.0f, f->position_.y, -450.0f, 400.0f, nullptr, 0x800, 0);
    float tallest = 0.0f;
    for (int32_t i = 0; i < f->floor_candidate_count; ++i) {
        const polygon* p = f->floor_candidates[static_cast<size_t>(i)];
        // Keeps faces whose normal points along +z, toward the fighter. The tallest of them wins,
        // so a low ledge facing the same way is not taken for the wall.
        if (p->normals == nullptr || p->normals->world_normal.z < 0.99f) continue;
        float low = 1e9f, high = -1e9f;
        for (int32_t v = 0; v < p->vertex_count; ++v) {
            low = std::min(low, p->vertices[static_cast<size_t>(v)]->world.y);
            high = std::max(high, p->vertices[static_cast<size_t>(v)]->world.y);
        }
        if (high - low > tallest) {
            tallest = high - low;
            wall = p;
        }
    }
    ASSERT_NE(wall, nullptr);
    const vec3 n = wall->normals->world_normal;
    // The normal runs along z, so the face has one z throughout and a single vertex gives its
    // plane.
    const float plane_z = wall->vertices[0]->world.z;
    for (const auto& [behind, accepted] : {std::pair{1.0f, true}, std::pair{1.01f, false}}) {
        f->position_.z = plane_z - behind;
        f->position_.x = wall->world_centroid.x;
        // The step begins 100 in front of the face, which makes the body one that arrived from the
        // open side.
        f->step_start_position = f->position_ + n * 100.0f;
        // Both distances use the same fighter, so what the first collision may have left behind is
        // reset before the second.
        f->velocity = {};
        f->capsule_frozen = 0.0f;
        f->landing_result = 0;
        // A contact sets this age back to 0. Starting from 5 makes an accepted contact
        // distinguishable from an untouched field.
        f->contact_age = 5;
        vec3 d{};
        f->collide_with_world(d);
        EXPECT_EQ(f->contact_age == 0, accepted) << behind;
        EXPECT_EQ(d.z > 0.0f, accepted) << behind << ": pushed out toward the courtyard";
    }
}

// Two faces meeting at an edge, each one's centre behind the other's plane
// (a ridge, seen from above), push a body on their edge as one face would:
// straight out along their averaged normal. Faces folded the other way (a
// valley) keep their own normals, and the body touching both is pushed by
// the first more than by the second.
TEST_F(locomotion_test, a_concave_fold_gets_one_averaged_normal) {
    fighter* f = load("orc");
    stand(*f, 0.0f, 0.0f);
    // An upright, unturned body at rest keeps its capsule clear of tilt and motion, so the fold
    // alone decides the push.
    f->orientation_.set_identity();
    f->airborne = 1;
    f->view_offset = {};
    f->velocity = {};
    f->step_start_position = f->position_;
    f->step_start_view_offset = {};
    f->step_start_airborne = 1;
    f->capsule_frozen = 0.0f;
    f->landing_result = 0;
    capsule c{};
    f->compute_body_capsule(c);
    // Which end of the capsule is the lower one is not assumed.
    const vec3 low = c.p0.y < c.p1.y ? c.p0 : c.p1;
    // The fold's edge runs along z under the capsule's lower end, 2 units
    // inside its radius.
    const vec3 edge{low.x, low.y - c.radius + 2.0f, low.z};
    struct fold {
        const char* what;
        float rise;  // height of the faces' outer edges over the fold's edge
        bool averaged;
    };
    // With the outer edges 100 down over a width of 100, the ridge's faces slope at 45 degrees.
    // Their normals lean equally to -x and +x, so the average is straight up. Raising the edges
    // instead makes the normals lean toward each other.
    for (const fold& k : {fold{"a ridge", -100.0f, true}, fold{"a valley", 100.0f, false}}) {
        polygon_owner owner;
        // The polygons keep pointers into these arrays, so both are sized before an address is
        // taken and must not grow afterwards.
        owner.vertices.resize(6);
        owner.normals.resize(2);
        const vec3 corners[6] = {{edge.x - 100.0f, edge.y + k.rise, edge.z - 100.0f}, {edge.x - 100.0f, edge.y + k.rise, edge.z + 100.0f},
                                 {edge.x, edge.y, edge.z + 100.0f},                    {edge.x, edge.y, edge.z - 100.0f},
                                 {edge.x + 100.0f, edge.y + k.rise, edge.z + 100.0f}, {edge.x + 100.0f, edge.y + k.rise, edge.z - 100.0f}};
        for (size_t i = 0; i < 6; ++i) owner.vertices[i].world = owner.vertices[i].model = corners[i];
        // Each face winds so that its normal points to the side the body is on.
        const size_t faces[2][4] = {{0, 1, 2, 3}, {3, 2, 4, 5}};
        std::array<polygon, 2> pair{};
        for (size_t n = 0; n < 2; ++n) {
            polygon& p = pair[n];
            p.set_vertex_count(4);
            for (size_t i = 0; i < 4; ++i) p.set_vertex(static_cast<int32_t>(i), &owner.vertices[faces[n][i]], nullptr);
            p.body = &owner;
            p.normals = &owner.normals[n];
            const vec3 a = corners[faces[n][1]] - corners[faces[n][0]], b = corners[faces[n][3]] - corners[faces[n][0]];
            vec3 normal{};
            vec3::cross(normal, a, b);
            // The body is above the fold, so a normal that came out pointing down is turned over.
            if (normal.y < 0.0f) normal = normal * -1.0f;
            p.normals->world_normal = normal.normalize();
            // Needs all four corners in place. The centre must be right, because telling a ridge
            // from a valley compares it with the other face's plane.
            p.compute_world_centroid();
            f->floor_candidates[n] = &p;
        }
        f->floor_candidate_count = 2;
        f->contact_age = 5;
        vec3 d{};
        f->collide_with_world(d);
        ASSERT_EQ(f->contact_age, 0) << k.what << ": both faces touch the body";
        if (k.averaged) {
            EXPECT_NEAR(d.x, 0.0f, 1e-3f) << k.what << ": pushed straight up";
            // The edge sits 2 inside the capsule's radius, so a push along the vertical average
            // has to be exactly that deep.
            EXPECT_NEAR(d.y, 2.0f, 1e-3f) << k.what;
        } else {
            EXPECT_GT(std::fabs(d.x), 0.1f) << k.what << ": each face pushes along its own normal";
        }
        EXPECT_NEAR(d.z, 0.0f, 1e-3f) << k.what;
        // The candidates point to polygons that die with this pass of the loop, so the list is
        // emptied before they go.
        f->floor_candidate_count = 0;
    }
}

// However the capsule's push-out ends, a step that would carry the body
// into a wall leaves it in front of the wall's face: here a stride that
// took a standing or a flying body through the courtyard's wall in one step
// (from 50 in front of its face to 60 beyond the wall's back), with nothing
// left for the capsule to push against.
TEST_F(locomotion_test, a_step_through_a_wall_ends_in_front_of_its_face) {
    namespace level = writers::sample_level;
    for (const bool flying : {false, true}) {
        fighter* f = load("orc");
        stand(*f, level::court_half - 50.0f, 0.0f);
        for (int32_t s = 0; s < 3; ++s) step(*f);
        f->view_offset = {};
        f->step_start_view_offset = {};
        // The state at the start of the step is set to match the present one, so the body counts
        // as flying or standing for the whole step.
        f->airborne = f->step_start_airborne = flying ? 1 : 0;
        f->leg_stance = f->step_start_leg_stance = flying ? 0 : 1;
        f->velocity = {};
        f->capsule_frozen = 0.0f;
        f->landing_result = 0;
        const vec3 start = f->position_;
        f->step_start_position = start;
        // Gathered around the start, before the body is moved. The wall is 50 away and well inside
        // the radius of 300.
        f->floor_candidate_count = reference_.collect_polygons(f->floor_candidates.data(), fighter::floor_candidate_capacity,
                                                               start.x, start.y, start.z, 300.0f, nullptr, 0x800, 0);
        // The jump covers 50 to the face, the wall's thickness and 60 more, so the end position
        // alone no longer touches the wall.
        f->position_.x = level::court_half + level::wall_thickness + 60.0f;
        f->push_out_of_world();
        EXPECT_LT(f->position_.x, level::court_half) << (flying ? "flying" : "standing");
        // The body must stop within 2 of the face; being sent back to where it started, 50 away,
        // would fail.
        EXPECT_GT(f->position_.x, level::court_half - 2.0f) << (flying ? "flying" : "standing") << ": beside the wall";
        EXPECT_NEAR(f->position_.y, start.y, 0.01f) << (flying ? "flying" : "standing");
        cast_.clear();
    }
}

// A fighter getting up from the floor under a slab lower than it stands:
// the hall's lift platform, its underside 90 over the floor. The stand-up
// script places the body, and no push-out runs while it does; the body
// still rises no further than the slab's underside. Beside the lift the same
// stand-up lifts the body to its stance.
TEST_F(locomotion_test, a_fighter_getting_up_under_a_low_slab_rises_no_further_than_its_underside) {
    namespace level = writers::sample_level;
    // The slab is 10 thick, so with the underside at 90 its top is at 100.
    const float underside = level::lift_top - 10.0f;
    const struct {
        const char* what;
        float x, z;
        bool under;
    } cases[] = {
        {"under the lift", 0.5f * (level::lift_x0 + level::lift_x1), 0.5f * (level::lift_z0 + level::lift_z1), true},
        {"beside the lift", 0.5f * (level::lift_x0 + level::lift_x1), level::lift_z0 - 100.0f, false},
    };
    for (const auto& c : cases) {
        fighter* f = load("orc");
        for (int32_t s = 0; s < 3; ++s) step(*f);
        // Lying on the hall's floor, face down, as a landing leaves a body.
        f->teleport(c.x, 12.0f, c.z);
        // The floor and both heights are written to agree with the body's place 12 above the
        // floor, so the legs have no difference to correct.
        f->floor_height_ = 0.0f;
        f->body_height = f->height_target = 12.0f;
        f->velocity = {};
        f->forward_drive = f->side_drive = f->turn_drive = 0.0f;
        f->airborne = 0;
        f->leg_stance = 1;
        // The body's up axis lies along +x and its facing points at the floor. The cross product
        // gives side (0, 0, -1), which completes a right-handed set of columns.
        const vec3 up{1.0f, 0.0f, 0.0f}, facing{0.0f, -1.0f, 0.0f};
        vec3 side{};
        vec3::cross(side, up, facing);
        f->orientation_.set_columns(side, up, facing);
        f->record_stand_up_script();
        float highest = 0.0f;
        for (int32_t s = 0; s < 30; ++s) {
            vec3 before{};
            f->get_view_position(before);
            step(*f);
            ASSERT_TRUE(locomotion_probe::step_stays_in_the_level(reference_, *f, before)) << c.what << ", step " << s;
            // The peak over all steps is kept, since a brief rise through the slab would not show
            // in the final height.
            highest = std::max(highest, locomotion_probe::body_point(*f).y);
        }
        if (c.under)
            EXPECT_LT(highest, underside) << c.what;
        else
            EXPECT_GT(highest, f->stand_height - f->attributes->value(STANCE_CROUCH)) << c.what;
        cast_.clear();
    }
}

TEST_F(locomotion_test, a_fighter_outside_every_room_stays_finite_and_in_the_world) {
    fighter* f = load("orc");
    stand(*f, 100.0f, 100.0f);
    for (int32_t s = 0; s < 5; ++s) step(*f);
    const vec3 safe = f->position_;
    // Thrown far outside the level and given a broken drive.
    f->position_ = {50000.0f, 50000.0f, 50000.0f};
    // A NaN velocity and drive come on top of the bad position, so recovery cannot rely on
    // carrying the motion on from here.
    f->velocity = {nan_value, 0.0f, 0.0f};
    f->forward_drive = nan_value;
    for (int32_t s = 0; s < 5; ++s) step(*f);
    EXPECT_TRUE(finite(f->position_) && finite(f->velocity));
    EXPECT_NE(reference_.floor_height(f->position_.x, f->position_.y, f->position_.z, 0, nullptr), no_floor);
    // Being finite and over some floor is not enough; the fighter has to be back near the place
    // where it last stood properly.
    EXPECT_LT(vec3::length(f->position_ - safe), 200.0f);
}

TEST_F(locomotion_test, driven_fighters_never_end_a_step_in_a_wall_or_below_a_floor) {
    fighter* f = load("orc");
    // A fixed seed repeats the same drives from run to run, so a failing run number can be
    // reproduced with the same standard library.
    std::mt19937 random(20261227u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Starting places keep 100 away from the courtyard's walls. A draw from 0 to 1 is stretched to
    // -half to half, so 0.75 lands at half * 0.5.
    const float half = writers::sample_level::court_half - 100.0f;
    for (int32_t run = 0; run < 100; ++run) {
        stand(*f, (unit(random) * 2.0f - 1.0f) * half, (unit(random) * 2.0f - 1.0f) * half);
        // One fighter serves all the runs, so it is healed and revived before each; losses from
        // earlier runs do not add up.
        f->attributes->hit_points = 1000.0f;
        f->attributes->alive = 1;
        // The first callback advances the game and the second checks the move from the position
        // before it. The assertion ends the test at the first run that fails.
        ASSERT_TRUE(test_support::drive_at_random(*f, random, 2000, [&] { step(*f); }, [&](const vec3& before) {
            return locomotion_probe::step_stays_in_the_level(reference_, *f, before);
        })) << "run " << run;
    }
}

}  // namespace
