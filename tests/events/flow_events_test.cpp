// Flow-control and condition events: their trace lines, the conditions they
// leave, waits, branches written by hand, and starting and stopping threads.
#include <gtest/gtest.h>

#include <string>

#include "tests/events/script_fixture.h"
#include "world/entity.h"

namespace {

using test_support::script_test;

// Keeps what the thread holds when the event runs.
class recording_event : public registered_event<recording_event> {
public:
    using registered_event::registered_event;
    // Takes no arguments from the script, so the parameters are ignored.
    recording_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    // Copies from the thread that is running at this moment, so what is recorded is the state left
    // by the statements before test_record().
    void run() override {
        condition = current_event_thread->condition;
        activator = current_event_thread->activator;
        finish(false);
    }
    // Static, so a test can read the values after the thread and its events are gone. -1 is
    // neither of the conditions the tests expect, 0 and 1, and so marks that the event has not
    // run.
    static inline int32_t condition = -1;
    static inline entity* activator = nullptr;
};
// This prototype makes test_record() available as a statement in the scripts below.
const recording_event recording_prototype("test_record");

// The least an entity needs to be created, used only for its address as a thread's activator.
class standing_entity : public entity {
public:
    standing_entity() : entity(-1, 0) {}
    // Written as `class room*` because inside the class the plain name `room` finds this member
    // function and not the type.
    class room* room() override { return nullptr; }
    void draw(camera&) override {}
    vec3& position(vec3& out) override { return out = vec3{}; }
    so3& orientation() override { return turn_; }

private:
    so3 turn_;
};

class flow_events_test : public script_test {
protected:
    // The recorded values are static and outlive each test, so they are put back before the next
    // one.
    void SetUp() override {
        script_test::SetUp();
        recording_event::condition = -1;
        recording_event::activator = nullptr;
    }
};

// The whole script runs in one step. Flag 3 is set to 1 (1.9 cut to a whole number) and toggled to
// 0, so not(test_flag(3, 1)) is true and the kill_thread branch is taken. The trace shows a second
// delay line after that branch although the script has one delay, and the binding message ends
// without a line break.
TEST_F(flow_events_test, each_event_writes_its_trace_line) {
    load("t {\n"
         "  reset_flags();\n"
         "  set_flag(3, 1.9);\n"
         "  toggle_flag(3);\n"
         "  delay(0);\n"
         "  if (not(test_flag(3, 1))) { kill_thread(nobody); } else { nop(); }\n"
         "  begin_thread(other);\n"
         "}\n"
         "other { set_flag(30, -0.5); }\n");
    launch("t");
    steps(1);
    EXPECT_EQ(log,
              "reset_flags\n"
              "set_flag: 3 1\n"
              "toggle_flag: 3\n"
              "delay: 0.000000\n"
              "if_else: binding event_id's to event pointers.if_else: condition is true.\n"
              "kill_thread: nobody\n"
              "delay: 0.000000\n"
              "begin_thread: other\n"
              "set_flag: 30 0\n");
    EXPECT_EQ(event_threads.count, 0) << "the thread begun in the pass ran in it";
    // Toggling cleared flag 3, and -0.5 was cut to 0 for flag 30, so no bit is left.
    EXPECT_EQ(flags().bits(), 0u);
}

// test_flag compares the bit with the given value for equality: with flag 5 set, a value of 2
// still gives 0, and -1 does not match a clear flag.
TEST_F(flow_events_test, tests_leave_their_condition_in_the_thread) {
    struct test_case {
        const char* statements;
        uint32_t flags_before;
        int32_t condition;
    };
    const test_case cases[] = {
        {"test_flag(5, 0);", 0, 1},
        {"test_flag(5, 1);", 1u << 5, 1},
        {"test_flag(5, 1);", 1u << 4, 0},
        {"test_flag(5, 2);", 1u << 5, 0},
        {"test_flag(5, -1);", 0, 0},
        {"not(test_flag(5, 0))", 0, 0},
        {"not(not(test_flag(5, 0)))", 0, 1},
        {"reset_flags(); test_flag(31, 0);", 0xFFFFFFFFu, 1},
        {"set_flag(6, 1); test_flag(6, 1);", 0, 1},
        {"toggle_flag(6); test_flag(6, 1);", 1u << 6, 0},
        {"setting_compare(\"Control\", \"Keyboard: Arcade\");", 0, 1},
        {"setting_compare(\"Control\", \"Mouse: Q E L M\");", 0, 0},
    };
    for (const test_case& c : cases) {
        delete_all_events();
        load(std::string("x { ") + c.statements + " test_record(); }");
        // Assigned after the load and just before the launch, so the thread starts from exactly
        // these bits.
        flags().assign(c.flags_before);
        launch("x");
        steps(1);
        EXPECT_EQ(recording_event::condition, c.condition) << c.statements;
    }
    // Every flag, after a reset.
    for (int32_t n = 0; n < 32; ++n) {
        // Starting from all 32 bits set, each flag must read 0 after reset_flags(), including the
        // highest, 31.
        delete_all_events();
        load("x { reset_flags(); test_flag(" + std::to_string(n) + ", 0); test_record(); }");
        flags().assign(0xFFFFFFFFu);
        launch("x");
        steps(1);
        EXPECT_EQ(recording_event::condition, 1) << n;
    }
}

TEST_F(flow_events_test, a_wait_tests_once_a_step_until_its_condition_holds) {
    load("w { wait(test_flag(8, 1)); set_flag(9, 1); }");
    launch("w");
    steps(3);
    EXPECT_EQ(flags().test_bit(9), 0);
    EXPECT_EQ(event_threads.count, 1);
    // Set from outside the script. The next step passes the wait, sets flag 9 and ends the thread,
    // all in the same pass.
    flags().set_bit(8, 1);
    steps(1);
    EXPECT_EQ(flags().test_bit(9), 1);
    EXPECT_EQ(event_threads.count, 0);
}

// Unlike delay(0) in the trace test, which lets its thread go on in the same pass, nop() gives up
// the rest of the step.
TEST_F(flow_events_test, a_nop_keeps_its_thread_for_one_step) {
    load("n { nop(); set_flag(1, 1); }");
    launch("n");
    steps(1);
    EXPECT_EQ(flags().test_bit(1), 0);
    steps(1);
    EXPECT_EQ(flags().test_bit(1), 1);
}

TEST_F(flow_events_test, a_begun_thread_runs_for_the_same_activator) {
    // Beginning or killing a thread whose name is not in the script does nothing and raises no
    // fault.
    load("parent { begin_thread(child); begin_thread(none); kill_thread(ghost); }\n"
         "child { test_record(); }\n");
    standing_entity hero;
    launch("parent", &hero);
    steps(1);
    EXPECT_EQ(recording_event::activator, &hero);
    EXPECT_EQ(event_threads.count, 0);
}

// An if_else written in a script binds its targets when it first runs.
TEST_F(flow_events_test, a_hand_written_if_else_needs_one_event_per_target) {
    load("a { nop(); }\n"
         "a { nop(); }\n"
         "c { test_record(); }\n"
         "twice { if_else(a, c); }\n"
         "missing { if_else(c, zz); }\n"
         "good { test_flag(1, 0); if_else(c, c); }\n");
    launch("good");
    steps(1);
    EXPECT_EQ(recording_event::condition, 1) << "true goes on to c";
    launch("twice");
    EXPECT_EQ(error_of([] { steps(1); }), "test.evt (line 4):  Event parsing error: Too many instances of if event a");
    // Clears the thread that faulted, so the next step runs `missing` alone.
    kill_all_event_threads();
    launch("missing");
    EXPECT_EQ(error_of([] { steps(1); }), "test.evt (line 5):  Event parsing error: No instances of if event zz");
}

}  // namespace
