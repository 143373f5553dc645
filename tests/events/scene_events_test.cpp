// Camera and scene events: intelligences chosen by the beginning of their
// names, and what load_scene asks of the game in each game type, in a
// network match, and with a picture and a caption.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "behaviour/camera/camera.h"
#include "frontend/credits_page.h"
#include "frontend/loading_page.h"
#include "frontend/tavmenus.h"
#include "frontend/unbuilt_pages.h"
#include "host/net_memory.h"
#include "tests/events/script_fixture.h"
#include "tests/support/net_peers.h"
#include "ui/page.h"

namespace {

using test_support::script_test;

// Fixture for statements whose effect is a request left in globals: the game's stop fields, the
// page messages, the loading page's picture and the level caption. These are emptied before each
// test, and the game type goes back to 0 after it, since the tests change it.
class scene_events_test : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        g_page_messages.count = 0;
        quest_loading_page.background_override.fill('\0');
        level_caption.fill('\0');
    }
    void TearDown() override {
        game_mode::set(0);
        g_page_messages.count = 0;
        script_test::TearDown();
    }
    // Runs one statement as a block of its own.
    void run(const std::string& statement) {
        delete_all_events();
        game_object->stop_requested = 0;
        game_object->stop_kind = -1;
        game_object->stop_movie = -1;
        game_object->stop_name.fill('\0');
        load("s { " + statement + " }");
        launch("s");
        steps(1);
    }
};

TEST_F(scene_events_test, an_intelligence_is_named_by_the_beginning_of_its_name) {
    // A shortened name is enough: "sc" picks scout. The empty text begins every name, so it
    // settles on index 0.
    const std::pair<const char*, int32_t> cases[] = {{"scout", 3}, {"sc", 3}, {"pl", 2}, {"", 0},
                                                      {"zanko", 4}, {"f", 1},  {"user", 0}};
    for (const auto& [name, index] : cases) {
        // Starts from a different intelligence than the expected one, for example 4 when 3 is
        // wanted, so a statement that did nothing would fail.
        camera_object.make_current((index + 1) % camera::intelligence_count);
        log.clear();
        run(std::string("camera_set_intelligence(\"") + name + "\");");
        EXPECT_EQ(camera_object.intelligence_index(), index) << name;
        // The trace gives the full name found through the index, not the shortened text of the
        // script.
        EXPECT_EQ(log, std::string("camera_set_intelligence: ") + get_camera_intelligence_name(index) + "\n");
    }
    // The rule works one way only: "plom" is a name, but no name begins with the longer "plomb".
    EXPECT_EQ(error_of([&] { run("camera_set_intelligence(\"plomb\");"); }),
              "test.evt (line 1):  Event parsing error: camera_event: invalid camera intelligence name");
}

// When no request is expected, kind and name are not compared, so the values in those rows only
// fill the place.
struct scene_case {
    int32_t game_type;
    const char* scene;
    bool requested;
    int32_t kind;
    const char* name;
    bool death_restore;
};

TEST_F(scene_events_test, each_game_type_loads_leaves_or_restores) {
    std::vector<scene_case> cases;
    // The types that allow scene changes, then those that do not.
    for (int32_t type : {0, 3, 7, 8}) {
        // Where scene changes are allowed, only a level file gives kind 3 and passes its name on.
        // "terminus" and "end_quest" leave play with kind 1 and no name, and "restore_menu" posts
        // a page message instead of stopping the game.
        cases.push_back({type, "terminus", true, 1, "", false});
        cases.push_back({type, "level2.scn", true, 3, "level2.scn", false});
        cases.push_back({type, "end_quest", true, 1, "", false});
        cases.push_back({type, "restore_menu", false, 0, "", true});
    }
    for (int32_t type : {4, 5, 6, 99}) {
        // In these types the scene makes no difference: even "level2.scn" ends play with kind 1
        // and an empty name.
        for (const char* scene : {"terminus", "level2.scn", "end_quest", "restore_menu"})
            cases.push_back({type, scene, true, 1, "", false});
    }
    for (const scene_case& c : cases) {
        game_mode::set(c.game_type);
        // run() does not touch the page messages, so an earlier restore row would otherwise still
        // be counted here.
        g_page_messages.count = 0;
        run(std::string("load_scene(\"") + c.scene + "\");");
        const std::string label = std::to_string(c.game_type) + " " + c.scene;
        EXPECT_EQ(game_object->stop_requested, c.requested ? 1u : 0u) << label;
        if (c.requested) {
            EXPECT_EQ(game_object->stop_kind, c.kind) << label;
            EXPECT_EQ(game_object->stop_movie, 0) << label;
            EXPECT_STREQ(game_object->stop_name.data(), c.name) << label;
        }
        // This one is an assertion because slot 0 is read next and must hold a message.
        ASSERT_EQ(g_page_messages.count, c.death_restore ? 1 : 0) << label;
        if (c.death_restore) {
            EXPECT_STREQ(g_page_messages.slots[0].c_str(), "Death Restore");
        }
    }
    // The log is not cleared between rows, and the last row is a restore_menu. Its line is 25
    // characters long with the newline, so the position matches only if the log ends with it.
    EXPECT_EQ(log.rfind("load_scene: restore_menu\n"), log.size() - 25);
}

// Leaving play goes to the loading page, which has no level to build and
// goes on to the credits, and they to the main menu.
TEST_F(scene_events_test, the_end_of_the_quest_chains_the_score_sheet_the_credits_and_the_main_menu) {
    // A stale level name and restore flag are planted so that their clearing by "end_quest" can be
    // seen; with the name in place, leaving the page leads to the main menu.
    std::strcpy(quest_loading_page.scene_name.data(), "level9.scn");
    quest_loading_page.restore_flag = 1;
    EXPECT_EQ(quest_loading_page.leave_to(), &g_main_menu_page) << "a level it cannot build yet";
    // The page links are globals shared with other tests, so they are remembered here and put back
    // at the end.
    page* const before = first_game_page()->next;
    page* const after_loading = quest_loading_page.next;
    // Points the game page elsewhere first, so that the link to the loading page found below must
    // come from the statement.
    first_game_page()->next = &g_main_menu_page;
    run("load_scene(\"end_quest\");");
    EXPECT_STREQ(quest_loading_page.scene_name.data(), "");
    EXPECT_EQ(quest_loading_page.restore_flag, 0);
    EXPECT_EQ(first_game_page()->next, &quest_loading_page);
    EXPECT_EQ(quest_loading_page.leave_to(), &g_credits_page);
    EXPECT_EQ(g_credits_page.next, &g_main_menu_page);
    first_game_page()->next = before;
    quest_loading_page.next = after_loading;
}

TEST_F(scene_events_test, any_scene_leaves_a_running_network_match) {
    host::memory_net_hub hub;
    auto peers = test_support::make_net_session(hub, 1);
    uint8_t buffer[net_max_packet]{};
    for (auto& p : peers) {
        int32_t from = -1;
        // Empties the peer's queue of packets left from making the session; the loop needs no
        // body, as receive returns 0 when nothing is left.
        while (p->transport->receive(buffer, from, 0, 60.0f) != 0) {
        }
    }
    // The global only borrows the transport, which the peer owns, so it is set back to null before
    // the peers are destroyed at the end of the test.
    g_net_transport = peers[1]->transport.get();
    ASSERT_EQ(network_running(), 1);
    // The first two scenes would load a level or post a restore under game type 0; in a running
    // match each of the three just leaves play.
    for (const char* scene : {"level2.scn", "restore_menu", "terminus"}) {
        run(std::string("load_scene(\"") + scene + "\");");
        EXPECT_EQ(game_object->stop_requested, 1u) << scene;
        EXPECT_EQ(game_object->stop_kind, 1) << scene;
        EXPECT_STREQ(game_object->stop_name.data(), "") << scene;
    }
    EXPECT_EQ(g_page_messages.count, 0);
    g_net_transport = nullptr;
}

TEST_F(scene_events_test, a_second_text_is_a_picture_when_it_names_a_bmp_and_else_a_caption) {
    run("load_scene(\"level2.scn\", \"mainmenu\\gate.bmp\");");
    EXPECT_STREQ(quest_loading_page.background_override.data(), "mainmenu\\gate.bmp");
    EXPECT_STREQ(level_caption.data(), "");
    EXPECT_EQ(game_object->stop_movie, 0);

    // With three texts the caption comes second and the picture third, and each must reach its own
    // place.
    run("load_scene(\"level2.scn\", \"The Great Hall\", \"mainmenu\\hall.bmp\");");
    EXPECT_STREQ(quest_loading_page.background_override.data(), "mainmenu\\hall.bmp");
    EXPECT_STREQ(level_caption.data(), "The Great Hall");
    EXPECT_EQ(game_object->stop_kind, 3);
    EXPECT_EQ(game_object->stop_movie, 1) << "a caption goes with the request";

    // Only the caption is emptied by hand. The picture of the run before is left standing, so the
    // empty one expected below shows that a load_scene without a picture clears the old one
    // itself.
    level_caption.fill('\0');
    run("load_scene(\"level2.scn\", \"The Cellars\");");
    EXPECT_STREQ(quest_loading_page.background_override.data(), "");
    EXPECT_STREQ(level_caption.data(), "The Cellars");
}

}  // namespace
