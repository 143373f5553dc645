// Every terrain and every character the arena offers can be fought with:
// the sample set's lists, read as start-up reads them, each fight built by
// the melee loading page and played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "platform/screen.h"
#include "shell/start_up.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/endless_match.h"
#include "tests/support/memory_devices.h"
#include "tests/support/play_state.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "world/room.h"

namespace {

class every_terrain : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        test_support::use_built_sample_data();
        test_support::start_menu_display(20000);
        read_terrain_list();
        read_actor_list();
        g_melee_name_lists = {&actor_titles, &terrain_titles, &actor_entries, &actor_folders, &terrain_folders};
        g_message_queue.records.clear();
    }
    void TearDown() override {
        end_fight();
        g_melee_loading_page.flags = 0;
        g_melee_loading_page.target = nullptr;
        current_page = nullptr;
        g_melee_name_lists = {};
        free_start_up_lists();
        melee_list.clear();
        game_config_object.real_time = 1;
        g_message_queue.records.clear();
        g_screen.close();
        test_support::reset_play_counters();
        host::use_real_clock();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        data_set_test::TearDown();
    }

    static std::string told() {
        return g_message_queue.records.count() > 0 ? g_message_queue.records[0].text.data() : "";
    }
    // The loading page's three frames for the fight of the set-up (an
    // endless match); true when it leads to the game page.
    static bool build_fight() {
        test_support::set_up_endless_match();
        current_page = &g_melee_loading_page;
        g_melee_loading_page.open();
        g_melee_loading_page.flags |= page::opened;
        g_melee_loading_page.target = nullptr;
        for (int32_t i = 0; i < 3; ++i) g_melee_loading_page.update();
        return g_melee_loading_page.target == first_game_page() && game_object != nullptr;
    }
    // Play of the built fight; the number of steps played.
    static size_t play(int32_t steps) {
        test_support::memory_devices devices;
        test_support::reset_play_counters();
        game_object->start_play();
        return test_support::play_steps(devices, {}, steps).size();
    }
    static void end_fight() {
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
        delete game_object;
        game_object = nullptr;
    }
};

TEST_F(every_terrain, each_listed_terrain_is_built_with_four_fighters_and_plays_100_steps) {
    ASSERT_GE(terrain_folders.count(), 2) << "the courtyard and the training ground";
    ASSERT_GE(actor_entries.count(), 5) << "None and at least four characters";
    int32_t hero = 0;
    for (int32_t c = 1; c < actor_folders.count(); ++c)
        if (actor_folders[c] == "the_hero") hero = c;
    ASSERT_GT(hero, 0);
    for (int32_t t = 0; t < terrain_folders.count(); ++t) {
        const std::string& name = terrain_titles[t];
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.terrain = t;
        // The hero for the player, the first three others against him.
        int32_t other = 1;
        for (int32_t slot = 0; slot < 4; ++slot) {
            if (slot == 0) {
                melee_setup_object.character[0] = hero;
            } else {
                if (other == hero) ++other;
                melee_setup_object.character[static_cast<size_t>(slot)] = other++;
            }
            melee_setup_object.team[static_cast<size_t>(slot)] = slot;
        }
        ASSERT_TRUE(build_fight()) << name << ": " << told();
        EXPECT_EQ(g_terrain_prefix, terrain_folders[t] + "\\") << name;
        ASSERT_EQ(game_object->cast.actor_count, 4) << name;
        EXPECT_EQ(play(100), 100u) << name << ": play stopped early";
        for (int32_t slot = 0; slot < 4; ++slot) {
            actor* a = game_object->cast.find_actor(slot);
            ASSERT_NE(a, nullptr) << name << " slot " << slot;
            vec3 at{};
            a->get_position(at);
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << name << " slot " << slot;
            EXPECT_NE(a->room(), nullptr) << name << " slot " << slot << ": outside every room";
        }
        end_fight();
    }
}

// Each character of the list is a fighter of its own that the player can
// fight as: built in the player's slot against the next one, it plays, and
// no two characters share their hit points.
TEST_F(every_terrain, every_listed_character_is_a_fighter_of_its_own_the_player_can_fight_as) {
    ASSERT_EQ(actor_entries.count(), 9) << "None and the eight characters of the ring";
    std::vector<float> hit_points;
    for (int32_t c = 1; c < actor_entries.count(); ++c) {
        const std::string& name = actor_titles[c];
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.terrain = 0;
        melee_setup_object.character = {c, c % (actor_entries.count() - 1) + 1, 0, 0};
        melee_setup_object.team = {0, 1, -1, -1};
        ASSERT_TRUE(build_fight()) << name << ": " << told();
        actor* player = game_object->cast.find_actor(0);
        ASSERT_NE(player, nullptr) << name;
        hit_points.push_back(player->hit_points());
        EXPECT_EQ(play(30), 30u) << name << ": play stopped early";
        end_fight();
    }
    std::vector<float> sorted = hit_points;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two characters alike";
}

}  // namespace
