// The camera object: its attribute file, switching intelligences, room
// tracking, shake, the under-water view, look_at and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/scout_camera.h"
#include "behaviour/camera/zanko_camera.h"
#include "game/game.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "tests/support/camera_fixture.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/ter_writer.h"
#include "world/room.h"

namespace {

namespace level = writers::sample_level;

// ---- The attribute file -----------------------------------------------------

class camera_attribute_file : public test_support::data_set_test {
protected:
    // Fills the camera with marker values before each test: 7 in both halves of each attribute and
    // -123 as the focal distance. The texts used here give neither, so a value that still holds
    // its marker was not touched by the read.
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        for (camera_attribute& a : camera_object.attributes) a = {7.0f, 7.0f};
        camera_object.projection_factor = -123.0f;
    }
    // The camera is a global shared with other tests, so the markers must not stay in it.
    void TearDown() override {
        for (camera_attribute& a : camera_object.attributes) a = {};
        camera_object.projection_factor = camera::default_focal_distance;
        data_set_test::TearDown();
    }
    // Reads the text as "misc\camera.att"; the error text, or "" when none.
    std::string read(const std::string& text) {
        write_data("misc/camera.att", text);
        try {
            // The same file as written above; the reader takes the game's backslash paths.
            camera_object.read_attributes("misc\\camera.att");
        } catch (const file_error& e) {
            // Only the reader's own error type is turned into text; another exception would fail
            // the test.
            return e.what();
        }
        return "";
    }
    // Gives the stored default, while attribute() gives the current value. A read sets both, and a
    // switch of intelligence copies the default over the current one.
    static float value(int32_t index) { return camera_object.attributes[static_cast<size_t>(index)].default_value; }
};

TEST_F(camera_attribute_file, names_in_any_order_set_both_values_and_a_missing_name_keeps_its_own) {
    // Makes the two halves differ, 99 against 7, so the checks below show that the read overwrites
    // both and not only the default.
    camera_object.attributes[RAISED_DISTANCE].current = 99.0f;
    EXPECT_EQ(read("att 1\nRAISED_DISTANCE 250.5\n# a comment\nMOVE_LATENCY_FACTOR 0.25\nEOF\n"), "");
    EXPECT_EQ(value(MOVE_LATENCY_FACTOR), 0.25f);
    EXPECT_EQ(camera_object.attribute(MOVE_LATENCY_FACTOR), 0.25f);
    EXPECT_EQ(value(RAISED_DISTANCE), 250.5f);
    EXPECT_EQ(camera_object.attribute(RAISED_DISTANCE), 250.5f);
    EXPECT_EQ(value(CHANGE_ROOM_MARGIN), 7.0f) << "a name the file does not give keeps its value";
    // SetUp left -123 here, so -200 can only come from the read.
    EXPECT_EQ(camera_object.focal_distance(), -200.0f) << "EOF puts the focal distance back";
}

// Values are stored line by line and nothing is rolled back. A name given twice ends with the
// later value, 0.75 over 0.5. With an unknown name on the third line the 0.5 from the second
// stays, and with a fault on the second line the marker 7 stays.
TEST_F(camera_attribute_file, bad_files_stop_the_read_where_they_go_wrong) {
    const struct {
        const char* text;
        const char* error;
        float move_latency;  // after the read
    } cases[] = {
        {"att 1\nMOVE_LATENCY_FACTOR 0.5\nMOVE_LATENCY_FACTOR 0.75\nEOF\n", "", 0.75f},
        {"att 1\nMOVE_LATENCY_FACTOR 0.5\nCAMERA_SPIN 3\nEOF\n", "'CAMERA_SPIN' is not a valid camera attribute", 0.5f},
        {"att 1\nmove_latency_factor 0.5\nEOF\n", "'move_latency_factor' is not a valid camera attribute", 7.0f},
        {"att 1\nMOVE_LATENCY_FACTOR 0.5\n", "Premature end of file", 0.5f},
        {"att 1\nMOVE_LATENCY_FACTOR nan\nEOF\n", "Expected float in", 7.0f},
        {"att 1\nMOVE_LATENCY_FACTOR 0.5\nMAX_MOVE_SPEED inf\nEOF\n", "Expected float in", 0.5f},
        {"att 1\nMOVE_LATENCY_FACTOR fast\nEOF\n", "Expected float in", 7.0f},
    };
    for (const auto& c : cases) {
        // The camera keeps what the previous case read, so each case needs fresh markers;
        // otherwise the 0.75 of the first case could pass for a result of a later one.
        for (camera_attribute& a : camera_object.attributes) a = {7.0f, 7.0f};
        const std::string error = read(c.text);
        // An empty expected error means the read must succeed. The others are looked for as a part
        // of the message, which may carry more text around them.
        if (c.error[0] == '\0')
            EXPECT_EQ(error, "") << c.text;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(value(MOVE_LATENCY_FACTOR), c.move_latency) << c.text;
        // A refused nan or inf must not have reached either half of an attribute, whichever line
        // it stood on.
        for (const camera_attribute& a : camera_object.attributes)
            EXPECT_TRUE(std::isfinite(a.current) && std::isfinite(a.default_value)) << c.text;
    }
}

// Counts the names in the text itself, apart from the reader, because the reader accepts a
// repeated name and keeps quiet about a missing one.
TEST_F(camera_attribute_file, the_sample_file_names_all_74_attributes_once) {
    const std::string text = test_support::sample_camera_attributes();
    std::istringstream lines(text);
    std::string line;
    std::array<int32_t, camera_attribute_count> seen{};
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        // Blank lines and comment lines hold no name.
        if (!(words >> name) || name[0] == '#') continue;
        const int32_t i = find_camera_attribute(name.c_str());
        // Words that are no attribute, such as the att header and EOF, give -1 and are not
        // counted.
        if (i >= 0) ++seen[static_cast<size_t>(i)];
    }
    // A missing name shows as 0 and a repeated one as 2, and the message tells which name it is.
    for (int32_t i = 0; i < camera_attribute_count; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << camera_attribute_name(i);
    EXPECT_EQ(read(text), "");
    // The marker is gone, so the values were really stored and not just parsed.
    EXPECT_NE(value(LOOK_AROUND_THETA_MIN), 7.0f);
}

TEST_F(camera_attribute_file, a_missing_file_is_the_readers_error_and_changes_nothing) {
    // The read helper cannot serve here, as it always writes camera.att first; this path names a
    // file the test never creates.
    bool failed = false;
    try {
        camera_object.read_attributes("misc\\nowhere.att");
    } catch (const file_error&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(value(MOVE_LATENCY_FACTOR), 7.0f);
    // The focal distance still has its marker, so the reset that belongs to EOF did not happen
    // either.
    EXPECT_EQ(camera_object.focal_distance(), -123.0f);
}

// A game reads the file and resets the camera when it is built, and resets
// it again when it goes; a broken file stops the game, a missing one (games
// built without a data set) keeps the values the camera has.
TEST_F(camera_attribute_file, a_game_reads_the_file_when_built_and_resets_the_camera_both_ways) {
    write_data("misc/camera.att", "att 1\nMOVE_LATENCY_FACTOR 0.25\nEOF\n");
    // The camera is put out of its reset state first, with another intelligence, a moved eye and a
    // changed attribute. Without this the checks after construction could pass although the
    // constructor did nothing.
    camera_object.make_current(camera::user_index);
    camera_object.position = {1.0f, 2.0f, 3.0f};
    camera_object.attributes[MOVE_LATENCY_FACTOR].current = 0.5f;
    auto g = std::make_unique<game>();
    EXPECT_EQ(value(MOVE_LATENCY_FACTOR), 0.25f);
    EXPECT_EQ(camera_object.attribute(MOVE_LATENCY_FACTOR), 0.25f);
    EXPECT_EQ(camera_object.attribute(RAISED_DISTANCE), 7.0f) << "a name the file does not give keeps its value";
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    EXPECT_EQ(camera_object.position, (vec3{3600.0f, 1118.0f, 200.0f}));
    EXPECT_EQ(camera_object.focal_distance(), -200.0f);

    // Disturbed once more, so that the next checks see the work of the destructor and not what the
    // constructor left.
    camera_object.make_current(camera::user_index);
    camera_object.position = {1.0f, 2.0f, 3.0f};
    g.reset();
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    EXPECT_EQ(camera_object.position, (vec3{3600.0f, 1118.0f, 200.0f}));
    EXPECT_EQ(camera_object.current_room, nullptr);

    // The good line stands before the bad one, so the read gets as far as storing 0.75 and then
    // throws out of the game's constructor.
    write_data("misc/camera.att", "att 1\nMOVE_LATENCY_FACTOR 0.75\nTURN_SPEED 2\nEOF\n");
    bool failed = false;
    try {
        // The throw comes before the assignment, so g stays null from the reset above.
        g = std::make_unique<game>();
    } catch (const file_error& e) {
        // The text is compared as well, so a file error with another cause does not count as the
        // expected one.
        failed = std::string(e.what()).find("'TURN_SPEED' is not a valid camera attribute") != std::string::npos;
    }
    EXPECT_TRUE(failed) << "no game with a broken attribute file";
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(value(MOVE_LATENCY_FACTOR), 0.75f) << "what was read before the fault stays";

    // With the file gone the constructor must not throw, and the 0.75 of the failed read is still
    // there to be kept.
    std::filesystem::remove(data_ / "misc" / "camera.att");
    g = std::make_unique<game>();
    EXPECT_EQ(value(MOVE_LATENCY_FACTOR), 0.75f);
    g.reset();
}

// The lookup compares whole names and minds upper and lower case; a trailing space is enough to
// miss. An unknown, empty or null name gives -1. The valid indices run from 0 to 73, and 74, the
// first one past the table, has a null name.
TEST(camera_attributes, names_are_found_exactly_and_in_table_order) {
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {{"CHANGE_ROOM_MARGIN", 0},           {"MAIN_ENEMY_STICK_MARGIN", 17},
                 {"COMBAT_MIN_TARGET_FACTOR", 33},    {"SCOUTCAM_MIN_XZD", 60},
                 {"LOOK_AROUND_FOCUS_LATENCY", 73},   {"main_enemy_stick_margin", -1},
                 {"LOOK_AROUND_FOCUS_LATENCY ", -1},  {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(find_camera_attribute(c.name), c.index) << c.name;
    EXPECT_EQ(find_camera_attribute(nullptr), -1);
    EXPECT_STREQ(camera_attribute_name(73), "LOOK_AROUND_FOCUS_LATENCY");
    EXPECT_EQ(camera_attribute_name(74), nullptr);
}

// ---- Intelligences ----------------------------------------------------------

class camera_intelligences : public test_support::camera_level_test {
protected:
    // Every test here starts with a living hero in the courtyard, play started and plom as the
    // current intelligence.
    void SetUp() override {
        camera_level_test::SetUp();
        hero_ = &add(test_support::bare_subject(90.0f, 180.0f));
        test_support::place_subject(*hero_, {0.0f, 97.0f, -300.0f}, 0.0f, {}, arena());
        camera_object.start_play(reference());
    }
    // Not owned here; points at the body that add returned in SetUp.
    fighter* hero_ = nullptr;
};

TEST_F(camera_intelligences, the_five_are_found_by_index_and_by_exact_name) {
    const char* names[] = {"user", "fpv", "plom", "scout", "zanko"};
    for (int32_t i = 0; i < camera::intelligence_count; ++i) EXPECT_STREQ(get_camera_intelligence_name(i), names[i]);
    EXPECT_EQ(get_camera_intelligence_name(5), nullptr);
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    // Just below the range, just above it and far above it; a refused switch must leave the
    // current intelligence alone.
    for (int32_t bad : {-1, 5, 100}) {
        EXPECT_EQ(camera_object.set_intelligence(bad, reference()), -1);
        EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    }
    // Names are matched exactly, so a capital letter is enough to be refused.
    for (const char* bad : {"Scout", "nobody", ""}) EXPECT_EQ(camera_object.set_intelligence_by_name(bad, reference()), -1);
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    EXPECT_EQ(camera_object.set_intelligence_by_name("zanko", reference()), camera::zanko_index);
    EXPECT_EQ(camera_object.intelligence_index(), camera::zanko_index);
}

TEST_F(camera_intelligences, switching_leaves_resets_the_attributes_and_enters_but_the_current_index_does_nothing) {
    // Moved away from its default so that the reset during the switch can be seen.
    camera_object.attributes[RAISED_DISTANCE].current = 1.0f;
    // The focal distance before the scout takes over; the last check expects it back.
    const float focal = camera_object.focal_distance();
    ASSERT_EQ(camera_object.set_intelligence(camera::scout_index, reference()), camera::scout_index);
    EXPECT_EQ(hero_->attributes->hidden, 1) << "the scout's enter hides the hero";
    EXPECT_EQ(camera_object.attribute(RAISED_DISTANCE), camera_object.attributes[RAISED_DISTANCE].default_value);

    // Sets three traps before the scout is chosen a second time: enter would hide the hero, leave
    // would replace -321, and the reset would overwrite 1. All three values must survive.
    hero_->attributes->hidden = 0;
    camera_object.attributes[RAISED_DISTANCE].current = 1.0f;
    camera_object.projection_factor = -321.0f;
    EXPECT_EQ(camera_object.set_intelligence(camera::scout_index, reference()), camera::scout_index);
    EXPECT_EQ(hero_->attributes->hidden, 0) << "no enter";
    EXPECT_EQ(camera_object.focal_distance(), -321.0f) << "no leave";
    EXPECT_EQ(camera_object.attribute(RAISED_DISTANCE), 1.0f) << "no reset";

    // Hidden again by hand, because the scout's enter did not run the second time and leave needs
    // something to undo. The focal distance is still -321 here, so the last check sees leave
    // replace it.
    hero_->attributes->hidden = 1;
    EXPECT_EQ(camera_object.set_intelligence(camera::plom_index, reference()), camera::plom_index);
    EXPECT_EQ(hero_->attributes->hidden, 0) << "the scout's leave shows the hero";
    EXPECT_EQ(camera_object.focal_distance(), focal) << "left before it thought, the scout gives back the focal distance in use";
}

// The configuration passes names on to the camera and hands its answer back, -1 for an unknown
// name included.
TEST_F(camera_intelligences, the_game_configuration_reaches_the_camera) {
    EXPECT_EQ(game_config_object.select_camera("fpv", &reference()), camera::fpv_index);
    EXPECT_EQ(camera_object.intelligence_index(), camera::fpv_index);
    EXPECT_EQ(game_config_object.select_camera("nobody", &reference()), -1);
    // The level's first camera is made current without entering it.
    zanko_camera_object->flag = 1;
    game_config_object.camera_list[0] = camera::zanko_index;
    game_config_object.start_cameras();
    EXPECT_EQ(camera_object.intelligence_index(), camera::zanko_index);
    // Entering would have changed the flag, so the 1 set above shows that only the index was
    // switched.
    EXPECT_EQ(zanko_camera_object->flag, 1);
    // The configuration is a global, so the list gets plom back as its first camera for later
    // tests.
    game_config_object.camera_list[0] = camera::plom_index;
    game_config_object.clear_cameras();
    EXPECT_EQ(camera_object.focal_distance(), -200.0f);
}

TEST_F(camera_intelligences, a_script_switch_takes_the_environment_in_use_and_without_one_enters_nothing) {
    // A null reference stands for the environment in use, so this switch leaves and enters as
    // usual.
    EXPECT_EQ(camera_object.set_intelligence(camera::scout_index, nullptr), camera::scout_index);
    EXPECT_EQ(hero_->attributes->hidden, 1) << "entered with the environment in use";
    // Kept so the global can be put back straight after the two calls; the results are stored and
    // checked afterwards.
    environment_reference* const in_use = g_environment_reference;
    g_environment_reference = nullptr;
    zanko_camera_object->flag = 1;
    const int32_t switched = camera_object.set_intelligence(camera::zanko_index, nullptr);
    // The count is one past the last index, so it is refused whether or not there is an
    // environment.
    const int32_t refused = camera_object.set_intelligence(camera::intelligence_count, nullptr);
    g_environment_reference = in_use;
    EXPECT_EQ(switched, camera::zanko_index);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(camera_object.intelligence_index(), camera::zanko_index);
    EXPECT_EQ(zanko_camera_object->flag, 1) << "not entered";
    // With no environment neither side of the switch runs: the index moves to zanko, but the hero
    // stays hidden by the scout's earlier enter.
    EXPECT_EQ(hero_->attributes->hidden, 1) << "the scout not left";
}

// The scout checks the hero while it thinks, so it gives way in the step after the change and not
// at the change itself. The headless case must come last, as the head is not put back.
TEST_F(camera_intelligences, the_scout_gives_way_to_plom_when_the_hero_has_no_head_or_dies) {
    // Dead first: the hero lives again for the headless case.
    for (const bool headless : {false, true}) {
        hero_->attributes->alive = 1;
        ASSERT_EQ(camera_object.set_intelligence(camera::scout_index, reference()), camera::scout_index);
        // A first step with nothing wrong shows that the scout stays by itself, so the later
        // switch is due to the change made below.
        camera_object.step(reference());
        ASSERT_EQ(camera_object.intelligence_index(), camera::scout_index) << "a whole, living hero";
        // Owns the detached head until the end of the pass, so the limb is still alive during the
        // step that follows.
        std::unique_ptr<limb> head;
        if (headless) {
            head = hero_->limb_table[limb_row::neck]->detach_child(limb_row::head);
            // The table caches the limbs by row, so it has to be rebuilt after the detach before
            // the head counts as missing.
            hero_->refresh_limb_table();
            ASSERT_EQ(camera_limb(*hero_, "HEAD"), nullptr);
        } else {
            hero_->attributes->alive = 0;
        }
        camera_object.step(reference());
        EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index) << headless;
        // The scout was left properly and not just replaced, since its leave is what shows the
        // hero again.
        EXPECT_EQ(hero_->attributes->hidden, 0) << headless;
    }
}

// ---- The step: rooms, shake, water ------------------------------------------

class camera_step : public test_support::camera_level_test {
protected:
    void SetUp() override {
        camera_level_test::SetUp();
        // The user camera stays where it is put.
        camera_object.make_current(camera::user_index);
        saved_override_ = raster_shade_override;
    }
    // The water tests change the shade remap, the 3D flag and the fog, which are globals of the
    // renderer; they are put back whether the test passed or not.
    void TearDown() override {
        raster_shade_override = saved_override_;
        render_3d_on = 0;
        set_fog(0, 0, 1);
        camera_level_test::TearDown();
    }
    // Places the eye without a step: the body is moved along with it and the room is given by the
    // caller. All three must agree, as the next step starts its room tracking from them.
    void put(const vec3& p, room* r) {
        camera_object.position = p;
        camera_object.move_body();
        camera_object.set_room(r);
    }
    // Borrowed; only the pointer is kept, to be handed back in TearDown.
    const uint8_t* saved_override_ = nullptr;
};

TEST_F(camera_step, the_room_follows_the_eye_through_the_gate) {
    put({0.0f, 120.0f, level::gate_z - 10.0f}, arena());
    camera_object.step(reference());
    EXPECT_EQ(camera_object.current_room, arena());
    // Only the eye is moved here, without body or room, so the step alone has to bring both into
    // the hall.
    camera_object.position.z = level::gate_z + 30.0f;
    camera_object.step(reference());
    EXPECT_EQ(camera_object.current_room, hall());
    EXPECT_EQ(camera_object.own_body.room(), hall());
    // Room for the current room and all the neighbours it can have.
    room* rooms[room::neighbour_capacity + 1]{};
    // The point lies close enough behind the gate to count for both rooms, and the current room
    // comes first.
    ASSERT_EQ(camera_object.room_contains_point(rooms), 2);
    EXPECT_EQ(rooms[0], hall());
    EXPECT_EQ(rooms[1], arena());
}

// Each step takes off the shake of the step before and then adds the present one. Three steps with
// the same offset therefore stay at x 5 and y 150 - 3 = 147, where adding alone would reach x 15
// and y 141.
TEST_F(camera_step, a_shake_is_added_once_and_taken_off_again) {
    put({0.0f, 150.0f, 0.0f}, arena());
    camera_object.shake_offset = {5.0f, -3.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        camera_object.step(reference());
        EXPECT_EQ(camera_object.position, (vec3{5.0f, 147.0f, 0.0f}));
    }
    // With no new shake the step only takes the old one off, which brings the eye back to where it
    // was put.
    camera_object.shake_offset = {};
    camera_object.step(reference());
    EXPECT_EQ(camera_object.position, (vec3{0.0f, 150.0f, 0.0f}));
}

// The limit itself, 3.0, counts as above the water. An eye between the surface and the limit is
// lowered onto the surface, so 2.9 above ends at the surface, while one already below it keeps its
// height, such as 20 below.
TEST_F(camera_step, less_than_three_units_above_the_water_is_under_it) {
    const float surface = level::water_level;
    const struct {
        float above;
        int32_t under;
        float y;  // after the step
    } cases[] = {{2.0f, 1, surface}, {2.9f, 1, surface}, {3.0f, 0, surface + 3.0f}, {40.0f, 0, surface + 40.0f},
                 {-20.0f, 1, surface - 20.0f}};
    for (const auto& c : cases) {
        put({-150.0f, surface + c.above, -150.0f}, arena());
        camera_object.step(reference());
        EXPECT_EQ(camera_object.under_water, c.under) << c.above;
        EXPECT_EQ(camera_show_hidden, c.under) << c.above;
        EXPECT_FLOAT_EQ(camera_object.position.y, c.y) << c.above;
        // Goes well above the water after each case, which checks the way out and lets the next
        // case start dry.
        put({-150.0f, 200.0f, -150.0f}, arena());
        camera_object.step(reference());
        EXPECT_EQ(camera_object.under_water, 0);
        EXPECT_EQ(camera_show_hidden, 0);
    }
    // Away from the pool there is no water to be under.
    put({300.0f, 1.0f, -100.0f}, arena());
    camera_object.step(reference());
    EXPECT_EQ(camera_object.under_water, 0);
}

TEST_F(camera_step, leaving_the_water_puts_back_exactly_the_remap_and_fog_of_before) {
    // Only its address matters, as the checks compare pointers. It is static because the global
    // still points at it after the test body has ended, until TearDown.
    static const std::array<uint8_t, 256> before{};
    raster_shade_override = before.data();
    render_3d_on = 1;
    // Mode and colour differ from the water's own, mode 1 and its fog colour, so the checks can
    // tell which of the two is set.
    set_fog(2, 0x123456, 1);
    put({-150.0f, level::water_level - 30.0f, -150.0f}, arena());
    camera_object.step(reference());
    ASSERT_EQ(camera_object.under_water, 1);
    EXPECT_EQ(raster_shade_override, underwater_tint.data());
    EXPECT_EQ(get_fog_mode(), 1);
    EXPECT_EQ(get_fog_color(), camera::water_fog_colour);
    // The tint is one column of a translucency table: entry c is the table's value in row c at the
    // dark blue column, so colour 2 is found at 512 plus the index of dark blue.
    for (int32_t c = 0; c < 256; ++c)
        EXPECT_EQ(underwater_tint[static_cast<size_t>(c)],
                  translucency_table[1][static_cast<size_t>(colour_dark_blue + 256 * c)]);
    // Later steps under water save nothing again.
    for (int i = 0; i < 5; ++i) camera_object.step(reference());
    // Had one of the later steps saved again, it would have stored the tint and the water's fog as
    // the state of before, and coming up would put those back.
    put({-150.0f, 180.0f, -150.0f}, arena());
    camera_object.step(reference());
    EXPECT_EQ(camera_object.under_water, 0);
    // Cleared on the way out, so the next dive saves afresh.
    EXPECT_EQ(camera_object.fog_saved, 0);
    EXPECT_EQ(raster_shade_override, before.data());
    EXPECT_EQ(get_fog_mode(), 2);
    EXPECT_EQ(get_fog_color(), 0x123456u);
}

TEST_F(camera_step, a_reset_under_water_gives_the_fog_back_and_leaves_the_level) {
    static const std::array<uint8_t, 256> before{};
    raster_shade_override = before.data();
    put({-150.0f, level::water_level - 30.0f, -150.0f}, arena());
    camera_object.step(reference());
    ASSERT_EQ(camera_object.under_water, 1);
    // No step brings the eye out of the water first, so the reset itself has to give back the
    // remap that was saved.
    camera_object.reset();
    EXPECT_EQ(raster_shade_override, before.data());
    EXPECT_EQ(camera_object.under_water, 0);
    EXPECT_EQ(camera_object.current_room, nullptr);
    EXPECT_EQ(camera_object.own_body.room(), nullptr);
    // The body must also be gone from the room's own list; clearing only its room pointer would
    // leave the arena holding an entity that says it is nowhere.
    for (entity* e : arena()->entities) EXPECT_NE(e, &camera_object.own_body);
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    EXPECT_EQ(camera_object.position, (vec3{3600.0f, 1118.0f, 200.0f}));
}

// ---- look_at ----------------------------------------------------------------

bool is_rotation(const so3& r) {
    // Multiplies the matrix by its transpose: each row with itself must give 1 and with another
    // row 0, within 1e-4 for rounding.
    const auto& m = r.m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float d = 0.0f;
            for (int k = 0; k < 3; ++k) d += m[static_cast<size_t>(i * 3 + k)] * m[static_cast<size_t>(j * 3 + k)];
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > 1e-4f) return false;
        }
    return true;
}

// The targets cover directions along the axes and aslant, straight up and down, where a heading is
// undefined, the eye point itself, and a point about 0.07 units from it. The last two give no
// usable direction, so only the rotation is checked for them.
TEST(camera_look_at, the_point_looked_at_lies_ahead_and_degenerate_points_keep_a_rotation) {
    const vec3 from{10.0f, 20.0f, 30.0f};
    const struct {
        vec3 target;
        bool ahead;  // not the eye point itself
    } cases[] = {{{10.0f, 20.0f, -170.0f}, true}, {{210.0f, 20.0f, 30.0f}, true}, {{-50.0f, 120.0f, 90.0f}, true},
                 {{10.0f, 220.0f, 30.0f}, true},  {{10.0f, -180.0f, 30.0f}, true}, {{10.0f, 20.0f, 30.0f}, false},
                 {{10.05f, 20.0f, 30.05f}, false}};
    for (const auto& c : cases) {
        camera_object.position = from;
        camera_object.look_at(c.target);
        EXPECT_TRUE(is_rotation(camera_object.rotation)) << c.target;
        if (!c.ahead) continue;
        // Ahead is negative z in view space. The first target lies 200 units away, from z 30 to z
        // -170, and must come out at about (0, 0, -200).
        const vec3 v = camera_object.to_view(c.target);
        EXPECT_NEAR(v.x, 0.0f, 1e-3f) << c.target;
        EXPECT_NEAR(v.y, 0.0f, 1e-3f) << c.target;
        EXPECT_NEAR(v.z, -vec3::length(c.target - from), 1e-2f) << c.target;
        // The frame render's view of it: the axis points at the target, and
        // the view rotation is the orientation's rows as columns, the first
        // and third negated.
        const vec3 toward = (c.target - from) * (1.0f / vec3::length(c.target - from));
        // The axis has unit length, so it is compared with the normalised direction and not with
        // the target.
        const vec3 axis = camera_object.viewing_axis();
        EXPECT_NEAR(vec3::length(axis - toward), 0.0f, 1e-3f) << c.target;
        EXPECT_EQ(camera_object.eye_position(), from);
        const so3& o = camera_object.orientation();
        const so3& view = camera_object.view_matrix();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const float sign = column == 1 ? 1.0f : -1.0f;
                // Compared exactly, since the entries are copied with at most a change of sign:
                // entry 2 of the view, row 0 and column 2, is minus entry 6 of the orientation.
                EXPECT_EQ(view.m[static_cast<size_t>(row * 3 + column)],
                          sign * o.m[static_cast<size_t>(column * 3 + row)])
                    << c.target << " " << row << column;
            }
    }
    // The view is the camera itself seen as its base, not a copy, so later changes of the camera
    // show in it.
    EXPECT_EQ(&camera_object.view(), static_cast<camera_view*>(&camera_object));
    // Takes the shared camera back to its starting state, as this test has no fixture to do it.
    camera_object.reset();
}

// The camera's idea of an actor's forward direction agrees with the way the
// actor itself is turned, for a body that is no fighter.
TEST(camera_subjects, a_plain_actor_faces_where_its_orientation_points) {
    // A full turn is 256 units, so 64 is a quarter and 128 a half. The neighbours 127 and 255 lie
    // just before the half turn and the wrap, where a wrong sign would show.
    for (int32_t angle : {0, 1, 32, 64, 127, 128, 200, 255}) {
        actor a;
        a.angles[0] = angle;
        // Angle and matrix are both set by hand to the same heading, so the result is the same
        // whichever of them the camera goes by.
        a.orientation_.set(angle, 0, 0);
        vec3 seen{};
        vec3 own{};
        // The forward vector, positive z, is turned by the camera's rotation and by the actor's
        // own, and the two results must agree on the ground plane.
        camera_heading_rotation(a).transform_vec({0.0f, 0.0f, 1.0f}, seen);
        a.orientation_.transform_vec({0.0f, 0.0f, 1.0f}, own);
        EXPECT_NEAR(seen.x, own.x, 1e-5f) << angle;
        EXPECT_NEAR(seen.z, own.z, 1e-5f) << angle;
        // The heading stays within one turn, from 0 up to but not including 256, so 255 may not
        // come out as -1.
        EXPECT_GE(camera_heading(a), 0.0f) << angle;
        EXPECT_LT(camera_heading(a), 256.0f) << angle;
    }
}

}  // namespace
