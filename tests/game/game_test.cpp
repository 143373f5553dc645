// The game object: what making it, loading a scene, starting play, the
// world's step and deleting it do.
#include "game/game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/world_item.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/brains/player_brain.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/projectile.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "frontend/melee_setup.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "game/score_table.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/water.h"
#include "render/weather.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "tests/support/net_peers.h"
#include "tests/support/play_state.h"
#include "tools/writers/sample_lever.h"
#include "world/actor_hits.h"
#include "world/animation.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"
#include "tests/support/endless_match.h"

namespace {

constexpr uint32_t moving = 1u << moving_object::flag_moving;

TEST(game_state, limit_applies_the_lower_bound_then_the_upper) {
    struct row {
        int32_t difficulty, lowest, highest, expected;
    };
    for (const row& r : {row{2, -1, -1, 2}, row{1, 3, -1, 3}, row{2, -1, 0, 0}, row{1, 3, 2, 2}, row{0, 1, 1, 1}}) {
        game_state s;
        s.difficulty = r.difficulty;
        s.min_difficulty = r.lowest;
        s.max_difficulty = r.highest;
        EXPECT_EQ(s.limit(), r.expected) << r.difficulty << " " << r.lowest << " " << r.highest;
    }
    const game_state fresh;
    EXPECT_EQ(fresh.difficulty, 10000);
    EXPECT_FLOAT_EQ(fresh.fade_percent, 100.0f);
}

TEST(game_object, a_new_game_holds_one_include_entry_and_the_chosen_difficulty) {
    game_config_object.difficulty = 1;
    score_table_object.lowest_difficulty = 3;
    auto g = std::make_unique<game>();
    EXPECT_EQ(g->saved_block.block_size, 2120);
    EXPECT_EQ(g->saved_block.include_count, 1);
    EXPECT_STREQ(g->saved_block.include_names[0].data(), "");
    EXPECT_GT(g->saved_block.include_sizes[0], 0u) << "the program's own size";
    EXPECT_EQ(g->state->difficulty, 1);
    EXPECT_EQ(score_table_object.lowest_difficulty, 1);
    EXPECT_EQ(g->cast.actor_count, 0);
    EXPECT_EQ(g->max_lag, 5);
    EXPECT_FLOAT_EQ(g->frame_rate, 18.0f);
    EXPECT_EQ(g->reference.cast, &g->cast);
    g.reset();
    game_config_object.difficulty = 2;
}

TEST(game_object, a_network_game_plays_at_champion) {
    host::memory_net_hub hub;
    auto peers = test_support::make_net_session(hub, 1);
    g_net_transport = peers[0]->transport.get();
    ASSERT_EQ(network_running(), 1);
    game_config_object.difficulty = 0;
    auto g = std::make_unique<game>();
    EXPECT_EQ(g->state->difficulty, 2);
    EXPECT_EQ(game_config_object.difficulty, 2) << "kept for the next game";
    g.reset();
    g_net_transport = nullptr;
}

TEST(game_object, the_play_calls_and_what_deleting_it_keeps) {
    water_wave.fill(0.0f);
    weather_object.count = 0;
    auto g = std::make_unique<game>();
    EXPECT_FLOAT_EQ(water_wave[64], 8.0f * std::sin(64 * 0.02453125f)) << "the wave is built with the game";
    EXPECT_EQ(g_environment_reference, &g->reference);
    EXPECT_EQ(g->reference.world, &g->environment);

    g->start_play();
    EXPECT_EQ(weather_object.count, 100);
    EXPECT_FLOAT_EQ(weather_object.top, 1000.0f);
    EXPECT_FLOAT_EQ(weather_object.bottom, 0.0f);
    weather_object.count = 7;
    g_frames_sent = 4;
    g->start_play();
    EXPECT_EQ(weather_object.count, 7) << "once per play period";
    EXPECT_EQ(g_frames_sent, 4) << "a second start of play changes nothing";

    // Sprites move from the twelfth step on; there is no floor, so one in
    // motion falls.
    const vec3 still{};
    auto* falling = new sprite(nullptr, 1, 1, 0, {0, 100, 0}, &still, moving, -1);
    auto* kept = new sprite(nullptr, 1, 1, 0, {}, nullptr, 1u << sprite::flag_kept, -1);
    g_frame_counter = 10;
    g->step_world();
    EXPECT_FLOAT_EQ(falling->position.y, 100.0f);
    g_frame_counter = 11;
    g->step_world();
    EXPECT_LT(falling->position.y, 100.0f);

    // Deleting the game deletes its sprites but the kept one, and nothing it
    // does not own.
    moving_object loose({}, {}, 0, 1.0f, 0, -1);
    g.reset();
    g_frame_counter = 0;
    g_frames_sent = 0;
    ASSERT_EQ(sprite_list.count(), 1);
    EXPECT_EQ(sprite_list[0], kept);
    EXPECT_EQ(g_environment_reference, nullptr);
    EXPECT_FLOAT_EQ(loose.radius, 1.0f);
    delete kept;
}

// Scenes of the test's own over the generated sample set's courtyard.
class scene_load : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        test_support::use_built_sample_data();
        write_data("scenes/empty.evt", "");
        game_object = new game;
    }
    void TearDown() override {
        delete game_object;
        game_object = nullptr;
        data_set_test::TearDown();
    }
};

TEST_F(scene_load, a_scene_without_actors_loads_the_terrain_and_three_scripts) {
    write_data("scenes/empty.scn", "scn 3\n0\ncourtyard\nx\n0\n1\n2\n");
    game_object->load_level("scenes\\empty.scn", 0, nullptr);
    EXPECT_EQ(game_object->cast.actor_count, 0);
    EXPECT_EQ(game_object->cast.hero(), nullptr);
    EXPECT_STREQ(game_object->state->scene_name.data(), "scenes\\empty.scn");
    EXPECT_EQ(g_terrain_prefix, "courtyard\\");
    EXPECT_GT(game_object->environment.fixture_count(), 0);
    const game::saved_block_type& block = game_object->saved_block;
    ASSERT_EQ(block.include_count, 4) << "the terrain's script, the quest's and the scene's";
    EXPECT_STREQ(block.include_names[1].data(), "courtyard\\courtyard.evt");
    EXPECT_STREQ(block.include_names[2].data(), "scenes\\quest.evt");
    EXPECT_STREQ(block.include_names[3].data(), "scenes\\empty.evt");
    EXPECT_EQ(g_frame_counter, 0);
}

TEST_F(scene_load, a_broken_scene_names_itself) {
    struct row {
        const char* text;
        const char* fault;
    };
    for (const row& r : {row{"scn 3\n0\ncourtyard\nx\n", "Premature end of file: scenes\\broken.scn"},
                         row{"scn 3\n0\ncourtyard\nx\nmany\n", "Expected integer in scenes\\broken.scn"},
                         row{"scn 3\n0\ncourtyard\nx\n0\n2\n2\n", "Premature end of file: scenes\\broken.scn"}}) {
        write_data("scenes/broken.scn", r.text);
        try {
            game_object->load_level("scenes\\broken.scn", 0, nullptr);
            ADD_FAILURE() << r.text;
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), r.fault) << r.text;
        }
    }
}

TEST_F(scene_load, a_scene_name_the_state_cannot_hold_is_refused) {
    const std::string name = "scenes\\" + std::string(24, 'a') + ".scn";
    EXPECT_THROW(game_object->load_level(name.c_str(), 0, nullptr), file_error);
    EXPECT_STREQ(game_object->state->scene_name.data(), "") << "nothing cut is kept";
}

// Where a network transport exists, a remote player's fighter forgets the
// bindings that work this machine's screen aids and cameras; those that
// act on the fighter stay, or its own machine would move it otherwise.
TEST_F(scene_load, a_remote_players_fighter_keeps_no_bindings_of_the_machines_view) {
    write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
    write_data("scenes/arena.evt", "");
    test_support::build_arena_match(2, 0);
    host::memory_net_hub hub;
    auto peer = test_support::make_net_peer(hub);
    g_net_transport = peer->transport.get();
    const control_binding bound(input_code{0, 30});
    auto* local = dynamic_cast<player_brain*>(game_object->cast.actors[0]->brain);
    auto* remote = dynamic_cast<player_brain*>(game_object->cast.actors[1]->brain);
    ASSERT_TRUE(local != nullptr && remote != nullptr);
    ASSERT_EQ(remote->type, brain::network_type);
    local->bindings.fill(bound);
    remote->bindings.fill(bound);
    game_object->start_play();
    g_net_transport = nullptr;
    for (int32_t id = 0; id < control_count; ++id) {
        const bool machines_own = id >= control_id::show_limb_damage && id <= control_id::cam_look_around;
        EXPECT_EQ(remote->bindings[static_cast<size_t>(id)].count, machines_own ? 0 : 1) << id;
        EXPECT_EQ(local->bindings[static_cast<size_t>(id)].count, 1) << "the local hero keeps " << id;
    }
}

// A game's network devices are its own: the brains of its players read
// them, they start at rest and they go with the game.
TEST_F(scene_load, the_players_devices_are_the_games_and_start_at_rest) {
    write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
    write_data("scenes/arena.evt", "");
    delete game_object;
    game_object = nullptr;
    net_player_devices_of(1).keys.push(key_event{17, 0});
    test_support::build_arena_match(2, 0);
    ASSERT_NE(game_object->net_devices, nullptr);
    EXPECT_EQ(&net_player_devices_of(1), &(*game_object->net_devices)[1]);
    EXPECT_TRUE(net_player_devices_of(1).keys.empty()) << "nothing queued before the game";
    EXPECT_EQ(net_player_devices_of(0).mouse.device_field[1], 640);
    EXPECT_EQ(net_player_devices_of(0).joystick.device_field[2], 256);
    auto* remote = dynamic_cast<player_brain*>(game_object->cast.actors[1]->brain);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->keyboard, &(*game_object->net_devices)[1].keys);
    delete game_object;
    game_object = nullptr;
    EXPECT_FALSE(net_player_devices_of(1).keys.empty()) << "the program's own again";
    while (!net_player_devices_of(1).keys.empty()) net_player_devices_of(1).keys.pop();
    game_object = new game;
}

// With the diagnostic files on, the terrain load opens the five level logs,
// each headed with the terrain's folder, and the game notes in the
// diagnostic log when it plays and when it goes; the counter of dropped
// items starts again.
TEST_F(scene_load, the_terrain_opens_the_level_logs_with_the_diagnostic_files) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(data_);
    g_diag_files = 1;
    g_dropped_count = 7;
    write_data("scenes/empty.scn", "scn 3\n0\ncourtyard\nx\n0\n1\n2\n");
    game_object->load_level("scenes\\empty.scn", 0, nullptr);
    EXPECT_EQ(g_dropped_count, 0);
    game_object->start_play();
    delete game_object;
    game_object = new game;
    g_diag_files = 0;
    std::filesystem::current_path(before);
    for (const char* log : {"TMAPS.TXT", "FIXTURES.TXT", "MALLOC.TXT", "SCRIPTS.TXT", "ANIMS.TXT"}) {
        const std::string text = test_support::read_file(data_ / log);
        EXPECT_EQ(text.rfind("Subdirectory: ", 0), 0u) << log << ": " << text;
        EXPECT_NE(text.find("courtyard\\"), std::string::npos) << log;
    }
    EXPECT_NE(test_support::read_file(data_ / "FIXTURES.TXT").find("total size"), std::string::npos)
        << "the fixtures' sizes follow";
    const std::string diag = test_support::read_file(data_ / "MALLOC.TXT");
    const size_t playing = diag.find("****GAME PLAYING*******\n");
    const size_t deleting = diag.find("******DELETING GAME*******\n");
    const size_t building = diag.find("******CONSTRUCTION GAME*******\n");
    EXPECT_NE(playing, std::string::npos) << diag;
    EXPECT_LT(playing, deleting) << diag;
    EXPECT_LT(deleting, building) << "the next game's construction: " << diag;
}

// Steps the sample level's first quest scene, unpaced, and gives the
// checksum of every step.
std::vector<uint32_t> play_level1(int32_t steps) {
    delete game_object;
    game_object = new game;
    game_object->load_level("scenes\\level1.scn", 0, nullptr);
    game_object->start_play();
    std::vector<uint32_t> sums;
    stop_request stop;
    char name[260]{};
    for (int32_t i = 0; i < steps && run_game_frame(game_object, stop, name) == 0; ++i)
        sums.push_back(g_state_checksums[static_cast<size_t>(g_frame_counter & 0xFF)]);
    return sums;
}

// The name of the picture a body's first texture came from.
std::string first_picture(const rigid_body* body) {
    if (body == nullptr) return "";
    for (const tmap* t : body->tmaps)
        if (t != nullptr && t->texture != nullptr) return t->texture->name.data();
    return "";
}

// A game's bodies find their pictures on each terrain: the courtyard's quest
// level and a bare arena. The terrain's folder is set while the level is
// there and goes with the game; the fighters share the pictures beside their
// models, the fireball and the stone their level's own.
TEST_F(scene_load, the_bodies_of_a_game_find_their_pictures_on_each_terrain) {
    write_data("arena1/arena1.ter", "ter 2\n0\n");
    write_data("arena1/arena1.evt", "");
    write_data("scenes/arena1.evt", "");
    write_data("scenes/arena1.scn", "scn 3\n0\narena1\nx\n0\n0\n");
    struct row {
        const char* scene;
        const char* folder;
    };
    for (const row& r : {row{"scenes\\level1.scn", "courtyard\\"}, row{"scenes\\arena1.scn", "arena1\\"}}) {
        SCOPED_TRACE(r.scene);
        delete game_object;
        game_object = new game;
        EXPECT_EQ(current_terrain_folder, "");
        game_object->load_level(r.scene, 0, nullptr);
        EXPECT_EQ(current_terrain_folder, r.folder);
        if (game_object->cast.count_actors() == 0) game_object->add_actor(hero_name.c_str(), game::hero_mode, nullptr);
        auto* hero = dynamic_cast<fighter*>(game_object->cast.hero());
        ASSERT_NE(hero, nullptr);
        int32_t textured = 0;
        for (const limb* l : hero->limb_table) {
            if (l == nullptr || l->body == nullptr) continue;
            const std::string picture = first_picture(l->body);
            if (picture.empty()) continue;
            ++textured;
            EXPECT_EQ(picture.rfind(hero->directory.data(), 0), 0u) << picture;
        }
        EXPECT_GT(textured, 10);

        projectile fireball("projectiles\\fireball.PRJ", -1);
        ASSERT_NE(fireball.image, nullptr);
        ASSERT_NE(fireball.image->map, nullptr);
        EXPECT_EQ(std::string(fireball.image->map->texture->name.data()),
                  std::string("projectiles\\") + r.folder + "fireball.bmp");
        projectile stone("projectiles\\rock.PRJ", -1);
        ASSERT_NE(stone.body, nullptr);
        EXPECT_EQ(first_picture(stone.body->model_limb->body), std::string("models\\") + r.folder + "stone.txm");
    }
    delete game_object;
    game_object = nullptr;
    EXPECT_EQ(current_terrain_folder, "");
    game_object = new game;
}

TEST_F(scene_load, the_first_quest_level_plays_alike_twice) {
    test_support::memory_devices devices;
    test_support::set_up_endless_match();
    const std::vector<uint32_t> first = play_level1(40);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(game_object->cast.actor_count, 2);
    EXPECT_EQ(game_object->cast.hero(), static_cast<actor*>(game_object->cast.actors[0].get()));
    EXPECT_NE(first.back(), 0u);
    EXPECT_EQ(play_level1(40), first);
    game_config_object.real_time = 1;
    melee_list.clear();
    reset_network_game_state();
    g_frame_counter = 0;
    g_frames_sent = 0;
}

// A lever animation a script starts swings its handle in play: the game's
// step runs the level's animations, one frame a step, until the pull ends.
TEST_F(scene_load, the_hall_lever_swings_as_the_game_steps) {
    test_support::memory_devices devices;
    test_support::set_up_endless_match();
    namespace lever = writers::sample_lever;
    delete game_object;
    game_object = new game;
    game_object->load_level("scenes\\level1.scn", 0, nullptr);
    game_object->start_play();
    fixture* handle = game_object->environment.get_fixture(lever::handle_model, 1);
    ASSERT_NE(handle, nullptr);
    // The level's script puts its fixtures in their rooms, as the sample
    // level's loader for the tests does; an animation moves only a fixture
    // that is in a room.
    if (handle->room() == nullptr) game_object->environment.find_or_add_room("hall")->add_fixture_public(handle);
    ASSERT_NE(handle->room(), nullptr);
    const so3 at_rest = handle->polygonal_body::orientation;
    auto made = std::make_unique<animation>();
    made->load("courtyard\\lever.vue", "lever_pull", 0);
    animation* pull = the_animation_list().add(std::move(made), 0);
    pull->play();
    // The rod's lean about the axle, from its direction at rest.
    const auto lean = [&] {
        vec3 rod{};
        handle->polygonal_body::orientation.transform(0.0f, std::cos(lever::rest_lean), std::sin(lever::rest_lean), rod);
        return std::atan2(rod.z, rod.y);
    };
    stop_request stop;
    char name[260]{};
    const int32_t first = g_frame_counter;
    for (int32_t calls = 0; pull->playing != 0 && calls < 10 * lever::frame_count; ++calls)
        ASSERT_EQ(run_game_frame(game_object, stop, name), 0);
    EXPECT_EQ(pull->playing, 0) << "the pull ran to its end in play";
    EXPECT_EQ(g_frame_counter - first, lever::frame_count) << "one frame of the track a step";
    EXPECT_NEAR(lean(), lever::pulled_lean, 0.02f);
    vec3 before{}, after{};
    at_rest.transform(0.0f, 1.0f, 0.0f, before);
    handle->polygonal_body::orientation.transform(0.0f, 1.0f, 0.0f, after);
    EXPECT_LT(vec3::dot(before, after), std::cos(1.0f)) << "the handle turned over";
    the_animation_list().remove(pull);
    game_config_object.real_time = 1;
    melee_list.clear();
    reset_network_game_state();
    g_frame_counter = 0;
    g_frames_sent = 0;
}

}  // namespace

namespace {

// With the diagnostic files on, a game opens HITS.LOG with its header line
// and closes it when it goes; without them there is no log.
class hits_log_game : public test_support::data_set_test {};

TEST_F(hits_log_game, a_game_keeps_hits_log_only_with_the_diagnostic_files) {
    const int32_t saved = g_diag_files;
    for (const int32_t diag : {0, 1}) {
        g_diag_files = diag;
        auto g = std::make_unique<game>();
        EXPECT_EQ(g_hits_log != nullptr, diag != 0) << "diagfiles " << diag;
        g.reset();
        EXPECT_EQ(g_hits_log, nullptr);
    }
    g_diag_files = saved;
    const std::string log = test_support::read_file(data_ / "HITS.LOG");
    EXPECT_EQ(log.rfind("A/D Tar  Thr  Chp  Bas  Raw  Arm  Dam Limb lhp0 lhp1  hp0  hp1\n", 0), 0u) << log;
}

}  // namespace
