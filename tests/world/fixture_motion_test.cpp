/*
 * Drives fixtures through their motions one frame at a time and compares position, velocity and
 * remaining frames with values worked out by hand at 18 frames a second. A test makes a plate
 * fixture, starts a motion, sets active where the start call does not, and steps run_frame. The
 * floor search and room visibility are function pointers in g_fixture_links, which tests swap for
 * stubs and which SetUp and TearDown put back. Later tests save a fixture in mid-motion as a
 * fixed-size record, restore it into another one and compare the bytes. The last test drops a slab
 * in a sample level with the real floor search.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/files.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fixture_models.h"
#include "tests/support/level_fixture.h"
#include "world/fixture.h"
#include "world/fixture_links.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/save_record.h"

namespace {

constexpr float tolerance = 1e-4f;

void expect_near(const vec3& got, const vec3& want, float within = tolerance) {
    EXPECT_NEAR(got.x, want.x, within);
    EXPECT_NEAR(got.y, want.y, within);
    EXPECT_NEAR(got.z, want.z, within);
}

// One frame of play as the environment runs it: every update, every
// follow_parent, then the second pass.
void run_frame(const std::vector<fixture*>& table) {
    // The passes stay separate loops so that a rider reads its parent's position after this
    // frame's move, whichever of the two comes first in the table.
    for (fixture* f : table) f->update();
    for (fixture* f : table) f->follow_parent();
    for (fixture* f : table) f->tick_motion_countdown();
}

float floor_at_zero(const vec3&) { return 0.0f; }
float floor_at_200(const vec3&) { return 200.0f; }
// Answer of the room_unseen stub below: nonzero means the room is out of sight. SetUp does not
// reset it, so a test that installs the stub sets it first.
int32_t unseen_rooms = 0;
int32_t room_unseen(const class room*) { return unseen_rooms; }

class fixture_motion_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        // The links are global, so a stub left in place would reach the next test; they are put
        // back both here and in TearDown.
        g_fixture_links = default_fixture_links();
        write_data("lvl/plate.off", test_support::flat_plate_model(10.0f, 0.0f).text());
    }
    void TearDown() override {
        g_fixture_links = default_fixture_links();
        data_set_test::TearDown();
    }
    // The caller owns the fixture, while hall_ lists it. It joins a room at once because a rider
    // outside every room loses its parent in follow_parent. Tests that put several fixtures in one
    // table pass distinct indices.
    std::unique_ptr<fixture> make(float x, float y, float z, int32_t index = 0) {
        auto f = std::make_unique<fixture>("lvl\\plate.off", "", "lvl\\", x, y, z, index);
        g_fixture_links.join_room(*f, &hall_);
        return f;
    }
    vec3 at(const fixture& f) const { return f.polygonal_body::position; }

    // As members of the test object the rooms outlive the fixtures that a test body holds in local
    // pointers.
    class room hall_;
    class room cellar_;
};

TEST_F(fixture_motion_test, a_translation_arrives_after_exactly_its_frames_and_then_reports_no_motion) {
    auto door = make(0.0f, 0.0f, 0.0f);
    door->start_translate({36.0f, 0.0f, -18.0f}, 1.0f);
    // start_translate only prepares the move; without this flag update leaves the fixture where it
    // is.
    door->active = 1;
    // One second is 18 frames. Velocity is per second, so 36 stays 36, and a frame moves an
    // eighteenth of it: 36 / 18 = 2 in x and -18 / 18 = -1 in z.
    EXPECT_EQ(door->translate_frames, 18);
    expect_near(door->velocity, {36.0f, 0.0f, -18.0f});
    for (int frame = 1; frame <= 18; ++frame) {
        run_frame({door.get()});
        expect_near(at(*door), {2.0f * static_cast<float>(frame), 0.0f, -1.0f * static_cast<float>(frame)});
        // While it moves, the last step is one frame's move.
        expect_near(door->last_step_translation, {2.0f, 0.0f, -1.0f});
    }
    EXPECT_EQ(door->translate_frames, 0);
    expect_near(door->velocity, {});
    // One frame without a move: the last-step motion is zero.
    run_frame({door.get()});
    expect_near(at(*door), {36.0f, 0.0f, -18.0f});
    expect_near(door->last_step_translation, {});
    // carry_offset reports how far the last step moved something riding at that point. It has to
    // fall back to zero after the move, or a rider would go on drifting on a door that stands
    // still.
    expect_near(door->carry_offset({40.0f, 0.0f, 0.0f}), {});

    // No seconds at all: the whole displacement in one frame.
    door->start_translate({0.0f, 5.0f, 0.0f}, 0.0f);
    // 0 seconds times 18 would be 0 frames, so the count is held at a minimum of one. The active
    // flag is not set again: it outlasted the first move.
    EXPECT_EQ(door->translate_frames, 1);
    run_frame({door.get()});
    expect_near(at(*door), {36.0f, 5.0f, -18.0f});
}

TEST_F(fixture_motion_test, an_inactive_fixture_does_not_move) {
    auto door = make(0.0f, 0.0f, 0.0f);
    door->start_translate({18.0f, 0.0f, 0.0f}, 1.0f);
    // Had the fixture been active, this frame would have moved it by 18 / 18 = 1 in x.
    run_frame({door.get()});
    expect_near(at(*door), {});
}

TEST_F(fixture_motion_test, a_rotation_about_the_vertical_turns_x_towards_minus_z) {
    auto lever = make(10.0f, 0.0f, 0.0f);
    const float quarter = static_cast<float>(std::acos(-1.0) / 2.0);
    // The arguments are pivot, axis, angle in radians and seconds. Half a second is 9 frames, so a
    // quarter turn goes in steps of 90 / 9 = 10 degrees, and the fixture circles the origin at
    // radius 10.
    lever->start_rotate_about_axis({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, quarter, 0.5f);
    lever->active = 1;
    EXPECT_EQ(lever->rotate_frames, 9);
    run_frame({lever.get()});
    // Ten degrees a frame.
    const float ten = quarter / 9.0f;
    expect_near(at(*lever), {10.0f * std::cos(ten), 0.0f, -10.0f * std::sin(ten)});
    // A point riding on it is carried round the same way.
    expect_near(lever->carry_offset({20.0f * std::cos(ten), 0.0f, -20.0f * std::sin(ten)}),
                {20.0f * std::cos(ten) - 20.0f, 0.0f, -20.0f * std::sin(ten)}, 1e-3f);
    // Nine steps add up their rounding, hence the wider tolerance for the end position.
    for (int frame = 2; frame <= 9; ++frame) run_frame({lever.get()});
    expect_near(at(*lever), {0.0f, 0.0f, -10.0f}, 1e-3f);
    // The model's x axis now points along -z.
    vec3 x_axis{};
    lever->polygonal_body::orientation.transform_vec({1.0f, 0.0f, 0.0f}, x_axis);
    expect_near(x_axis, {0.0f, 0.0f, -1.0f}, 1e-5f);
    EXPECT_EQ(lever->rotate_frames, 0);
    // With no rotate frames left, a further frame must not turn it past the quarter.
    run_frame({lever.get()});
    expect_near(at(*lever), {0.0f, 0.0f, -10.0f}, 1e-3f);
}

TEST_F(fixture_motion_test, a_pendulum_swings_about_its_pivot) {
    auto weight = make(0.0f, 0.0f, 0.0f);
    // Length 10 gives rate 1 and a start speed of 0.5 radians a second.
    weight->start_pendulum(0.0f, 0.5f, 10.0f, {0.0f, 0.0f, 1.0f}, script_position({0.0f, 10.0f, 0.0f}, -1));
    weight->active = 1;
    EXPECT_FLOAT_EQ(weight->pendulum_rate, 1.0f);
    EXPECT_FLOAT_EQ(weight->pendulum_speed, 0.5f);
    // speed -= (10 / L) / 18 x angle; angle += speed / 18; the weight hangs at
    // pivot + (10 sin a, -10 cos a, 0).
    struct step {
        float angle, x, y;
    };
    // Frame 1 starts at angle 0, so speed stays 0.5 and the angle becomes 0.5 / 18 = 0.0277778. In
    // frame 2 speed drops to 0.5 - 0.0277778 / 18 = 0.498457, which adds 0.0276921 and gives
    // 0.0554698. Speed has to be updated before the angle to get these numbers.
    const step steps[] = {{0.0277778f, 0.2777421f, 0.0038578f},
                          {0.0554698f, 0.5544138f, 0.0153806f},
                          {0.0829907f, 0.8289543f, 0.0344175f}};
    for (const step& s : steps) {
        run_frame({weight.get()});
        EXPECT_NEAR(weight->pendulum_angle, s.angle, 1e-6f);
        expect_near(at(*weight), {s.x, s.y, 0.0f});
    }
}

TEST_F(fixture_motion_test, a_pendulum_whose_amplitude_is_below_its_start_angle_starts_at_rest) {
    auto weight = make(0.0f, 0.0f, 0.0f);
    // In a harmonic swing the squared start speed goes with amplitude² - start angle², here 0.01 -
    // 0.09, which is negative. The speed must come out as 0, since the square root would give NaN
    // and spoil every later frame.
    weight->start_pendulum(0.3f, 0.1f, 10.0f, {1.0f, 0.0f, 0.0f}, script_position({0.0f, 10.0f, 0.0f}, -1));
    weight->active = 1;
    EXPECT_EQ(weight->pendulum_speed, 0.0f);
    run_frame({weight.get()});
    // It swings back from the start angle, and stays finite.
    EXPECT_NEAR(weight->pendulum_speed, -0.3f / 18.0f, 1e-6f);
    for (int frame = 0; frame < 500; ++frame) run_frame({weight.get()});
    EXPECT_TRUE(std::isfinite(weight->pendulum_angle));
    // The stepwise sum does not keep the amplitude exactly, so the bound is a little above the
    // start angle of 0.3. 500 frames cover more than four full swings.
    EXPECT_LE(std::fabs(weight->pendulum_angle), 0.31f);
    EXPECT_TRUE(std::isfinite(at(*weight).y));
}

TEST_F(fixture_motion_test, a_bob_follows_amplitude_times_one_minus_cos) {
    auto raft = make(0.0f, 50.0f, 0.0f);
    raft->start_bob(1.0f, 10.0f, 0.0f);
    raft->active = 1;
    // Sum of sin(w k) x A x w for k = 1..n, w = 2 pi / 18.
    const std::pair<int, float> heights[] = {{1, 1.1938755f}, {9, 19.7965081f}, {18, 0.0f}};
    int frame = 0;
    for (const auto& [n, h] : heights) {
        while (frame < n) {
            run_frame({raft.get()});
            ++frame;
        }
        EXPECT_NEAR(at(*raft).y, 50.0f + h, 1e-3f) << "frame " << n;
    }
    // The bob stops just as a period ends. Had it gone on, the next frame would have raised the
    // raft by 1.19 again.
    raft->stop_bob();
    run_frame({raft.get()});
    EXPECT_NEAR(at(*raft).y, 50.0f, 1e-3f);
}

TEST_F(fixture_motion_test, a_fall_accelerates_at_600_and_lands_on_the_floor) {
    // The stub gives the same floor for any point, so the landing height depends on no level
    // geometry.
    g_fixture_links.floor_height_below = &floor_at_zero;
    auto crate = make(0.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(crate->base_height, 0.0f);
    // Unlike start_translate, drop_to_floor sets active itself.
    crate->drop_to_floor();
    EXPECT_EQ(crate->falling, 1);
    EXPECT_EQ(crate->active, 1);
    EXPECT_FLOAT_EQ(crate->fall_target, 0.0f);
    // It is back in its room.
    EXPECT_EQ(crate->rigid_body::room, &hall_);
    // y_n = 100 - (600 / 18 / 18) n (n + 1) / 2.
    const std::pair<int, float> heights[] = {{1, 98.1481481f}, {5, 72.2222222f}, {9, 16.6666667f}};
    int frame = 0;
    for (const auto& [n, h] : heights) {
        while (frame < n) {
            run_frame({crate.get()});
            ++frame;
        }
        EXPECT_NEAR(at(*crate).y, h, 1e-3f) << "frame " << n;
    }
    EXPECT_NEAR(crate->velocity.y, -300.0f, 1e-3f);
    // Frame 10 would reach 100 - 55 x 1.85 = -1.85, below the target. The height is therefore set
    // to fall_target itself, which is why the next check can ask for exactly 0.
    run_frame({crate.get()});
    EXPECT_EQ(at(*crate).y, 0.0f);
    EXPECT_EQ(crate->falling, 0);
    expect_near(crate->velocity, {});
}

TEST_F(fixture_motion_test, a_fall_onto_a_floor_above_only_stops_the_fixture) {
    g_fixture_links.floor_height_below = &floor_at_200;
    auto crate = make(0.0f, 100.0f, 0.0f);
    // A leftover velocity shows that drop_to_floor clears it even when no fall begins.
    crate->velocity = {5.0f, 0.0f, 0.0f};
    crate->drop_to_floor();
    EXPECT_EQ(crate->falling, 0);
    EXPECT_EQ(crate->active, 1);
    expect_near(crate->velocity, {});
    run_frame({crate.get()});
    expect_near(at(*crate), {0.0f, 100.0f, 0.0f});
}

TEST_F(fixture_motion_test, a_rider_follows_its_parent_and_inherits_its_activity) {
    auto lift = make(0.0f, 0.0f, 0.0f, 0);
    auto box = make(3.0f, 0.0f, 0.0f, 1);
    so3 quarter;
    quarter.set_y_rotation(64);
    box->attach_to(lift.get(), 0.0f, 5.0f, 2.0f, quarter);
    EXPECT_FALSE(box->is_active());
    lift->start_translate({0.0f, 18.0f, 0.0f}, 1.0f);
    lift->active = 1;
    EXPECT_TRUE(box->is_active());
    const std::vector<fixture*> table{lift.get(), box.get()};
    run_frame(table);
    // The lift rose 18 / 18 = 1, so the box is at 1 + 5 = 6 in y and 2 in z. Its own x of 3 is
    // gone, because the offset replaces the old place.
    expect_near(at(*box), {0.0f, 6.0f, 2.0f});
    // The parent turned: the offset turns with it and the orientations compose.
    lift->polygonal_body::orientation.set_y_rotation(64);
    lift->transform();
    run_frame(table);
    vec3 offset{};
    lift->polygonal_body::orientation.transform_vec({0.0f, 5.0f, 2.0f}, offset);
    // The lift is still rising, so the expected place is taken from where it is now.
    expect_near(at(*box), at(*lift) + offset);
    // The order matters: the parent's rotation is on the left and the attached one on the right.
    const so3 expected = lift->polygonal_body::orientation.multiply(quarter);
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(box->polygonal_body::orientation.m[i], expected.m[i], 1e-5f);
    // Detached, it keeps the activity its parent gave it.
    box->detach();
    EXPECT_TRUE(box->is_active());
    // Out of every room, a rider lets go.
    box->attach_to(lift.get(), 0.0f, 0.0f, 0.0f, so3{});
    // The room has to go first, since follow_parent tests for it before it places the rider.
    g_fixture_links.leave_room(*box);
    box->follow_parent();
    EXPECT_EQ(box->parent, nullptr);
}

TEST_F(fixture_motion_test, a_parent_cycle_does_not_hang_the_activity_test) {
    auto a = make(0.0f, 0.0f, 0.0f, 0);
    auto b = make(0.0f, 0.0f, 0.0f, 1);
    a->attach_to(b.get(), 0.0f, 0.0f, 0.0f, so3{});
    b->attach_to(a.get(), 0.0f, 0.0f, 0.0f, so3{});
    // With both inactive the walk goes from a to b and back to a without finding an answer; it
    // must end there and say no.
    EXPECT_FALSE(a->is_active());
    b->active = 1;
    EXPECT_TRUE(a->is_active());
}

TEST_F(fixture_motion_test, a_sleeping_fixture_updates_in_its_grace_frames_and_then_only_when_seen) {
    g_fixture_links.room_unseen = &room_unseen;
    unseen_rooms = 1;
    auto fan = make(0.0f, 0.0f, 0.0f);
    // 1800 over 100 seconds is 18 a second, so exactly 1 a frame, and z counts the frames in which
    // the fan was updated.
    fan->start_translate({0.0f, 0.0f, 1800.0f}, 100.0f);
    fan->active = 1;
    fan->sleeps_when_unseen = 1;
    fan->grace_frames = 2;
    run_frame({fan.get()});
    run_frame({fan.get()});
    EXPECT_NEAR(at(*fan).z, 2.0f, tolerance);
    run_frame({fan.get()});
    EXPECT_NEAR(at(*fan).z, 2.0f, tolerance);
    unseen_rooms = 0;
    run_frame({fan.get()});
    // The result is 3, not 4: the frame slept through is not made up for.
    EXPECT_NEAR(at(*fan).z, 3.0f, tolerance);
}

// --- The save record ----------------------------------------------------------

class fixture_record_test : public fixture_motion_test {
protected:
    void SetUp() override {
        fixture_motion_test::SetUp();
        lift_ = make(0.0f, 0.0f, 0.0f, 0);
        swing_ = make(1.0f, 2.0f, 3.0f, 1);
        // Records store rooms and parents as positions in these tables: lift_ is fixture 0, swing_
        // is fixture 1, hall_ is room 0 and cellar_ is room 1.
        table_ = {lift_.get(), swing_.get()};
        level_.rooms = rooms_;
        level_.fixtures = table_;
        // A state that touches every field of the record.
        swing_->start_pendulum(0.2f, 0.4f, 40.0f, {1.0f, 0.0f, 1.0f}, script_position({0.0f, 9.0f, 0.0f}, 57));
        swing_->start_translate({1.0f, 2.0f, 3.0f}, 2.0f);
        swing_->start_rotate_about_axis({4.0f, 5.0f, 6.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, 1.0f);
        swing_->falling = 1;
        swing_->fall_target = -12.5f;
        swing_->active = 1;
        so3 turn;
        turn.set(10, 20, 30);
        swing_->attach_to(lift_.get(), 7.0f, 8.0f, 9.0f, turn);
        swing_->polygonal_body::orientation.set(1, 2, 3);
        // In cellar_ the saved room index is 1, which a field left at zero could not imitate.
        // Leaving first keeps the fixture out of two room lists at once.
        g_fixture_links.leave_room(*swing_);
        g_fixture_links.join_room(*swing_, &cellar_);
    }

    std::array<uint8_t, fixture::record_size> saved(const fixture& f) const {
        // Zeroed first, so bytes that save_record might leave alone still compare equal between
        // two records.
        std::array<uint8_t, fixture::record_size> bytes{};
        f.save_record(bytes, level_);
        return bytes;
    }

    // Members go in reverse order and before those of the base class, so the rider is destroyed
    // before its parent and both before the rooms.
    std::unique_ptr<fixture> lift_, swing_;
    std::array<class room*, 2> rooms_{&hall_, &cellar_};
    std::vector<fixture*> table_;
    level_tables level_;
};

TEST_F(fixture_record_test, the_record_round_trips_byte_for_byte) {
    const auto first = saved(*swing_);
    const record_reader r(first);
    // A few fields at their offsets, by hand.
    EXPECT_FLOAT_EQ(r.f32(0), 1.0f);
    EXPECT_FLOAT_EQ(r.f32(8), 3.0f);
    EXPECT_EQ(r.i32(72), 1);
    EXPECT_EQ(r.i32(76), 1);
    EXPECT_FLOAT_EQ(r.f32(80), -12.5f);
    // 2 seconds and 1 second at 18 frames each.
    EXPECT_EQ(r.i32(84), 36);
    EXPECT_EQ(r.i32(88), 18);
    EXPECT_EQ(r.i32(152), 1);
    EXPECT_EQ(r.i32(156), 1);
    EXPECT_EQ(r.i32(160), 0);
    // A rotation takes 48 bytes: nine floats of matrix (36 bytes), then the three angles given to
    // set. The block at 164 thus ends at 212, where the offset starts, and the one at 24 ends at
    // 72, where the room index starts.
    EXPECT_EQ(r.i32(164 + 36), 10);
    EXPECT_FLOAT_EQ(r.f32(212), 7.0f);
    EXPECT_EQ(r.i32(224), 1);
    EXPECT_FLOAT_EQ(r.f32(228), 40.0f);
    EXPECT_FLOAT_EQ(r.f32(344), 9.0f);
    EXPECT_EQ(r.i32(352), 1);
    EXPECT_EQ(r.i32(356), 57);
    EXPECT_FLOAT_EQ(r.f32(364), 2.0f);
    EXPECT_EQ(first[24 + 36], 1);

    auto copy = make(-50.0f, 0.0f, 0.0f, 1);
    copy->restore_record(first, level_);
    EXPECT_EQ(copy->rigid_body::room, &cellar_);
    EXPECT_EQ(copy->parent, lift_.get());
    // The copy was made in hall_, so restoring must take it out of that list and add it to the
    // other: lift_ remains here, swing_ and the copy are in cellar_.
    EXPECT_EQ(hall_.fixtures.size(), 1u);
    EXPECT_EQ(cellar_.fixtures.size(), 2u);
    // Saving the copy again also covers the fields not read by hand above.
    EXPECT_EQ(saved(*copy), first);
}

TEST_F(fixture_record_test, an_unattached_fixture_saves_the_identity_and_zeros) {
    swing_->detach();
    const auto bytes = saved(*swing_);
    const record_reader r(bytes);
    EXPECT_EQ(r.i32(156), 0);
    EXPECT_EQ(r.i32(160), 0);
    EXPECT_EQ(r.rotation(164).m, so3{}.m);
    EXPECT_EQ(r.v3(212), vec3{});
    // A parent outside the table is saved as not attached.
    auto stranger = make(0.0f, 0.0f, 0.0f, 5);
    swing_->attach_to(stranger.get(), 1.0f, 1.0f, 1.0f, so3{});
    EXPECT_EQ(record_reader(saved(*swing_)).i32(156), 0);
}

TEST_F(fixture_record_test, out_of_range_indices_are_refused_before_anything_changes) {
    struct bad_field {
        size_t offset;
        int32_t value;
    };
    // Both tables hold two entries, so 2 is the first index past the end. For the room -2 is
    // tried, as -1 is a valid value there.
    const bad_field cases[] = {{72, 2}, {72, -2}, {72, 0x7fffffff}, {160, 2}, {160, -5}};
    for (const bad_field& c : cases) {
        auto bytes = saved(*swing_);
        record_writer(bytes).i32(c.offset, c.value);
        auto target = make(-50.0f, 0.0f, 0.0f, 1);
        const auto before = saved(*target);
        try {
            target->restore_record(bytes, level_);
            ADD_FAILURE() << "offset " << c.offset << " value " << c.value << " was accepted";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Save file corrupt.");
        }
        // An equal record shows that the indices were checked before the first field was written.
        EXPECT_EQ(saved(*target), before);
    }
    // Room -1 means none, and a parent index in a record that is not
    // attached means nothing.
    auto bytes = saved(*swing_);
    record_writer(bytes).i32(72, -1);
    record_writer(bytes).i32(156, 0);
    record_writer(bytes).i32(160, 99);
    swing_->restore_record(bytes, level_);
    EXPECT_EQ(swing_->rigid_body::room, nullptr);
    EXPECT_EQ(swing_->parent, nullptr);
}

TEST_F(fixture_record_test, streams_carry_the_record_and_a_short_read_is_corrupt) {
    test_support::temp_folder folder;
    const std::string path = (folder.path() / "game.dbs").string();
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path, "wb"));
        swing_->save(out, level_);
        lift_->save(out, level_);
    }
    // Two records of 372 bytes, with no header or padding between them.
    EXPECT_EQ(host::file_size(path), 2 * 372);
    auto copy = make(0.0f, 0.0f, 0.0f, 1);
    {
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        copy->restore(in, level_);
        EXPECT_EQ(saved(*copy), saved(*swing_));
        // The stream stands at 372 after the first record. Skipping 100 more leaves 744 - 472 =
        // 272 bytes, too few for a second one.
        in.skip(100);
        try {
            copy->restore(in, level_);
            ADD_FAILURE() << "a short record was accepted";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Save file corrupt.");
        }
    }
}

// The real floor search under a fixture whose centre is not over its
// origin: a slab 100 to the east of its origin, dropped with its centre over
// the top step of the courtyard's stairs (100 high) and its origin over the
// courtyard's floor.
class fixture_fall_test : public test_support::sample_level_test {};

TEST_F(fixture_fall_test, a_fall_ends_on_the_floor_under_the_fixtures_centre) {
    writers::typed_off slab;
    slab.surfaces.emplace_back();
    slab.surfaces.back().name = "plain";
    // The slab spans 80 to 120 in x, so its centre is at 100 and lies at x = 350 once the fixture
    // is placed at 250.
    test_support::add_quad(slab, "slab", {{80, 0, -20}, {80, 0, 20}, {120, 0, 20}, {120, 0, -20}});
    write_data("courtyard/slab.off", slab.text());
    fixture f("courtyard\\slab.off", "", "courtyard\\", 250.0f, 300.0f, -360.0f, 0);
    // The two floors must differ, or the test could not tell a search under the centre from one
    // under the origin.
    ASSERT_NEAR(g_environment_reference->floor_height(350.0f, 300.0f, -360.0f, 0, nullptr), 100.0f, 1e-3f);
    ASSERT_NEAR(g_environment_reference->floor_height(250.0f, 300.0f, -360.0f, 0, nullptr), 0.0f, 1e-3f);
    f.drop_to_floor();
    EXPECT_EQ(f.falling, 1);
    EXPECT_NEAR(f.fall_target, 100.0f, 1e-3f);
    // A fall of 200 needs 15 frames, as 120 x 1.85 = 222 is the first sum past it. The cap of 60
    // only keeps a fall that fails to land from looping forever.
    for (int frame = 0; frame < 60 && f.falling != 0; ++frame) run_frame({&f});
    EXPECT_EQ(f.falling, 0);
    EXPECT_NEAR(f.polygonal_body::position.y, 100.0f, 1e-3f) << "it rests on the step, not in it";
}

}  // namespace
