// The sample data set's scripts, read from the built data set (packs and
// all) as a level load and a match start read them: "initialize", one step,
// "startup", then the steps of play, with the script log's trace compared
// step by step with one checked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/data_file.h"
#include "base/config/game_mode.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "host/files.h"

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
        script_log.copy = nullptr;
        delete game_object;
        game_object = nullptr;
        pack_map().clear();
        set_data_root_only("");
        take_pack_roots();
    }

    // The scripts loaded in order, then the start as the level load makes it.
    void start(std::initializer_list<const char*> files) {
        for (const char* file : files) load_event_script(file);
        launch_event(intern_event_name("initialize"), nullptr);
        run_event_threads();
        launch_event(intern_event_name("startup"), nullptr);
        trace_ = "start:\n" + log_;
        log_.clear();
    }
    // One step of play; what it wrote is kept under its number.
    void step(int n) {
        run_event_threads();
        if (!log_.empty()) trace_ += "step " + std::to_string(n) + ":\n" + log_ + "\n";
        log_.clear();
    }

    std::string log_;
    std::string trace_;
};

TEST_F(sample_scripts_test, a_quest_level_in_the_courtyard) {
    start({"courtyard\\courtyard.evt", "scenes\\quest.evt"});
    for (int n = 1; n <= 100; ++n) step(n);
    EXPECT_EQ(trace_,
              "start:\n"
              "set_flag: 1 0\n"
              "set_flag: 2 0\n"
              "set_flag: 3 0\n"
              "reset_flags\n"
              "step 1:\n"
              "camera_set_intelligence: plom\n"
              "begin_thread: bell\n"
              "delay: 2.500000\n"
              "delay: 1.000000\n"
              "delay: 4.000000\n"
              "\n"
              "step 18:\n"
              "if_else: binding event_id's to event pointers.if_else: condition is true.\n"
              "set_flag: 0 1\n"
              "delay: 0.000000\n"
              "\n"
              "step 46:\n"
              "set_flag: 1 1\n"
              "if_else: binding event_id's to event pointers.\n"
              "step 72:\n"
              "toggle_flag: 3\n"
              "begin_thread: bell\n"
              "delay: 4.000000\n"
              "\n");
    // Step 18: the delay's 18 steps reach 1.0000002 s. Step 46: the gate's
    // delay was begun by chaining in step 1 and 45 steps reach 2.5000010 s.
    // The courtyard's startup thread waits at the gate, the bell rings on.
    EXPECT_EQ(event_threads.count, 2);
    EXPECT_EQ(game_object->state->script_flags.bits(), (1u << 0) | (1u << 1) | (1u << 3));
    const game::saved_block_type& block = game_object->saved_block;
    ASSERT_EQ(block.include_count, 3);
    EXPECT_STREQ(block.include_names[1].data(), "courtyard\\courtyard.evt");
    EXPECT_STREQ(block.include_names[2].data(), "scenes\\quest.evt");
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
    EXPECT_EQ(event_threads.count, 0);
}

}  // namespace
