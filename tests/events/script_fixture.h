#pragma once
// A game to run scripts in: texts parsed as event script files, names
// launched, steps run, and the script log kept as text. Deleting the game at
// the end deletes the events and threads.
#include <gtest/gtest.h>

#include <string>

#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"

namespace test_support {

// On any fixture base (a data set, the sound system): the game is made after
// the base is set up and deleted before it is taken down.
template <typename base>
class script_test_on : public base {
protected:
    void SetUp() override {
        base::SetUp();
        game_object = new game;
        script_log.copy = &log;
    }
    void TearDown() override {
        script_log.copy = nullptr;
        delete game_object;
        game_object = nullptr;
        base::TearDown();
    }

    static void load(const std::string& text, const char* file_name = "test.evt") {
        parse_event_script(text, file_name);
    }
    static void launch(const char* name, entity* activator = nullptr) {
        launch_event(intern_event_name(name), activator);
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) run_event_threads();
    }
    // The text of the error the call throws, empty when it throws none.
    template <typename call>
    static std::string error_of(call&& c) {
        try {
            c();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return std::string();
    }
    // What loading the statement as a block of its own throws (the statement
    // stands on the file's second line), empty when it loads.
    template <typename text>
    static std::string load_error(const text& statement) {
        delete_all_events();
        return error_of([&] { load(std::string("s {\n") + statement + ";\n}"); });
    }
    static flag_set& flags() { return game_object->state->script_flags; }

    std::string log;
};

using script_test = script_test_on<testing::Test>;

// Scripts in the sample level (its courtyard and hall) loaded into the game.
class level_script_test : public script_test_on<data_set_test> {
protected:
    void SetUp() override {
        script_test_on::SetUp();
        g_packs_on = 0;
        load_sample_level(game_object->environment, data_);
        g_environment_reference = &game_object->reference;
    }
};

}  // namespace test_support
