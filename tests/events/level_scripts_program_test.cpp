// The program's own shell, start-up, message loop, error box and shut-down,
// headless, with a first page that does what a level load does with its
// scripts: makes the game, loads the scripts, launches "initialize", runs
// one step, launches "startup" and then steps play. A broken script is shown
// in the "Exception" box with its file and line, and the program ends
// cleanly; the sample scripts run their steps and the script log is checked.
//
// The program is this test binary, run again as a death test's child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/registry_key.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "host/debug_output.h"
#include "shell/shell.h"
#include "tests/events/broken_scripts.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/atd_writer.h"
#include "ui/page.h"

namespace fs = std::filesystem;

namespace {

class level_scripts_page : public page {
public:
    level_scripts_page(std::string files, int32_t steps) : page(""), files_(std::move(files)), steps_(steps) {}

    void open() override {
        page::open();
        script_log.copy = &log_;
        game_object = new game;
        std::istringstream list(files_);
        // A name without ".evt" is a terrain, loaded with its own script.
        for (std::string file; std::getline(list, file, ',');) {
            if (file.find(".evt") == std::string::npos)
                game_object->load_terrain(file.c_str());
            else
                load_event_script(file.c_str());
        }
        launch_event(intern_event_name("initialize"), nullptr);
        run_event_threads();
        launch_event(intern_event_name("startup"), nullptr);
    }
    void update() override {
        run_event_threads();
        if (++done_ >= steps_) go_to(nullptr);
    }
    void close() override {
        host::debug_output(("Script log:\n" + log_ + "End of script log.\n").c_str());
        script_log.copy = nullptr;
        page::close();
    }

private:
    std::string files_;
    int32_t steps_ = 0;
    int32_t done_ = 0;
    std::string log_;
};

// The program in a process of its own (the death test's child), with the
// level page as its first page; it ends the process with WinMain's result.
[[noreturn]] void run_program(const std::string& scripts, int32_t steps) {
    static level_scripts_page first(scripts, steps);
    g_first_page = &first;
    std::string data = std::string("-o") + TALVANE_BINARY_DIR "/data";
    std::string window = "-window";
    // The script log and WinMain's lines are debugger output.
    std::string debug = "-debug";
    std::string program = "talvane";
    char* args[] = {program.data(), window.data(), debug.data(), data.data(), nullptr};
    const int result = WinMain(4, args);
    // The error box ends the program with its level still made; the process
    // takes it with it, and so does this one, before the leak check.
    delete game_object;
    game_object = nullptr;
    std::exit(result);
}

// Each run has its own lock and settings folder, and its own second data
// root, named by the machine key as the program reads it.
class level_scripts_run : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const std::string scratch = folder_.path().string();
        setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
        setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
        registry_key(1).set_string("SrcPath", scratch.c_str());
    }
    void TearDown() override {
        registry_key(1).set_string("SrcPath", "");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }
    // A file of the second data root, in its folder's pack (with packs on,
    // as the program runs, a name with a folder is read from its pack).
    void write_second(const std::string& folder, const std::string& file, const std::string& text) {
        const fs::path data = folder_.path() / "data";
        test_support::write_file(data / folder / file, text);
        ASSERT_TRUE(writers::pack_folder(data / folder).save(data / (folder + ".atd")));
    }

    test_support::temp_folder folder_;
};

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST_F(level_scripts_run, the_sample_scripts_of_a_quest_level_run_their_steps) {
    EXPECT_EXIT(run_program("courtyard,scenes\\quest.evt,scenes\\level1.evt", 100), testing::ExitedWithCode(0),
                AllOf(HasSubstr("Script log:\n"
                                "add_to_room: adding crate.off to room arena\n"
                                "add_to_room: adding pillar_a.off to room arena\n"
                                "add_to_room: adding pillar_b.off to room arena\n"
                                "add_to_room: adding pool.off to room arena\n"
                                "add_to_room: adding door.off to room hall\n"
                                "add_to_room: adding lift.off to room hall\n"
                                "add_to_room: adding lever_base.off to room hall\n"
                                "add_to_room: adding lever.off to room hall\n"
                                "load_animation: courtyard\\lever.vue\n"
                                "set_flag: 1 0\nset_flag: 2 0\nset_flag: 3 0\nreset_flags\n"
                                "difficulty_multiplier: 0,0.500000\ndifficulty_multiplier: 1,1.000000\n"
                                "difficulty_multiplier: 2,1.500000\ndifficulty_multiplier: 3,2.000000\n"
                                "set_max_kills: 1\n"
                                "camera_set_intelligence: plom\nbegin_thread: torches\nbegin_thread: fountain\n"
                                "begin_thread: bell\nbegin_thread: lift\nbegin_thread: hall_door\n"
                                "begin_thread: orcs\ndelay: 2.500000\nbegin_thread: fade_in\n"
                                "begin_thread: quest_music\ndelay: 1.000000\ncamera_set_intelligence: zanko\n"
                                "Camera Malor \nModify camera attribute.\nModify camera attribute.\n"
                                "Modify camera attribute.\nzanko_cam_set_pos:  460.000000 200.000000 -160.000000"
                                "begin_thread: narration\ndelay: 3.500000\nregional_sound_event: e_water\n"
                                "delay: 4.000000\ndelay: 6.000000\ndelay: 8.000000\nmusic: 8\ndelay: 0.800000\n"
                                "if_else: binding event_id's to event pointers.if_else: condition is true.\n"
                                "set_flag: 0 1\ndelay: 0.000000\n"
                                "set_flag: 1 1\nif_else: binding event_id's to event pointers."
                                "zanko_cam_set_focuszanko_cam_set_pos:  0.000000 150.000000 -200.000000"
                                "delay: 3.000000\n"
                                "toggle_flag: 3\ninstant_sound: e_bell\nbegin_thread: bell\ndelay: 4.000000\n"
                                "End of script log.\n"),
                      HasSubstr("WinMain exiting.\n"), Not(HasSubstr("Exception"))));
}

class broken_script_run : public level_scripts_run,
                          public testing::WithParamInterface<test_support::broken_script> {};

TEST_P(broken_script_run, is_shown_in_the_exception_box_and_the_program_ends) {
    write_second("errors", "broken.evt", GetParam().text);
    EXPECT_EXIT(run_program(test_support::broken_script_name, 1), testing::ExitedWithCode(1),
                AllOf(HasSubstr("Exception: " + GetParam().error + "\n"), HasSubstr("WinMain exiting.\n")));
}

INSTANTIATE_TEST_SUITE_P(faults, broken_script_run, testing::ValuesIn(test_support::broken_scripts()),
                         [](const testing::TestParamInfo<test_support::broken_script>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
