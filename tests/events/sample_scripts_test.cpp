// The sample data set's scripts, read from the built data set (packs and
// all) as a level load and a match start read them: "initialize", one step,
// "startup", then the steps of play, with the script log's trace compared
// step by step with one checked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "base/global.h"
#include "behaviour/camera/camera.h"
#include "events/camera_events.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/score_table.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/files.h"
#include "platform/speech.h"
#include "ui/message_queue.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

class sample_scripts_test : public testing::Test {
protected:
    void SetUp() override {
        pack_map().clear();
        host::clear_path_cache();
        set_data_root_only(TALVANE_BINARY_DIR "/data/");
        take_pack_roots();
        g_packs_on = 1;
        game_object = new game;
        script_log.copy = &log_;
    }
    void TearDown() override {
        g_save_requested = 0;
        script_log.copy = nullptr;
        delete game_object;
        game_object = nullptr;
        pack_map().clear();
        set_data_root_only("");
        take_pack_roots();
    }

    // The scripts loaded in order (after the terrain's, which its level
    // loads with it), then the start as the level load makes it.
    void start(std::initializer_list<const char*> files, const char* terrain = nullptr) {
        if (terrain != nullptr) game_object->load_terrain(terrain);
        for (const char* file : files) load_event_script(file);
        launch_event(intern_event_name("initialize"), nullptr);
        run_event_threads();
        launch_event(intern_event_name("startup"), nullptr);
        trace_ = "start:\n" + log_;
        log_.clear();
    }
    // One step of play (the threads, then the speech set's lines, as play
    // steps them); what it wrote is kept under its number.
    void step(int n) {
        run_event_threads();
        speech_set::update();
        if (!log_.empty()) trace_ += "step " + std::to_string(n) + ":\n" + log_ + "\n";
        log_.clear();
    }

    std::string log_;
    std::string trace_;
};

TEST_F(sample_scripts_test, the_first_quest_level_in_the_courtyard) {
    start({"scenes\\quest.evt", "scenes\\level1.evt"}, "courtyard");
    for (int n = 1; n <= 130; ++n) step(n);
    EXPECT_EQ(trace_,
              "start:\n"
              "add_to_room: adding crate.off to room arena\n"
              "add_to_room: adding pillar_a.off to room arena\n"
              "add_to_room: adding pillar_b.off to room arena\n"
              "add_to_room: adding pool.off to room arena\n"
              "add_to_room: adding door.off to room hall\n"
              "add_to_room: adding lift.off to room hall\n"
              "add_to_room: adding lever_base.off to room hall\n"
              "add_to_room: adding lever.off to room hall\n"
              "load_animation: courtyard\\lever.vue\n"
              "set_flag: 1 0\n"
              "set_flag: 2 0\n"
              "set_flag: 3 0\n"
              "reset_flags\n"
              "difficulty_multiplier: 0,0.500000\n"
              "difficulty_multiplier: 1,1.000000\n"
              "difficulty_multiplier: 2,1.500000\n"
              "difficulty_multiplier: 3,2.000000\n"
              "set_max_kills: 1\n"
              "step 1:\n"
              "camera_set_intelligence: plom\n"
              "begin_thread: torches\n"
              "begin_thread: fountain\n"
              "begin_thread: bell\n"
              "begin_thread: lift\n"
              "begin_thread: hall_door\n"
              "begin_thread: orcs\n"
              "delay: 2.500000\n"
              "begin_thread: fade_in\n"
              "begin_thread: quest_music\n"
              "delay: 1.000000\n"
              "camera_set_intelligence: zanko\n"
              "Camera Malor \n"
              "Modify camera attribute.\n"
              "Modify camera attribute.\n"
              "Modify camera attribute.\n"
              "zanko_cam_set_pos:  460.000000 200.000000 -160.000000"
              "begin_thread: narration\n"
              "delay: 3.500000\n"
              "regional_sound_event: e_water\n"
              "delay: 4.000000\n"
              "delay: 6.000000\n"
              "delay: 8.000000\n"
              "music: 8\n"
              "delay: 0.800000\n"
              "\n"
              "step 19:\n"
              "if_else: binding event_id's to event pointers.if_else: condition is true.\n"
              "set_flag: 0 1\n"
              "delay: 0.000000\n"
              "\n"
              "step 46:\n"
              "set_flag: 1 1\n"
              "if_else: binding event_id's to event pointers.\n"
              "step 64:\n"
              "zanko_cam_set_focuszanko_cam_set_pos:  0.000000 150.000000 -200.000000delay: 3.000000\n"
              "\n"
              "step 72:\n"
              "toggle_flag: 3\n"
              "instant_sound: e_bell\n"
              "begin_thread: bell\n"
              "delay: 4.000000\n"
              "\n"
              "step 109:\n"
              "play_animation: lever_pull\n"
              "\n"
              "step 118:\n"
              "Reset camera attribute.\n"
              "Reset camera attribute.\n"
              "Reset camera attribute.\n"
              "camera_set_intelligence: plom\n"
              "save_game quest.dbs:The castle courtyard\n"
              "\n");
    // Step 19: the quest's delay of 1 s was begun by chaining in step 1 and
    // 18 steps reach 1.0000002 s. Step 46: the gate's delay of 2.5 s, begun
    // by chaining in step 1, 45 steps reach 2.5000010 s. The bell's thread,
    // begun during step 1's pass, first ran with 1/18 s: 4 s in step 72.
    // The narrator waits for the first line's subtitle, which no frame shows
    // here; the courtyard's startup thread waits at the gate; the torches,
    // the fountain and the music hold theirs; the bell rings on; the lever's
    // pull holds the hall door's, and the orcs' waits out its 8 s.
    EXPECT_EQ(event_threads.count, 8);
    EXPECT_EQ(game_object->state->script_flags.bits(), (1u << 0) | (1u << 1) | (1u << 3));
    EXPECT_EQ(camera_object.intelligence_index(), camera::plom_index);
    EXPECT_EQ(g_save_requested, 1);
    const game::saved_block_type& block = game_object->saved_block;
    ASSERT_EQ(block.include_count, 4);
    EXPECT_STREQ(block.include_names[1].data(), "courtyard\\courtyard.evt");
    EXPECT_STREQ(block.include_names[2].data(), "scenes\\quest.evt");
    EXPECT_STREQ(block.include_names[3].data(), "scenes\\level1.evt");
}

// The tutorial's yard, played until its script ends play: the master's
// lines wait for their subtitles, which the message line shows as play
// goes on (a step of the clock each step).
TEST_F(sample_scripts_test, the_training_yard_s_lessons_run_to_their_end) {
    host::use_virtual_clock(10000);
    g_message_queue.records.clear();
    g_message_queue.next_show_time = host::time_ms();
    seed_runtime_rand(3);
    start({"scenes\\quest.evt", "scenes\\trainer.evt"}, "courtyard");
    int32_t n = 0;
    while (game_object->stop_requested == 0 && n < 18 * 120) {
        step(++n);
        host::advance_virtual_clock(1000 / 18);
        g_message_queue.show_next();
    }
    EXPECT_EQ(game_object->stop_requested, 1u) << "the yard leaves play at its end";
    EXPECT_EQ(game_object->stop_kind, 1);
    EXPECT_GT(n, 18 * 40) << "after two lessons of twenty seconds";
    EXPECT_EQ(game_object->state->script_flags.test_bit(5), 1);
    EXPECT_STREQ(score_table_object.entries[0].text.data(), "Lessons taken");
    EXPECT_EQ(score_table_object.entries[0].achieved, 3);
    EXPECT_STREQ(score_table_object.current_level_name().data(), "Training Yard");
    EXPECT_EQ(g_save_requested, 1);
    EXPECT_STREQ(g_save_file_name.data(), "yard.dbs");
    EXPECT_EQ(game_object->state->fade_percent, 0.0f) << "faded out";
    // What the yard set up while its script was read.
    EXPECT_EQ(control_scheme_lock, 1);
    EXPECT_EQ(g_limbs_pickable, 0);
    EXPECT_EQ(game_object->state->max_difficulty, 1);
    EXPECT_EQ(malor_destinations.count, 3);
    room* yard = game_object->environment.get_room("arena", 1);
    room* hall = game_object->environment.get_room("hall", 1);
    EXPECT_EQ(hall->light_level, 26);
    EXPECT_EQ(hall->use_transfer_points, 1);
    EXPECT_EQ(yard->current, (vec3{0.0f, 0.0f, 4.0f}));
    EXPECT_EQ(yard->camera_minimum_height, -10.0f);
    EXPECT_NE(trace_.find("OBSOLETE EVENT: scissor_separate\n"), std::string::npos);
    EXPECT_NE(trace_.find("instant_sound: e_gust\n"), std::string::npos);
    control_scheme_lock = 0;
    g_limbs_pickable = 1;
    g_message_queue.records.clear();
    host::use_real_clock();
}

TEST_F(sample_scripts_test, a_match_that_is_decided_leaves_play_five_seconds_later) {
    start({"scenes\\melee.evt"});
    for (int n = 1; n <= 120; ++n) {
        if (n == 10) launch_event(intern_event_name("delayed_quit"), nullptr);
        if (n == 12) launch_event(intern_event_name("sole_survivor"), nullptr);
        step(n);
    }
    EXPECT_EQ(trace_,
              "start:\n"
              "reset_flags\n"
              "step 1:\n"
              "camera_set_intelligence: plom\n"
              "begin_thread: fade_in\n"
              "music: 4\n"
              "\n"
              "step 10:\n"
              "delay: 5.000000\n"
              "\n"
              "step 12:\n"
              "set_flag: 31 1\n"
              "\n"
              // Ninety steps of 1/18 s come to 4.9999976 s: the delay of
              // 5 s, first run in step 10, ends in its 91st.
              "step 100:\n"
              "load_scene: terminus\n"
              "\n");
    EXPECT_EQ(game_object->stop_requested, 1u);
    EXPECT_EQ(game_object->stop_kind, 1);
    EXPECT_EQ(event_threads.count, 1) << "the battle music's, until play stops";
}

}  // namespace
