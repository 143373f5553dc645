// Saved games on the sample quest scene: the round trip through the file,
// the head, the check of a save against the level, and a failed save that
// must not cost the one before it.
#include "game/save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "behaviour/camera/camera.h"
#include "game/record_bytes.h"
#include "game/score_table.h"
#include "host/files.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/entity_names.h"
#include "world/trigger.h"
#include "tests/game/play_fixture.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing gives an empty vector and no error, so a caller that parses the bytes
// depends on the file being there. Binary mode keeps the offsets true where text mode would change
// line ends.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the text of a file_error that the call throws. Another kind of exception passes through
// and fails the test, and a call that throws nothing gives a text that no expected message equals.
std::string thrown_text(const auto& call) {
    try {
        call();
    } catch (const file_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Adds the save helpers to the played scene. Saves go into a folder named after the player, so
// SetUp names the player of slot 0 and path_of builds its paths with the same name. If the two
// names differed, the tests would look in the wrong folder.
class save_file_test : public play_support::game_page_test {
protected:
    void SetUp() override {
        game_page_test::SetUp();
        melee_setup_object.set_player_name("Tester", 0);
    }
    // save_path gives nothing for a name it refuses, and the result is used here unchecked, so the
    // name has to be a plain file name.
    static std::string path_of(const char* name) { return *save_file::save_path("Tester", name); }
    fighter* hero() { return static_cast<fighter*>(game_object->cast.hero()); }
    save_file::level_shape shape() { return save_file::shape_of(*game_object, static_cast<size_t>(game_object->cast.count_actors())); }
    // Loads a save over the running game in the order of the file. Reading the head leaves the
    // stream at the sections, the state and the scores come out of the head, and the game reads
    // the rest. The 1 goes with a level that is already loaded; the test with a new game passes 0.
    // A failed open ends this helper, not the test that called it.
    void restore(const std::string& path) {
        host::file_stream file;
        ASSERT_TRUE(file.open(path, "rb"));
        const save_file::head head = save_file::read_head(file);
        save_file::read_state(*game_object->state, head.state);
        score_table_object.from_bytes(head.scores);
        game_object->restore(file, 1);
    }
};

TEST_F(save_file_test, names_that_would_leave_the_players_folder_give_no_path) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x"}) {
        EXPECT_FALSE(save_file::save_path("Tester", bad)) << bad;
        // An empty player name is left out because it is allowed: such a save goes straight into
        // the saves folder.
        if (bad[0] != '\0') {
            EXPECT_FALSE(save_file::save_path(bad, "slot.dbs")) << bad;
        }
    }
    EXPECT_EQ(*save_file::save_path("", "slot.dbs"), saves_folder() + "/slot.dbs");
    EXPECT_EQ(*save_file::save_path("Tester", "slot.dbs"), saves_folder() + "/Tester/slot.dbs");
}

TEST_F(save_file_test, a_save_lays_its_sections_out_and_restores_the_hero_camera_and_scores) {
    for (int32_t i = 0; i < 12; ++i) frame();
    score_table_object.set_entry(3, "Orcs slain", 2, 5);
    // Null pixels still make a picture 160 wide, so the head read below has one of full size.
    save_file::take_thumbnail(nullptr, 640, 480, 640, 0);
    // The description has 32 bytes in the file, so 31 characters and the end are kept, and the
    // text stops after the "a".
    game_object->save("slot.dbs", "At the gate of the courtyard, a description past 31");
    const std::string path = path_of("slot.dbs");
    ASSERT_TRUE(fs::exists(path));
    // The save is written under the .part name first, and no such file may remain once it is done.
    EXPECT_FALSE(fs::exists(path + ".part"));
    EXPECT_EQ(save_file::g_thumbnail.width, 0) << "the save takes the picture with it";

    const std::vector<uint8_t> bytes = file_bytes(path);
    size_t used = 0;
    const save_file::head head = save_file::read_head(bytes, used);
    EXPECT_STREQ(head.description.data(), "At the gate of the courtyard, a");
    EXPECT_EQ(head.block.block_size, 2120);
    EXPECT_EQ(head.picture.width, 160);
    // The head in file order: 32 bytes of description and 2120 of the block put the picture at
    // 2152. The picture is 1078 bytes of headers and palette and 160 x 100 = 16000 of pixels. With
    // the two parts after it the head comes to 22798 bytes, and the sections start there.
    EXPECT_EQ(used, 32u + 2120 + 1078 + 16000 + 1264 + 2304);
    const std::span<const uint8_t> rest(bytes.data() + used, bytes.size() - used);
    // check_sections returns how many bytes it went through, so equality shows that the check and
    // the writer agree on the layout.
    EXPECT_EQ(save_file::check_sections(rest, shape()), rest.size()) << "no byte left over or missing";

    vec3 saved{};
    hero()->position(saved);
    const vec3 eye = camera_object.eye_position();
    // Hero, scores and camera are all moved away from what was saved, so a restore that did
    // nothing would be seen.
    hero()->teleport(saved.x + 300.0f, saved.y, saved.z + 200.0f);
    score_table_object.set_entry(3, "changed", 0, 0);
    camera_object.place_oriented(eye.x + 500.0f, eye.y, eye.z, camera_object.orientation());

    restore(path);
    vec3 back{};
    hero()->position(back);
    EXPECT_NEAR(back.x, saved.x, 1.0f);
    EXPECT_NEAR(back.z, saved.z, 1.0f);
    EXPECT_NEAR(camera_object.eye_position().x, eye.x, 0.01f);
    EXPECT_STREQ(score_table_object.entries[3].text.data(), "Orcs slain");
    EXPECT_EQ(game_object->restored, 1u);
    EXPECT_EQ(game_object->keep_tentacles, 0u);

    // A save right after another has no picture of its own.
    game_object->save("again.dbs", "again");
    const std::vector<uint8_t> again = file_bytes(path_of("again.dbs"));
    const save_file::head second = save_file::read_head(again, used);
    EXPECT_EQ(second.picture.width, 0);
    // An empty picture still has its 1078 bytes of headers and palette in the file; the 16000
    // pixels are the whole difference.
    EXPECT_EQ(again.size(), bytes.size() - 16000) << "the same level saves the same sections";
}

TEST_F(save_file_test, a_save_cut_short_names_the_section_it_was_cut_in) {
    game_object->save("slot.dbs", "whole");
    const std::vector<uint8_t> bytes = file_bytes(path_of("slot.dbs"));
    size_t used = 0;
    (void)save_file::read_head(bytes, used);
    const save_file::level_shape level = shape();
    // The cut at used + 371 falls one byte short of the end of the first 372-byte fixture, so
    // there has to be one.
    ASSERT_GT(level.fixtures, 0);
    // The actors follow the fixtures. 8000 bytes further on is still inside the first actor's
    // record of 8652 bytes.
    const size_t actors = used + 372 * static_cast<size_t>(level.fixtures);
    struct cut {
        size_t at;
        const char* text;
    };
    // The text shows which reader ran out of bytes: the picture has one of its own, a fixture says
    // "Save file" and the other parts cut here say "Restore file". The last cut takes two bytes,
    // half of the final four-byte value.
    const cut cuts[] = {
        {10, "Restore file corrupt."},            // description
        {32 + 2000, "Restore file corrupt."},     // recorded files
        {2152 + 500, "Bitmap file read error"},   // picture header
        {used - 100, "Restore file corrupt."},    // score table
        {used + 371, "Save file corrupt."},       // a fixture
        {actors + 8000, "Restore file corrupt."}, // an attribute record
        {bytes.size() - 2, "Restore file corrupt."},
    };
    for (const cut& c : cuts) {
        const std::span<const uint8_t> part(bytes.data(), c.at);
        // Head and sections are read in one call because a cut can fall in either. In the first
        // four cuts read_head throws, and the sections are not looked at.
        const std::string text = thrown_text([&] {
            size_t n = 0;
            (void)save_file::read_head(part, n);
            (void)save_file::check_sections(part.subspan(n), level);
        });
        EXPECT_EQ(text, c.text) << "cut at " << c.at;
    }
}

TEST_F(save_file_test, counts_and_indices_that_do_not_fit_the_level_are_corrupt) {
    game_object->save("slot.dbs", "whole");
    const std::vector<uint8_t> bytes = file_bytes(path_of("slot.dbs"));
    size_t used = 0;
    (void)save_file::read_head(bytes, used);
    const save_file::level_shape level = shape();
    const std::vector<uint8_t> rest(bytes.begin() + static_cast<ptrdiff_t>(used), bytes.end());
    // The camera follows the fixtures and the actors. An actor takes 8652 + 112 bytes and 60 more
    // for each limb, so one with ten limbs takes 9364. The limb counts come from the level's
    // shape, since the offsets depend on them.
    const size_t camera = 372 * static_cast<size_t>(level.fixtures) +
                          [&] {
                              size_t n = 0;
                              for (const int32_t limbs : level.actor_limbs) n += 8652 + 112 + 60 * limbs;
                              return n;
                          }();
    struct poke {
        size_t at;
        int32_t value;
        const char* text;
    };
    // Offsets count from the first section. A fixture has its room at 72 and the fixture it rides
    // on at 156, where 1 stands for fixture 0. The camera's record is 64 bytes with the room in
    // the last four, and the thread count comes right after it.
    const poke pokes[] = {
        {72, 9999, "Save file corrupt."},           // a fixture's room
        {156, 1, "Save file corrupt."},             // riding on fixture 0: itself
        {camera + 60, -2, "Restore file corrupt."}, // the camera's room
        {camera + 64, -1, "Restore file corrupt."}, // a negative thread count
        {camera + 64, 1000000, "Restore file corrupt."},
        // The first actor's pouch: a count past its four slots, a row past
        // the state's fifty.
        {372 * static_cast<size_t>(level.fixtures) + 1996, 5, "Restore file corrupt."},
        {372 * static_cast<size_t>(level.fixtures) + 1724, 50, "Restore file corrupt."},
    };
    for (const poke& p : pokes) {
        // A fresh copy for each value, so that the check meets one fault at a time.
        std::vector<uint8_t> broken = rest;
        record_bytes::put_i32(&broken[p.at], p.value);
        EXPECT_EQ(thrown_text([&] { (void)save_file::check_sections(broken, level); }), p.text) << "at " << p.at;
    }
    // A trigger may launch only an event the level has.
    ASSERT_FALSE(level.set_triggers.empty());
    ASSERT_GT(level.set_triggers[0], 0);
    // After the camera's 64 bytes come the thread count in 4 bytes and 24 bytes for each thread,
    // and then the triggers. With two threads the first trigger is at camera + 116. The number of
    // the event it launches is 4 bytes into it.
    const size_t first_trigger =
        camera + 64 + 4 + 24 * static_cast<size_t>(record_bytes::get_i32(&rest[camera + 64]));
    for (const int32_t id : {123456, -2}) {
        std::vector<uint8_t> broken = rest;
        record_bytes::put_i32(&broken[first_trigger + 4], id);
        EXPECT_EQ(thrown_text([&] { (void)save_file::check_sections(broken, level); }), "Save file corrupt.") << id;
    }
    // The picture's stored size is never believed.
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(used));
    // A BMP stores its width at offset 18, and the picture starts at 2152. The sections are left
    // off this copy, so the refusal has to come from reading the head.
    record_bytes::put_i32(&head[2152 + 18], 40000);
    EXPECT_EQ(thrown_text([&] { (void)save_file::read_head(head, used); }), "Restore file corrupt.");
}

TEST_F(save_file_test, a_save_that_cannot_be_written_leaves_the_old_one_and_says_why) {
    game_object->save("slot.dbs", "first");
    const std::vector<uint8_t> first = file_bytes(path_of("slot.dbs"));
    // The partial file's place is taken by a folder: the open fails.
    fs::create_directories(path_of("slot.dbs") + ".part");
    // The open fails before the old save is touched, so the bytes of the old save are compared
    // whole afterwards.
    EXPECT_EQ(thrown_text([&] { game_object->save("slot.dbs", "second"); }), "Unable to open save file.");
    EXPECT_EQ(file_bytes(path_of("slot.dbs")), first);
    // A player name of ".." gives no path, and the save reports that with the same text as a
    // failed open.
    melee_setup_object.set_player_name("..", 0);
    EXPECT_EQ(thrown_text([&] { game_object->save("slot.dbs", "x"); }), "Unable to open save file.");
}

TEST_F(save_file_test, the_picture_samples_the_frame_and_keeps_its_indices_through_the_file) {
    // The colours run from 1 to 200 in blocks of 4 by 4 pixels. No pixel is 0 to begin with, so a
    // 0 in the picture comes from the transparent index.
    std::vector<uint8_t> frame(640 * 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) frame[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>((x / 4 + y / 4) % 200 + 1);
    frame[0] = 77;  // the transparent index stays 0
    save_file::take_thumbnail(frame.data(), 640, 480, 640, 77);
    const save_file::thumbnail taken = save_file::g_thumbnail;
    EXPECT_EQ(taken.pixels[0], 0);
    EXPECT_EQ(taken.pixels[1], frame[4]);
    // The step is 4 both ways, so picture row 99 is frame row 396, and the lowest 80 rows of the
    // frame are left out. The value is (159 + 99) % 200 + 1 = 59; a picture squeezed from all 480
    // rows would take row 475 and give 78.
    EXPECT_EQ(taken.pixels[99 * 160 + 159], frame[396 * 640 + 636]);
    std::array<uint8_t, 768> palette{};
    palette[3 * 5] = 63;
    const std::vector<uint8_t> image = save_file::picture_bytes(taken, palette.data());
    ASSERT_EQ(image.size(), 1078u + 16000);
    // The palette starts after 54 bytes of BMP headers and has 4 bytes for a colour, so the red of
    // colour 5 is at 54 + 20 + 2 = 76.
    EXPECT_EQ(image[54 + 4 * 5 + 2], 252) << "red, 6 bits times 4, third of blue-green-red";
    EXPECT_EQ(image[1078], taken.pixels[99 * 160]) << "the bottom row first";
    // The picture is a global that the next save would write into its file, so it is cleared.
    save_file::g_thumbnail.clear();
}

TEST_F(save_file_test, the_game_page_saves_what_a_script_asks_and_restores_a_stop_of_kind_2) {
    for (int32_t i = 0; i < 14; ++i) frame();
    // A script asks for a save through three globals: the name, the description and the flag. The
    // page makes the save in its next frame, which also clears the flag.
    std::strcpy(g_save_file_name.data(), "asked.dbs");
    std::strcpy(g_save_description.data(), "Asked by a script");
    g_save_requested = 1;
    frame();
    EXPECT_EQ(g_save_requested, 0);
    const std::string path = path_of("asked.dbs");
    const std::vector<uint8_t> bytes = file_bytes(path);
    size_t used = 0;
    ASSERT_FALSE(bytes.empty());
    const save_file::head head = save_file::read_head(bytes, used);
    EXPECT_STREQ(head.description.data(), "Asked by a script");
    ASSERT_EQ(head.picture.width, 160) << "the page takes the screen's picture first";
    // 16000 zeros would be a blank picture, which the width alone does not rule out.
    EXPECT_NE(std::count(head.picture.pixels.begin(), head.picture.pixels.end(), 0), 16000);
    if (const char* out = std::getenv("SAVE_PICTURE_OUT")) {
        // The picture stands in the save as a complete BMP, so the 17078 bytes from 2152 on can be
        // opened as they are. They are written out when the environment variable is set, and a
        // normal run skips this.
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(&bytes[2152]), 1078 + 16000);
    }

    vec3 saved{};
    hero()->position(saved);
    hero()->teleport(saved.x + 250.0f, saved.y, saved.z);
    // A stop of kind 2 ends play in order to load the file named with it. The request is acted on
    // while frames run, so up to five are run until the page says where it goes.
    game_object->request_stop(stop_request{2, 0}, path.c_str());
    game* before = game_object;
    page* went = nullptr;
    for (int32_t i = 0; i < 5 && went == nullptr; ++i) went = frame();
    EXPECT_EQ(went, &page_) << "the page opens itself again on the restored game";
    EXPECT_EQ(game_object, before) << "the same scene keeps the game";
    EXPECT_EQ(game_object->quest_game, 1u);
    EXPECT_EQ(game_object->collision_rule, 1u);
    vec3 back{};
    hero()->position(back);
    EXPECT_NEAR(back.x, saved.x, 1.0f);
}

TEST_F(save_file_test, a_save_restored_into_a_new_game_rebuilds_the_level_and_its_cast) {
    for (int32_t i = 0; i < 14; ++i) frame();
    game_object->save("slot.dbs", "new game");
    vec3 saved{};
    hero()->position(saved);
    const int32_t actors = game_object->cast.count_actors();
    // The page's windows are closed before the game is deleted. With the opened flag cleared,
    // TearDown does not close the page a second time.
    delete_page_windows(&page_);
    page_.close();
    page_.flags &= ~page::opened;
    delete game_object;
    game_object = new game;
    host::file_stream file;
    ASSERT_TRUE(file.open(path_of("slot.dbs"), "rb"));
    const save_file::head head = save_file::read_head(file);
    // The new game has loaded no level, so the scene to build is known from the saved state alone,
    // which is put in place before the restore.
    save_file::read_state(*game_object->state, head.state);
    game_object->restore(file, 0);
    EXPECT_STREQ(game_object->state->scene_name.data(), "scenes\\level1.scn");
    EXPECT_EQ(game_object->cast.count_actors(), actors);
    ASSERT_NE(game_object->cast.hero(), nullptr);
    vec3 back{};
    hero()->position(back);
    EXPECT_NEAR(back.x, saved.x, 1.0f);
    EXPECT_NEAR(back.z, saved.z, 1.0f);
    EXPECT_GT(game_object->environment.fixture_count(), 0) << "the terrain is loaded again";
}

// Every fighter's attribute record, the hero's pouch, the triggers' state and
// the locks as they stood at the save are what the game holds after the
// load, however they were changed in between.
TEST_F(save_file_test, a_load_gives_back_the_fighters_records_the_pouch_and_the_triggers) {
    for (int32_t i = 0; i < 8; ++i) frame();
    // Plain pointers are enough, as the load puts the records back into the same fighters. The
    // owner check after it would show a record tied to another fighter.
    std::vector<fighter*> actors;
    for (const auto& a : game_object->cast.actors)
        if (a != nullptr) actors.push_back(a.get());
    ASSERT_GE(actors.size(), 2u);
    for (size_t n = 0; n < actors.size(); ++n) {
        // Several values depend on the actor's place, such as 37.5 hit points for the first and
        // 38.5 for the second, so records given back in the wrong order are noticed.
        actor_attributes& a = *actors[n]->attributes;
        a.hit_points = 37.5f + static_cast<float>(n);
        a.limb_hit_points[2] = 4.25f;
        a.values[SPEED] = 1.5f + static_cast<float>(n);
        a.hidden = static_cast<int32_t>(n);
        a.tether = {{1, 2, 3, 4}, 17};
        a.max_damage_takeable = 9;
        a.ai_objective[5] = 55;
        a.set_limb_byte(4, 7, 1);
    }
    // The hero carries a key from the first row of the world items, the row
    // it takes again when it comes back.
    world_item key;
    key.item = 2;
    key.position = {10.0f, 20.0f, 30.0f};
    key.owner_id = -1;
    key.taken = 1;
    // The key now stands in row 0 of the live world items, marked as taken. The pouch gets a copy
    // of it together with that row number.
    key.put(&game_object->state->world_items[0]);
    pouch& carried = hero()->attributes->pouch;
    carried.clear();
    carried.count = 1;
    carried.rows[0] = 0;
    carried.copies[0] = key;
    std::strcpy(carried.names[0].data(), "Gate_key");

    std::vector<trigger*> triggers;
    for (const auto& set : game_object->environment.trigger_sets)
        for (trigger& t : set->triggers) triggers.push_back(&t);
    ASSERT_FALSE(triggers.empty()) << "the courtyard has its triggers";
    for (size_t n = 0; n < triggers.size(); ++n) {
        // The patterns repeat after two and three triggers, so one that got its neighbour's state
        // shows. The 7 written before the load occurs in none of them.
        triggers[n]->enabled = static_cast<int32_t>(n % 2);
        triggers[n]->current_state = 1;
        triggers[n]->previous_state = static_cast<int32_t>(n % 3);
    }

    // One lock swings and one slides, with different fields set. They are compared as record
    // bytes, so the check covers whatever a lock writes to the file.
    lock hinged;
    hinged.door = 12;
    hinged.flags.set_bit(lock::flag_swings, 1);
    hinged.seconds = 2.5f;
    hinged.pivot_offset = {0.0f, 0.0f, -40.0f};
    hinged.axis = {0.0f, 1.0f, 0.0f};
    hinged.angle = -90.0f;
    hinged.last_report = -70;
    lock sliding;
    sliding.door = 13;
    sliding.flags.set_bit(lock::flag_opened, 1);
    sliding.target = {5.0f, 120.0f, 7.0f};
    game_object->locks.clear();
    ASSERT_TRUE(game_object->locks.add(hinged));
    ASSERT_TRUE(game_object->locks.add(sliding));
    const auto lock_bytes = [](const lock& l) {
        std::array<uint8_t, lock::record_size> out{};
        l.put(out);
        return out;
    };

    const auto record_of = [](const fighter* f) {
        std::array<uint8_t, actor_attributes::record_size> out{};
        f->attributes->write_record(out);
        return out;
    };
    std::vector<std::array<uint8_t, actor_attributes::record_size>> before;
    for (const fighter* f : actors) before.push_back(record_of(f));
    const game_state state_before = *game_object->state;

    game_object->save("records.dbs", "records");
    // The key travels in the hero's record, not among the saved world items.
    const std::vector<uint8_t> bytes = file_bytes(path_of("records.dbs"));
    size_t used = 0;
    const save_file::head head = save_file::read_head(bytes, used);
    // The world items start 48 bytes into the saved state. Row 0 is empty there because the pouch
    // has the key; a key written in both places could come back twice.
    EXPECT_EQ(world_item::get(&head.state[48]).item, 0);
    EXPECT_EQ(world_item::get(&game_object->state->world_items[0]).item, 2)
        << "the live row stays";

    // A door that would start an event the level does not have is refused.
    {
        // The locks are found from the end of the file. Last comes a count with 4 bytes for each
        // animated texture, and before it the two lock records. The 2 read just ahead of them
        // confirms the arithmetic. The event is 8 bytes into a lock.
        const size_t frames = 4 + 4 * static_cast<size_t>(animated_tmap_list.count());
        std::vector<uint8_t> broken(bytes.begin() + static_cast<ptrdiff_t>(used), bytes.end());
        const size_t first_lock = broken.size() - frames - 2 * lock::record_size;
        ASSERT_EQ(record_bytes::get_i32(&broken[first_lock - 4]), 2);
        record_bytes::put_i32(&broken[first_lock + 8], 999999);
        EXPECT_EQ(thrown_text([&] { (void)save_file::check_sections(broken, shape()); }), "Restore file corrupt.");
    }

    for (fighter* f : actors) {
        f->attributes->hit_points = 1.0f;
        f->attributes->values[SPEED] = 0.0f;
        f->attributes->limb_bytes = {};
        f->attributes->tether = {};
    }
    carried.clear();
    // With the rows at -1 and the names empty, what the pouch holds after the load can come from
    // the file alone.
    carried.rows = {-1, -1, -1, -1};
    carried.names = {};
    for (trigger* t : triggers) t->enabled = t->current_state = t->previous_state = 7;
    game_object->locks.clear();

    restore(path_of("records.dbs"));
    for (size_t n = 0; n < actors.size(); ++n) {
        EXPECT_EQ(actors[n]->attributes->owner, actors[n]);
        const auto after = record_of(actors[n]);
        // mismatch stops at the first byte that differs. With equal records it stops at the end,
        // so the distance is the record size; otherwise it is the offset of the field to look at.
        const auto differs = std::mismatch(after.begin(), after.end(), before[n].begin()).first;
        EXPECT_EQ(differs - after.begin(), static_cast<ptrdiff_t>(after.size())) << "actor " << n << " differs there";
    }
    EXPECT_EQ(actors[0]->attributes->get(SPEED), 1.5f) << "the bindings are made again";
    const pouch& back = hero()->attributes->pouch;
    ASSERT_EQ(back.count, 1);
    EXPECT_STREQ(back.names[0].data(), "Gate_key");
    const world_item row = world_item::get(&game_object->state->world_items[static_cast<size_t>(back.rows[0]) *
                                                                          world_item::record_size]);
    EXPECT_EQ(row.item, 2);
    EXPECT_EQ(row.taken, 1);
    EXPECT_EQ(row.position.y, 20.0f);
    int32_t keys = 0;
    // The whole table is searched, because a key brought back to its row and also added to a free
    // one would count 2.
    for (int32_t r = 0; r < world_item::table_rows; ++r)
        keys += world_item::get(&game_object->state->world_items[static_cast<size_t>(r) * world_item::record_size])
                        .item == 2;
    EXPECT_EQ(keys, 1) << "the key is in the world items once";
    // Since the whole table is equal, the key also went back to row 0, where it was at the save.
    EXPECT_EQ(game_object->state->world_items, state_before.world_items);
    ASSERT_EQ(game_object->locks.count(), 2);
    EXPECT_EQ(lock_bytes(game_object->locks[0]), lock_bytes(hinged));
    EXPECT_EQ(lock_bytes(game_object->locks[1]), lock_bytes(sliding));
    for (size_t n = 0; n < triggers.size(); ++n) {
        EXPECT_EQ(triggers[n]->enabled, static_cast<int32_t>(n % 2));
        EXPECT_EQ(triggers[n]->current_state, 1);
        EXPECT_EQ(triggers[n]->previous_state, static_cast<int32_t>(n % 3));
    }
}

// A record whose limb has no hit points left cuts that limb off the body it
// is laid over, children before parents; the feet are counted again.
TEST_F(save_file_test, a_record_with_a_dead_foot_cuts_it_off_on_restore) {
    fighter* f = hero();
    const int32_t foot = find_limb_name("LEFT_FOOT");
    ASSERT_NE(f->limb_table[static_cast<size_t>(foot)], nullptr);
    // Marks the foot as one that can be cut off before the record asks for it.
    f->limb_table[static_cast<size_t>(foot)]->severable = 1;
    std::array<uint8_t, actor_attributes::record_size> record{};
    f->attributes->write_record(record);
    actor_attributes dead;
    // The record is read into separate attributes, changed there and written back, so the live
    // hero is untouched until restore_state.
    dead.read_record(record);
    dead.limb_hit_points[static_cast<size_t>(foot)] = 0.0f;
    dead.write_record(record);
    const int32_t blood = f->attributes->blood_color_index;
    // The blood colour is at offset 1432 of the record. It is moved by 5 so that the last check
    // can tell the live value from the recorded one.
    record_bytes::put_i32(&record[1432], blood + 5);
    f->restore_state(record);
    EXPECT_EQ(f->limb_table[static_cast<size_t>(foot)], nullptr);
    EXPECT_EQ(f->feet_count, 1);
    EXPECT_EQ(f->previous_feet_count, 1);
    EXPECT_EQ(f->attributes->blood_color_index, blood) << "the live blood colour stays";
}

// The hero carried into the next level keeps its record and what its pouch
// holds: the items join the new level's world items.
TEST_F(save_file_test, a_hero_carried_into_a_new_level_keeps_its_record_and_its_pouch) {
    actor_attributes& a = *hero()->attributes;
    a.hit_points = 12.5f;
    a.values[SPEED] = 3.25f;
    world_item potion;
    potion.item = 4;
    a.pouch.clear();
    a.pouch.count = 1;
    // Row 7 belongs to the old level. In the new one the item may take another row, so the check
    // below follows the row that the pouch names by then. The item itself travels in the copy.
    a.pouch.rows[0] = 7;
    a.pouch.copies[0] = potion;
    std::strcpy(a.pouch.names[0].data(), "Potion");
    // Written into a local array because the hero and its attributes are deleted with the game.
    std::array<uint8_t, actor_attributes::record_size> carried{};
    a.write_record(carried);

    delete_page_windows(&page_);
    page_.close();
    page_.flags &= ~page::opened;
    delete game_object;
    game_object = new game;
    // SetUp loads the level with 0 and null; here the 1 and the record bring the hero along.
    game_object->load_level("scenes\\level1.scn", 1, carried.data());
    ASSERT_NE(hero(), nullptr);
    const actor_attributes& back = *hero()->attributes;
    EXPECT_EQ(back.owner, hero());
    EXPECT_EQ(back.hit_points, 12.5f);
    EXPECT_EQ(back.get(SPEED), 3.25f);
    ASSERT_EQ(back.pouch.count, 1);
    EXPECT_STREQ(back.pouch.names[0].data(), "Potion");
    const world_item row = world_item::get(
        &game_object->state->world_items[static_cast<size_t>(back.pouch.rows[0]) * world_item::record_size]);
    EXPECT_EQ(row.item, 4);
    EXPECT_EQ(row.taken, 1);
}

}  // namespace

// A severed hand lying in the courtyard is saved with the game and is what
// lies there after the load: the loose limbs of the moment give way to it.
TEST_F(save_file_test, a_cut_limb_lying_in_the_world_is_saved_and_comes_back_in_its_place) {
    for (int32_t i = 0; i < 6; ++i) frame();
    fighter* f = hero();
    limb* hand = f->limb_table[static_cast<size_t>(find_limb_name("LEFT_HAND"))];
    ASSERT_NE(hand, nullptr);
    const int32_t before = g_free_weapons.count;
    f->sever_limb(hand, 0.0f, 0.0f, 0.0f, nullptr, 0);
    ASSERT_EQ(g_free_weapons.count, before + 1);
    // The severed limb is added at the end of the list, so it is the last entry.
    free_weapon* loose = g_free_weapons.entries[static_cast<size_t>(g_free_weapons.count - 1)];
    ASSERT_TRUE(loose->is_saved());
    // Place and model name are copied now, because the load removes this object and the pointer
    // must not be used after it.
    const vec3 lying = loose->position_;
    const std::string model = loose->model_limb->body->name.data();

    game_object->save("limb.dbs", "a hand short");
    const std::vector<uint8_t> bytes = file_bytes(path_of("limb.dbs"));
    size_t used = 0;
    (void)save_file::read_head(bytes, used);
    const std::span<const uint8_t> rest(bytes.data() + used, bytes.size() - used);
    EXPECT_EQ(save_file::check_sections(rest, shape()), rest.size());

    loose->position_ = lying + vec3{250.0f, 0.0f, 0.0f};
    restore(path_of("limb.dbs"));
    int32_t saved_kind = 0;
    for (int32_t i = 0; i < g_free_weapons.count; ++i) {
        const free_weapon* w = g_free_weapons.entries[static_cast<size_t>(i)];
        // Loose objects of a kind that is not saved may lie in the list as well, and they do not
        // count here.
        if (!w->is_saved()) continue;
        ++saved_kind;
        EXPECT_NEAR(w->position_.x, lying.x, 0.01f);
        EXPECT_NEAR(w->position_.z, lying.z, 0.01f);
    }
    EXPECT_EQ(saved_kind, 1) << "the moved copy went, the saved one came back";

    // A free weapon's record naming a model that is not there is refused
    // by the check, before the level changes.
    std::vector<uint8_t> bad = bytes;
    // The name is looked for behind the head, and one letter of it is changed. The record keeps
    // its length and layout, so the name is what the check refuses.
    const auto at = std::search(bad.begin() + static_cast<std::ptrdiff_t>(used), bad.end(), model.begin(), model.end());
    ASSERT_NE(at, bad.end());
    *at = '#';
    const std::span<const uint8_t> bad_rest(bad.data() + used, bad.size() - used);
    EXPECT_EQ(thrown_text([&] { save_file::check_sections(bad_rest, shape()); }), "Save game corrupt.");
}

namespace {

// The owned weapons of the hand lying loose, by their files.
std::vector<const weapon*> weapons_of(const free_weapon* owner) {
    std::vector<const weapon*> out;
    for (int32_t i = 0; i < g_weapons.count; ++i)
        if (g_weapons.entries[static_cast<size_t>(i)]->owner_object == owner)
            out.push_back(g_weapons.entries[static_cast<size_t>(i)]);
    return out;
}

free_weapon* last_saved_free_weapon() {
    // The index is lowered before the body runs, so the walk starts at the last entry and ends at
    // 0. An empty list gives null.
    for (int32_t i = g_free_weapons.count; i-- > 0;)
        if (g_free_weapons.entries[static_cast<size_t>(i)]->is_saved()) return g_free_weapons.entries[static_cast<size_t>(i)];
    return nullptr;
}

}  // namespace

TEST_F(save_file_test, the_weapons_a_loose_object_carries_come_back_with_it_and_their_records_are_checked) {
    for (int32_t i = 0; i < 6; ++i) frame();
    fighter* f = hero();
    limb* hand = f->limb_table[static_cast<size_t>(find_limb_name("LEFT_HAND"))];
    ASSERT_NE(hand, nullptr);
    f->sever_limb(hand, 0.0f, 0.0f, 0.0f, nullptr, 0);
    free_weapon* loose = last_saved_free_weapon();
    ASSERT_NE(loose, nullptr);
    // A weapon is found again by its owner's name, as a scripted drop has.
    loose->set_id(intern_entity_name("armed_hand", 1).index);
    ASSERT_GE(loose->id, 0);
    const char* file = "projectiles\\rock.WPN";
    // Both weapons come from the same file, so the push flag, cleared in the second, is what tells
    // them apart after the load.
    weapon* pushing = weapon::make_owned(*loose, loose->model_limb, file);
    weapon* still = weapon::make_owned(*loose, loose->model_limb, file);
    still->flags.set_bit(weapon::flag_pushes, 0);
    ASSERT_EQ(pushing->flags.test_bit(weapon::flag_pushes), 1);
    // The load has to end at this count again: the two weapons of the old hand go and two are made
    // for the new one.
    const int32_t listed = g_weapons.count;

    game_object->save("weapons.dbs", "an armed hand");
    const std::vector<uint8_t> bytes = file_bytes(path_of("weapons.dbs"));
    size_t used = 0;
    (void)save_file::read_head(bytes, used);
    const std::vector<uint8_t> rest(bytes.begin() + static_cast<ptrdiff_t>(used), bytes.end());
    const save_file::level_shape level = shape();
    EXPECT_EQ(save_file::check_sections(rest, level), rest.size());

    restore(path_of("weapons.dbs"));
    EXPECT_EQ(g_weapons.count, listed) << "the old hand's weapons went with it";
    const free_weapon* back = last_saved_free_weapon();
    ASSERT_NE(back, nullptr);
    const std::vector<const weapon*> carried = weapons_of(back);
    ASSERT_EQ(carried.size(), 2u);
    for (size_t i = 0; i < carried.size(); ++i) {
        EXPECT_STREQ(carried[i]->file_name.data(), file);
        // The holder has to be the limb of the new object, since the old hand and its limb are
        // gone.
        EXPECT_EQ(carried[i]->holder_limb, back->model_limb);
        EXPECT_EQ(carried[i]->flags.test_bit(weapon::flag_loaded), 1) << "read again from its file";
        EXPECT_EQ(carried[i]->flags.test_bit(weapon::flag_pushes), i == 0 ? 1 : 0);
    }

    // A record is refused by the check, before the level changes, when its
    // owner is none of the loose objects saved, its flag is not 0 or 1, its
    // file is not there or its name has no end; so is a count past the
    // list's 128.
    const std::string name(file);
    const auto found = std::search(rest.begin(), rest.end(), name.begin(), name.end());
    ASSERT_NE(found, rest.end());
    // A weapon's record starts with 32 bytes of file name, followed by the owner at 32 and the
    // push flag at 36. The count stands four bytes before the first record, and the 2 read there
    // confirms that the name found belongs to that record.
    const auto first = static_cast<size_t>(found - rest.begin());
    ASSERT_EQ(record_bytes::get_i32(&rest[first - 4]), 2);
    const int32_t owner = record_bytes::get_i32(&rest[first + 32]);
    struct poke {
        size_t at;
        int32_t value;
    };
    // Offset 12 lies past "projectiles" and its separator, 11 + 1 characters, so the four bytes
    // cover "rock" and the ending stays. The count is tried one past the limit and below zero.
    const poke pokes[] = {
        {first + 32, owner + 1000}, {first + 32, -1}, {first + 36, 2}, {first - 4, 129}, {first - 4, -1},
        {first + 12, 0x5a5a5a5a},  // "rock.WPN" becomes another file
    };
    for (const poke& p : pokes) {
        std::vector<uint8_t> broken = rest;
        record_bytes::put_i32(&broken[p.at], p.value);
        EXPECT_EQ(thrown_text([&] { (void)save_file::check_sections(broken, level); }), "Restore file corrupt.")
            << "at " << p.at - first;
    }
    std::vector<uint8_t> unended = rest;
    // The whole name field is filled, its end included, so a reader that looked for a zero would
    // run on into the owner's number.
    std::fill(unended.begin() + static_cast<ptrdiff_t>(first), unended.begin() + static_cast<ptrdiff_t>(first + 32), 'a');
    EXPECT_EQ(thrown_text([&] { (void)save_file::check_sections(unended, level); }), "Restore file corrupt.");
}
