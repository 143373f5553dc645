/*
 * Checks how entity names become small numbers and how entities are found by them. Interning a
 * name gives its index in a table, an entity built with that index registers itself in a map, and
 * find_entity() looks it up there, except that ids 0 and 1 are answered by the running script
 * thread's activator and the camera's body. Names, camera body and current thread are shared by
 * the whole program, so the fixture resets them around each test. Saving and restoring an entity
 * also goes through this registration.
 */
#include "world/entity.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/mono_screen.h"
#include "behaviour/camera/camera.h"
#include "events/event_thread.h"
#include "game/game.h"
#include "host/clock.h"
#include "host/mono.h"
#include "tests/support/data_fixture.h"
#include "world/entity_names.h"

namespace {

// The least an entity needs to be created: no room, nothing drawn, and a place and turn of its
// own. The inherited constructors let a test pass the id directly.
class test_entity : public entity {
public:
    using entity::entity;
    // The word class is needed because the method's name hides the type of the same name.
    class room* room() override { return nullptr; }
    void draw(camera&) override {}
    vec3& position(vec3& out) override { return out = where; }
    so3& orientation() override { return turn; }
    vec3 where{};
    so3 turn{};
};

// Reads one row of the text monitor, keeping the low byte of each cell as its character.
std::string mono_row(int row) {
    std::string text;
    for (int c = 0; c < host::mono_columns; ++c)
        text += static_cast<char>(host::mono_cells()[static_cast<size_t>(row * host::mono_columns + c)] & 0xFF);
    return text;
}

class entity_test : public ::testing::Test {
protected:
    void SetUp() override {
        free_entity_names();
        // Tests point the camera at entities on their own stack, so the former body is kept here
        // and put back in TearDown before that pointer can be used again.
        saved_body_ = camera_object.body;
        camera_object.body = nullptr;
    }
    void TearDown() override {
        free_entity_names();
        current_event_thread = nullptr;
        camera_object.body = saved_body_;
        g_mono_off = 1;
        host::use_real_clock();
    }
    entity* saved_body_ = nullptr;
};

TEST_F(entity_test, names_intern_without_regard_to_case_and_none_is_no_name) {
    EXPECT_EQ(intern_entity_name("trigger", 0).index, 0);
    EXPECT_EQ(intern_entity_name("CAMERA", 0).index, 1);
    for (const char* none : {"none", "NONE", "NoNe"}) EXPECT_EQ(intern_entity_name(none, 1).index, -1) << none;
    // Two is the count of a fresh table: trigger at 0 and camera at 1 are there before anything is
    // added.
    EXPECT_EQ(entity_names().count, 2) << "none adds nothing";

    // The second argument decides whether an unknown name is added: with 0 it gives -1, with 1 it
    // takes the next free index.
    EXPECT_EQ(intern_entity_name("gate.off", 0).index, -1) << "a look-up does not grow the table";
    const name_id gate = intern_entity_name("gate.off", 1);
    EXPECT_EQ(gate.index, 2);
    EXPECT_EQ(intern_entity_name("GATE.OFF", 1).index, 2);
    EXPECT_EQ(intern_entity_name("lever", 1).index, 3);
    EXPECT_STREQ(gate.text(), "gate.off") << "the first spelling is kept";
    EXPECT_STREQ(name_id::text(-1), "none");
    EXPECT_STREQ(name_id::text(99), "");

    free_entity_names();
    EXPECT_EQ(entity_names().count, 2);
    EXPECT_EQ(intern_entity_name("trigger", 0).index, 0);
    EXPECT_EQ(intern_entity_name("camera", 0).index, 1);
    EXPECT_EQ(intern_entity_name("lever", 1).index, 2) << "each level starts again after the two fixed names";
}

TEST_F(entity_test, the_end_of_a_game_empties_the_names) {
    intern_entity_name("gate", 1);
    // Creating and deleting a game at once is enough to bring the table back to its two fixed
    // names.
    delete new game;
    EXPECT_EQ(entity_names().count, 2);
    EXPECT_EQ(intern_entity_name("gate", 0).index, -1);
}

TEST_F(entity_test, the_name_after_the_last_slot_is_a_fatal_stop) {
    host::use_virtual_clock(1000);
    // The fixed names hold 0 and 1, so these 1022 names fill the table up to index 1023.
    for (int i = 2; i < 1024; ++i) ASSERT_EQ(intern_entity_name(("n" + std::to_string(i)).c_str(), 1).index, i);
    EXPECT_EQ(intern_entity_name("n1023", 1).index, 1023) << "a name the full table holds is still found";
    // The stop ends the process, so it runs in a child process that must exit with 255 and print
    // this message.
    EXPECT_EXIT(intern_entity_name("one too many", 1), ::testing::ExitedWithCode(255), "Too many entity names.");
}

TEST_F(entity_test, the_first_of_two_entities_with_one_id_keeps_it) {
    const int32_t id = intern_entity_name("door.off", 1).index;
    test_entity unnamed;
    EXPECT_EQ(unnamed.id, -1);
    EXPECT_EQ(entity_exists(-1), 0) << "an entity without a name is not registered";
    {
        test_entity first(id, 0);
        {
            // The id is already taken, so this entity is built but not registered under it.
            test_entity second(id, 1);
            EXPECT_EQ(find_entity(id), &first);
        }
        // The second one's end must not take the first out of the map.
        EXPECT_EQ(find_entity(id), &first);
        EXPECT_EQ(entity_exists(id), 1);
    }
    EXPECT_EQ(entity_exists(id), 0);
}

TEST_F(entity_test, set_id_moves_the_entity_to_its_new_name) {
    const int32_t a = intern_entity_name("a", 1).index;
    const int32_t b = intern_entity_name("b", 1).index;
    test_entity e(a, 0);
    e.set_id(b);
    EXPECT_EQ(entity_exists(a), 0);
    EXPECT_EQ(find_entity(b), &e);
    e.set_id(-1);
    EXPECT_EQ(entity_exists(b), 0);
}

TEST_F(entity_test, trigger_and_camera_are_answered_without_the_map) {
    test_entity activator;
    // Shows the two look-ups apart: entity_exists() sees the registered body, while find_entity()
    // reads only what the camera holds, null at first and then the activator.
    test_entity body(1, 0);
    EXPECT_EQ(entity_exists(1), 1) << "the camera's body registers id 1";
    EXPECT_EQ(find_entity(1), nullptr) << "until the camera holds it, id 1 finds nothing";
    camera_object.body = &activator;
    EXPECT_EQ(find_entity(1), &activator) << "id 1 never consults the map";

    // Even an entity registered under 0 is passed over; the answer is the activator of the current
    // thread, or null without one.
    test_entity registered_zero(0, 0);
    EXPECT_EQ(find_entity(0), nullptr) << "outside a script thread";
    event_thread thread;
    thread.activator = &activator;
    current_event_thread = &thread;
    EXPECT_EQ(find_entity(0), &activator);
}

TEST_F(entity_test, a_missing_entity_is_a_quiet_report_on_the_mono_monitor) {
    g_mono_off = 0;
    host::show_mono(false);
    g_mono.clear();
    const int32_t id = intern_entity_name("portcullis", 1).index;
    EXPECT_EQ(find_entity(id), nullptr);
    const std::string expected = "!!!: Can't find entity portcullis";
    // The extra blank compared after the text shows that nothing follows the name on the row.
    EXPECT_EQ(mono_row(0).substr(0, expected.size() + 1), expected + " ");
    EXPECT_EQ(g_mono.row, 1);
}

class entity_save_test : public entity_test {
protected:
    test_support::temp_folder folder_;
    std::string path_ = (folder_.path() / "record").string();
};

TEST_F(entity_save_test, the_record_is_the_id_in_four_little_endian_bytes) {
    constexpr int32_t id = 0x01020304;
    {
        // The inner scope closes the stream before the file is read and ends this entity, freeing
        // its id for the restored one; a living first holder would keep it.
        test_entity saved(id, 0);
        test_entity unnamed;
        host::file_stream out;
        ASSERT_TRUE(out.open(path_, "wb"));
        saved.save(out);
        unnamed.save(out);
    }
    // The entity without a name writes -1 as four ff bytes, which gives eight bytes in all, with
    // no place or turn among them.
    EXPECT_EQ(test_support::read_file(path_), std::string("\x04\x03\x02\x01\xff\xff\xff\xff", 8));

    test_entity restored(7, 0);
    host::file_stream in;
    ASSERT_TRUE(in.open(path_, "rb"));
    restored.restore(in);
    EXPECT_EQ(restored.id, id);
    EXPECT_EQ(find_entity(id), &restored);
    EXPECT_EQ(entity_exists(7), 0) << "the old id is given up";
    // The second record holds -1, so restoring it takes the entity out of the map. Both records
    // are then used up, and the third restore finds no bytes left.
    restored.restore(in);
    EXPECT_EQ(restored.id, -1);
    EXPECT_EQ(entity_exists(id), 0);
    try {
        restored.restore(in);
        FAIL() << "a short read must throw";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Save file corrupt.");
    }
}

}  // namespace
