// Locks: doors that slide to a point or swing about a hinge when opened and
// start their event, the locked message at most once in 70.2 steps, the
// nearest door within 200, and the saved list.
#include "world/lock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/config/run_flags.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "host/files.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/off_writer.h"
#include "ui/message_queue.h"
#include "world/entity_names.h"
#include "world/fixture.h"

namespace {

constexpr float pi = 3.14159265f;

// Each test builds its own doors from small model files written in SetUp, fills in a lock that
// refers to a door by its id, and reads the result from the fixture, the message queue or the
// event threads. Those last two and the frame counter are globals, so they are cleared or put back
// around each test.
class lock_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        // A door 100 wide and 200 high standing on its origin, 10 thick.
        writers::typed_off door;
        door.surfaces.emplace_back();
        door.surfaces.back().name = "s";
        door.types.push_back(writers::off_standard_type("solid"));
        std::vector<int32_t> v;
        // The bits of i pick the corner: bit 0 the side, bit 1 the height, bit 2 the face. So i =
        // 3 is (50, 200, -5), and corners 0 to 3 make one broad face, 4 to 7 the other.
        for (int32_t i = 0; i < 8; ++i)
            v.push_back(door.add_world_vertex({(i & 1) ? 50.0f : -50.0f, (i & 2) ? 200.0f : 0.0f, (i & 4) ? 5.0f : -5.0f}));
        door.add_world_face("solid", "s", {v[0], v[2], v[3], v[1]});
        door.add_world_face("solid", "s", {v[4], v[5], v[7], v[6]});
        for (const char* name : {"door_a.off", "door_b.off", "door_c.off"}) write_data(std::string("lvl/") + name, door.text());
        saved_frame_ = g_frame_counter;
        g_message_queue.records.clear();
    }
    // Threads go before the events, and both before the doors, because a started thread keeps a
    // pointer to the door that set it off.
    void TearDown() override {
        g_frame_counter = saved_frame_;
        g_message_queue.records.clear();
        kill_all_event_threads();
        delete_all_events();
        doors_.clear();
        data_set_test::TearDown();
    }
    // The fixtures are held by pointer, so a returned reference stays good when the vector grows,
    // until doors_ is cleared. The name has to be one of the three files written in SetUp.
    fixture& door(const char* name, const vec3& at) {
        doors_.push_back(std::make_unique<fixture>((std::string("lvl\\") + name).c_str(), "", "lvl\\", at.x, at.y, at.z, 0));
        return *doors_.back();
    }
    // Compares the text itself and counts only records holding the locked message, so other
    // messages in the queue do not matter.
    static int32_t locked_messages() {
        int32_t n = 0;
        for (int32_t i = 0; i < g_message_queue.records.count(); ++i)
            if (std::string(g_message_queue.records[i].text.data()) == lock::locked_text) ++n;
        return n;
    }
    // Runs the door's motion for its whole time.
    static void run(fixture& f, float seconds) {
        // One second gives 20 rounds, two more than 18 x 1, so rounding down cannot leave the
        // motion short of its end.
        for (int32_t i = 0; i < static_cast<int32_t>(18.0f * seconds) + 2; ++i) {
            f.update();
            f.follow_parent();
            f.tick_motion_countdown();
        }
    }

    std::vector<std::unique_ptr<fixture>> doors_;
    int32_t saved_frame_ = 0;
};

TEST_F(lock_test, a_lock_is_made_with_its_door_event_flags_and_time_and_reports_at_once) {
    // The flag names are bit numbers, so they are shifted into a mask here but passed as they
    // stand to test_bit.
    const lock l = lock::lock_with(7, 3, 1u << lock::flag_swings, 2.5f);
    EXPECT_EQ(l.door, 7);
    EXPECT_EQ(l.event, 3);
    EXPECT_EQ(l.flags.test_bit(lock::flag_swings), 1);
    EXPECT_EQ(l.flags.test_bit(lock::flag_opened), 0);
    EXPECT_EQ(l.seconds, 2.5f);
    // 23.4 x -3.0 is -70.2, cut toward zero to -70. A report at frame 1 is then 71 steps after it,
    // which is over 70.2, so a new lock can speak at once.
    EXPECT_EQ(l.last_report, -70) << "(int)(23.4 x -3.0)";
    const lock none;
    EXPECT_EQ(none.door, -1);
    EXPECT_EQ(none.event, -1);
}

TEST_F(lock_test, the_locked_message_shows_at_most_once_in_70_2_steps) {
    fixture& d = door("door_a.off", {});
    lock l = lock::lock_with(d.id, -1, 0, 1.0f);
    const struct {
        int32_t frame;
        int32_t shown;
    } tries[] = {{1, 1}, {30, 1}, {71, 1}, {72, 2}, {142, 2}, {143, 3}};
    for (const auto& t : tries) {
        g_frame_counter = t.frame;
        l.report_locked();
        EXPECT_EQ(locked_messages(), t.shown) << "frame " << t.frame;
    }
    EXPECT_EQ(g_message_queue.records[0].seconds, 3);
}

TEST_F(lock_test, the_nearest_door_is_found_only_nearer_than_200) {
    lock_list list;
    fixture& a = door("door_a.off", {0, 0, 0});
    fixture& b = door("door_b.off", {400, 0, 0});
    ASSERT_TRUE(list.add(lock::lock_with(a.id, -1, 0, 1.0f)));
    ASSERT_TRUE(list.add(lock::lock_with(b.id, -1, 0, 1.0f)));
    // The door's centre is the mean of its vertices: 100 up from its origin.
    const struct {
        float x;
        int32_t found;  // 0 a, 1 b, -1 none
    } rows[] = {{199.99f, 0}, {200.0f, -1}, {200.01f, 1}, {-199.99f, 0}, {-200.0f, -1}, {600.0f, -1}};
    for (const auto& r : rows) {
        // The query is at height 100, level with the doors' centres, so the distance is the
        // difference in x alone.
        const lock* l = list.find_nearest(r.x, 100.0f, 0.0f);
        const lock* want = r.found < 0 ? nullptr : &list[r.found];
        EXPECT_EQ(l, want) << r.x;
    }
    EXPECT_EQ(list.find(b.id), &list[1]);
    EXPECT_EQ(list.find(12345), nullptr);
    // Of two doors equally near, the earlier.
    ASSERT_TRUE(list.add(lock::lock_with(door("door_c.off", {0, 0, 0}).id, -1, 0, 1.0f)));
    // The third door stands in the same place as the first, so only the order in the list can
    // decide.
    EXPECT_EQ(list.find_nearest(0, 100, 0), &list[0]);
}

TEST_F(lock_test, a_sliding_door_goes_to_its_target_and_starts_its_event) {
    // The script is read before the door opens, so that the name given to the lock has an event
    // behind it to start.
    parse_event_script("door_opens { nop(); }", "door.evt");
    fixture& d = door("door_a.off", {100, 0, 50});
    lock l = lock::lock_with(d.id, intern_event_name("door_opens"), 0, 1.0f);
    // Taken as an offset from the door's place, this would end at (200, 0, 200); the checks below
    // expect (100, 0, 150).
    l.target = {100, 0, 150};
    l.open();
    EXPECT_EQ(l.flags.test_bit(lock::flag_opened), 1);
    EXPECT_EQ(d.active, 1);
    ASSERT_EQ(event_threads.count, 1);
    EXPECT_EQ(event_threads.records[0].activator, &d) << "the door set its event off";
    run(d, 1.0f);
    // The target is a point, not a way to go.
    EXPECT_NEAR(d.polygonal_body::position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(d.polygonal_body::position.z, 150.0f, 1e-3f);
}

TEST_F(lock_test, a_swinging_door_turns_about_its_hinge_and_tells_where_its_edge_goes) {
    struct row {
        float angle;
        float edge_z;  // where the far edge starts to go
    };
    for (const row& r : {row{pi / 2.0f, 1.0f}, row{-pi / 2.0f, -1.0f}}) {
        SCOPED_TRACE(r.angle);
        // Drops the door turned in the row before, so each row starts from an unturned one.
        doors_.clear();
        fixture& d = door("door_a.off", {0, 0, 0});
        lock l = lock::lock_with(d.id, -1, 1u << lock::flag_swings, 1.0f);
        // Hinged at its left edge, about the vertical.
        l.pivot_offset = {-50, 0, 0};
        l.axis = {0, 1, 0};
        l.angle = r.angle;
        // The hinge, axis and angle are filled in first, since the measuring works from the lock's
        // own fields.
        l.measure();
        // From the hinge at x = -50 the farthest corner is (50, 200, 5) or its twin at z = -5: 100
        // across, 200 up and 5 aside, about 223.66.
        EXPECT_NEAR(l.reach, std::sqrt(100.0f * 100.0f + 200.0f * 200.0f + 25.0f), 1e-2f);
        vec3 pivot{};
        l.pivot_position(pivot);
        EXPECT_EQ(pivot, (vec3{-50, 0, 0}));
        vec3 edge{};
        l.swing_direction(edge);
        // The farthest corner is 5 off the door's middle plane: the edge goes
        // a twentieth aside.
        EXPECT_NEAR(std::fabs(edge.x), 5.0f / std::sqrt(10025.0f), 1e-4f);
        // The direction is square to the arm from hinge to corner and of length one, height left
        // out. For a positive angle z is -100 / 100.125, about -0.999.
        EXPECT_NEAR(edge.z, -r.edge_z * 100.0f / std::sqrt(10025.0f), 1e-4f) << "a negative angle swings the other way";
        l.open();
        run(d, 1.0f);
        // A quarter turn about the hinge: the far edge stands 100 out.
        vec3 far{};
        // The point (50, 0, 0) in the door's own space is the foot of its free edge. Its position
        // is added as well, because turning about the hinge also moves the door's origin.
        d.polygonal_body::orientation.transform_add(50.0f, 0.0f, 0.0f, far, d.polygonal_body::position);
        EXPECT_NEAR(far.x, -50.0f, 0.05f);
        EXPECT_NEAR(std::fabs(far.z), 100.0f, 0.05f);
        // Now the edge's way has turned with the door.
        l.swing_direction(edge);
        // What pointed along z now points along x, about 0.999, so the direction follows the
        // door's present orientation and not the one it was measured in.
        EXPECT_NEAR(std::fabs(edge.x), 100.0f / std::sqrt(10025.0f), 1e-3f);
    }
}

TEST_F(lock_test, a_door_that_is_gone_is_passed_over) {
    // Interning gives the name a valid index, but no fixture is made for it, so the lock refers to
    // a door that does not exist.
    lock l = lock::lock_with(intern_entity_name("no_such_door.off", 1).index, -1, 0, 1.0f);
    l.open();
    EXPECT_EQ(l.flags.test_bit(lock::flag_opened), 0);
    lock_list list;
    list.add(l);
    EXPECT_EQ(list.find_nearest(0, 0, 0), nullptr);
}

TEST_F(lock_test, the_list_holds_32_and_a_restored_list_is_the_saved_one_byte_for_byte) {
    lock_list list;
    for (int32_t i = 0; i < lock_list::capacity; ++i) {
        // Fields differ from record to record where they can, so records swapped or shifted on the
        // way through the file would show.
        lock l = lock::lock_with(i + 2, i, static_cast<uint32_t>(i & 6), 0.5f * static_cast<float>(i));
        l.target = {1.5f * static_cast<float>(i), -2.0f, 3.25f};
        l.axis = {0, 1, 0};
        l.angle = -0.75f;
        l.orientation.set(i, 2 * i, 255 - i);
        l.measured_swing = {0.0f, 0.0f, -1.0f};
        l.reach = 120.5f;
        ASSERT_TRUE(list.add(l));
    }
    EXPECT_FALSE(list.add(lock{})) << "a 33rd is refused";
    const std::string path = (folder_.path() / "locks.bin").string();
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path, "wb"));
        list.save(out);
    }
    const std::string saved = test_support::read_file(path);
    // The file is a four-byte count followed by the records, with nothing after them.
    ASSERT_EQ(saved.size(), 4u + 32u * lock::record_size);
    lock_list back;
    {
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        back.restore(in);
    }
    EXPECT_EQ(back.count(), 32);
    const std::string again_path = (folder_.path() / "again.bin").string();
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(again_path, "wb"));
        back.save(out);
    }
    EXPECT_EQ(test_support::read_file(again_path), saved);

    // A count past 32, a negative one or records cut short are refused and
    // leave the list as it was.
    const auto count_of = [](int32_t n) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xff);
        return s;
    };
    // The third case lacks only the last byte of the last record, so a restore that filled the
    // list as it read would already have changed it. The fourth ends inside the count itself.
    for (const std::string& bad : {count_of(33), count_of(-1), saved.substr(0, saved.size() - 1), saved.substr(0, 2)}) {
        test_support::write_file(path, bad);
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        try {
            back.restore(in);
            // Reached only if nothing was thrown. It records a failure without throwing, so the
            // remaining cases still run.
            ADD_FAILURE() << "a damaged list was read";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Restore file corrupt.");
        }
        EXPECT_EQ(back.count(), 32);
    }
    // A stream that takes nothing.
    host::file_stream read_only;
    // The file left by the last case exists and opens for reading, so the error has to come from
    // the writing and not from the open.
    ASSERT_TRUE(read_only.open(path, "rb"));
    try {
        back.save(read_only);
        ADD_FAILURE() << "nothing written and no error";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Could not save game.  Disk may be full.");
    }
}

}  // namespace
