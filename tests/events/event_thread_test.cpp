// Script threads: launching by name, chaining within a step, waiting, killing
// and aborting, the guards against scripts that never wait, and the thread
// table of a saved game.
#include "events/event_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/files.h"
#include "tests/events/script_fixture.h"
#include "tests/support/data_fixture.h"
#include "world/entity.h"

namespace {

using test_support::script_test;

// Keeps its thread until the thread is stopped, and counts what it is told.
class holding_event : public registered_event<holding_event> {
public:
    using registered_event::registered_event;
    holding_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    void enter() override { ++entered; }
    // It does not finish the event, so a thread that arrives here stays until it is killed.
    void run() override {}
    void abort() override { ++aborted; }
    // Shared by all events of this class, as a test counts over several blocks. The values survive
    // from test to test, so SetUp puts them back to zero.
    static inline int entered = 0;
    static inline int aborted = 0;
};
// Constructing the prototype registers the keyword for the scripts below. It stands at namespace
// scope because the registry keeps pointing at it.
const holding_event holding_prototype("test_hold");

// An event whose actor has gone.
class vanished_event : public registered_event<vanished_event> {
public:
    using registered_event::registered_event;
    vanished_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    // The runner takes this exception as a request to end the thread, not as a script error, so it
    // does not come out of steps().
    void run() override { throw irregular_termination_required("Irregular event thread termination."); }
};
const vanished_event vanished_prototype("test_vanish");

class event_thread_test : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        holding_event::entered = 0;
        holding_event::aborted = 0;
    }
    // An unknown name is added rather than refused, so a misspelt name gives a new id that matches
    // no thread.
    static int32_t id_of(const char* name) { return intern_event_name(name); }
    static std::vector<int32_t> running_ids() {
        std::vector<int32_t> ids;
        // Only the first count records are in use, and their order is the order in which threads
        // get their turn.
        for (int32_t i = 0; i < event_threads.count; ++i) ids.push_back(event_threads.records[static_cast<size_t>(i)].thread_id);
        return ids;
    }
};

TEST_F(event_thread_test, a_one_second_delay_begun_by_chaining_ends_in_the_eighteenth_step_after) {
    load("a { set_flag(0, 1); delay(1.0); set_flag(1, 1); }");
    launch("a");
    steps(1);  // the delay is begun here, by chaining, at time 0
    ASSERT_EQ(flags().test_bit(0), 1);
    steps(17);
    EXPECT_EQ(flags().test_bit(1), 0) << "17 steps of 1/18 s fall short of 1 s";
    // The delay began at time 0 in the first step, so it now stands at 17/18, about 0.944.
    EXPECT_LT(event_threads.records[0].time_in_event, 1.0f);
    steps(1);
    EXPECT_EQ(flags().test_bit(1), 1) << "18 steps reach 1.0000002";
    EXPECT_EQ(event_threads.count, 0);
}

// Each of these finishes within the step in which it is reached.
struct no_step_case {
    const char* what;
    const char* script;
};

class costs_no_step : public event_thread_test, public testing::WithParamInterface<no_step_case> {};

TEST_P(costs_no_step, the_block_runs_to_its_end_in_the_step_it_is_launched) {
    load(GetParam().script);
    // With bit 2 set, test_flag(2, 1) holds and test_flag(2, 0) does not. Bit 1 is the mark that
    // the block reached its end.
    flags().set_bit(2, 1);
    launch("a");
    steps(1);
    EXPECT_EQ(flags().test_bit(1), 1) << GetParam().what;
    EXPECT_EQ(event_threads.count, 0) << GetParam().what;
}

// The delay(9) statements stand in branches that must not be taken; entering one would keep the
// thread and leave bit 1 clear.
INSTANTIATE_TEST_SUITE_P(
    cases, costs_no_step,
    testing::Values(no_step_case{"a delay of 0 s", "a { delay(0.0); set_flag(1, 1); }"},
                    no_step_case{"a negative delay", "a { delay(-2); set_flag(1, 1); }"},
                    no_step_case{"a wait that holds", "a { wait(test_flag(2, 1)); set_flag(1, 1); }"},
                    no_step_case{"an if without else, false", "a { if (test_flag(2, 0)) { delay(9); } set_flag(1, 1); }"},
                    no_step_case{"an if with else, true", "a { if (test_flag(2, 1)) { delay(0); } else { delay(9); } set_flag(1, 1); }"}));

TEST_F(event_thread_test, a_name_shared_by_two_blocks_starts_two_threads_that_kill_thread_stops) {
    // The second load adds to the first. The table then holds the twin and other of the first file
    // at 0 and 1, and the twin and stop of the second at 2 and 3.
    load("twin { test_hold(); }\n"
         "other { test_hold(); }\n");
    load("twin { delay(60); }\n"
         "stop { kill_thread(twin); }\n", "second.evt");
    launch("other");
    launch("twin");
    // other was launched first and stays first, and one launch of twin adds two records behind it.
    ASSERT_EQ(running_ids(), (std::vector<int32_t>{id_of("other"), id_of("twin"), id_of("twin")}));
    // In event table order: the first file's block first.
    EXPECT_EQ(event_threads.records[1].current, event_table[0]);
    EXPECT_EQ(event_threads.records[2].current, event_table[2]);
    // Lets the events begin before the kill, so that there is something to abort.
    steps(1);
    launch("stop");
    steps(1);
    EXPECT_EQ(running_ids(), std::vector<int32_t>{id_of("other")});
    // The second twin is stopped too, but it stands in a delay, which does not add to this
    // counter.
    EXPECT_EQ(holding_event::aborted, 1) << "only the twin in test_hold is aborted";
    EXPECT_NE(log.find("kill_thread: twin\n"), std::string::npos) << log;
}

TEST_F(event_thread_test, a_killed_waiting_thread_is_aborted_once_and_removed_in_the_same_step) {
    load("a { test_hold(); }\nb { test_hold(); }\nc { test_hold(); }\n");
    launch("a");
    launch("b");
    launch("c");
    steps(2);
    // Two steps have passed, yet there is one entry for each of the three threads: an event is
    // entered when it begins, not at each run.
    EXPECT_EQ(holding_event::entered, 3);
    kill_event_thread(id_of("a"));
    // The kill is carried through by the end of this step. The further steps below show that the
    // abort is not repeated.
    steps(1);
    EXPECT_EQ(holding_event::aborted, 1);
    // The two after it keep their order.
    EXPECT_EQ(running_ids(), (std::vector<int32_t>{id_of("b"), id_of("c")}));
    steps(3);
    EXPECT_EQ(holding_event::aborted, 1);
    // The count belongs to the event and follows its threads: b's event still has one, and a's has
    // dropped to none.
    EXPECT_EQ(event_table[1]->running_count, 1);
    EXPECT_EQ(event_table[0]->running_count, 0);
}

TEST_F(event_thread_test, a_thread_that_kills_itself_goes_on_until_it_waits) {
    // The kill only marks the running thread. set_flag(4, 1) still runs by chaining, and the
    // thread is removed when it comes to the delay, so flag 5 is not reached.
    load("self { kill_thread(self); set_flag(4, 1); delay(5); set_flag(5, 1); }");
    launch("self");
    steps(1);
    EXPECT_EQ(flags().test_bit(4), 1);
    EXPECT_EQ(flags().test_bit(5), 0);
    EXPECT_EQ(event_threads.count, 0);
}

TEST_F(event_thread_test, a_thread_killed_earlier_in_the_pass_does_not_run) {
    load("killer { kill_thread(victim); }\nvictim { set_flag(6, 1); }\n");
    // The order of the launches matters: threads run in table order, so the killer has its turn
    // before the victim has run at all.
    launch("killer");
    launch("victim");
    steps(1);
    EXPECT_EQ(flags().test_bit(6), 0);
    EXPECT_EQ(event_threads.count, 0);
}

TEST_F(event_thread_test, an_event_whose_actor_has_gone_ends_only_its_own_threads) {
    // The exception marks the thread as finished but still lets it chain on. Flag 6 is therefore
    // set, and the delay behind it is where the thread ends.
    load("gone { test_vanish(); set_flag(6, 1); delay(1); set_flag(7, 1); }\n"
         "stays { delay(1); set_flag(8, 1); }\n");
    launch("gone");
    launch("stays");
    steps(1);
    EXPECT_EQ(flags().test_bit(6), 1) << "the thread goes on until it waits";
    EXPECT_EQ(running_ids(), std::vector<int32_t>{id_of("stays")});
    // With the step above this makes 19, enough for the one-second delay in stays. Flag 7 would
    // have been due by about the same time if gone had lived on.
    steps(18);
    EXPECT_EQ(flags().test_bit(7), 0);
    EXPECT_EQ(flags().test_bit(8), 1);
}

TEST_F(event_thread_test, stopping_every_thread_aborts_the_busy_ones) {
    // With no threads running, this must do nothing.
    kill_all_event_threads();
    EXPECT_EQ(event_threads.count, 0);
    EXPECT_EQ(holding_event::aborted, 0);
    load("a { test_hold(); }\nb { delay(3); }\n");
    launch("a");
    launch("b");
    // After this step both events have begun, so the stop has an event to abort and running counts
    // to bring back to zero.
    steps(1);
    kill_all_event_threads();
    EXPECT_EQ(event_threads.count, 0);
    EXPECT_EQ(holding_event::aborted, 1);
    EXPECT_EQ(event_table[0]->running_count, 0);
    EXPECT_EQ(event_table[1]->running_count, 0);
}

TEST_F(event_thread_test, launching_a_name_without_events_or_beyond_the_table_is_an_error) {
    load("a { delay(10); }\nghost_caller { begin_thread(ghost); }\n");
    // An id of -1 is what the name none gives.
    launch_event(-1, nullptr);
    EXPECT_EQ(event_threads.count, 0) << "none starts nothing";
    // Called from outside a step, the launch has no statement to blame, so the message carries no
    // file and line.
    EXPECT_EQ(error_of([] { launch("nothing"); }), "Event error:  Couldn't find any instances of nothing");
    // Raised inside the runner, the text names the statement's place.
    launch("ghost_caller");
    EXPECT_EQ(error_of([] { steps(1); }), "test.evt (line 2):  Event error:  Couldn't find any instances of ghost");
    // The failed step left ghost_caller in the table. It has to go, or the launches below would
    // reach the limit one too early.
    kill_all_event_threads();
    // No step is run, so the threads stay where they were launched and fill the 128 places
    // exactly. The refused launch after them leaves the count unchanged.
    for (int i = 0; i < event_thread_capacity; ++i) launch("a");
    EXPECT_EQ(error_of([] { launch("a"); }), "Event error:  Too many threads to start a: at most 128 run at once.");
    EXPECT_EQ(event_threads.count, event_thread_capacity);
}

// Scripts whose chains never wait would hold the step for ever.
TEST_F(event_thread_test, a_step_that_never_ends_is_an_error_naming_the_statement) {
    load("\nloop { if_else(loop, loop); }\n"
         "again { set_flag(1, 1); begin_thread(again); }\n");
    launch("loop");
    EXPECT_EQ(error_of([] { steps(1); }),
              "test.evt (line 2):  Event thread loop passes more than 65536 events in one step: its script loops "
              "without waiting.");
    kill_all_event_threads();
    launch("again");
    // Each thread ends after starting the next, so the table of 128 does not fill up and cannot
    // stop this script. The number of starts within the step is limited instead.
    EXPECT_EQ(error_of([] { steps(1); }),
              "test.evt (line 3):  Event error:  More than 4096 threads started in one step, the last again: a "
              "script starts itself without waiting.");
    kill_all_event_threads();
    // The same loop with a wait in it is a thread like any other.
    load("waits { wait(test_flag(3, 1)); begin_thread(waits); }\n", "waits.evt");
    launch("waits");
    steps(5);
    EXPECT_EQ(event_threads.count, 1);
}

class saved_threads_test : public event_thread_test {
protected:
    void SetUp() override {
        event_thread_test::SetUp();
        path_ = (folder_.path() / "threads.sav").string();
    }
    void save() {
        host::file_stream out;
        // A failed assertion leaves only this function, and googletest allows it here because the
        // function returns nothing. The test itself would go on.
        ASSERT_TRUE(out.open(path_, "wb"));
        save_event_threads(out);
    }
    void write_bytes(const std::vector<int32_t>& words) {
        std::string bytes;
        // Puts each word down with its lowest byte first, whatever the host's byte order: 129
        // becomes 81 00 00 00 in hexadecimal. The cast to unsigned makes the shift well defined
        // for negative words, so -1 gives four bytes of FF.
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(static_cast<uint32_t>(w) >> (8 * i)));
        test_support::write_file(path_, bytes);
    }
    std::string restore_error() {
        host::file_stream in;
        // This word equals none of the expected results, so a file that cannot be opened is not
        // mistaken for a good restore or for a refusal.
        if (!in.open(path_, "rb")) return "unopened";
        return error_of([&] { restore_event_threads(in); });
    }
    test_support::temp_folder folder_;
    std::string path_;
};

TEST_F(saved_threads_test, a_restore_puts_back_each_thread_at_its_event_with_its_state) {
    load("a { delay(1); test_hold(); }\nb { set_flag(1, 1); delay(2); set_flag(2, 1); }\n");
    event_table[1]->flags |= event::restore_quiet;  // test_hold: not entered again
    launch("a");
    launch("b");
    // By now a has passed its one-second delay and stands in test_hold. The delay in b began by
    // chaining in the first step, so its time is 19/18, about 1.06 of 2 seconds.
    steps(20);
    // Values that the script would not produce by itself, so finding them again shows that they
    // went through the file.
    event_threads.records[1].condition = 7;
    event_threads.records[1].reserved = 99;
    // Copied by value, because the kill and the restore reuse the records.
    const event_thread first = event_threads.records[0];
    const event_thread second = event_threads.records[1];
    save();
    kill_all_event_threads();
    // Cleared after the save, so a new entry into test_hold during or after the restore would be
    // counted.
    holding_event::entered = 0;
    ASSERT_EQ(restore_error(), "");
    ASSERT_EQ(event_threads.count, 2);
    for (int i = 0; i < 2; ++i) {
        const event_thread& was = i == 0 ? first : second;
        const event_thread& now = event_threads.records[static_cast<size_t>(i)];
        // The pointers can be compared because the event table was not reloaded; only the threads
        // were stopped and restored.
        EXPECT_EQ(now.current, was.current);
        EXPECT_EQ(now.thread_id, was.thread_id);
        EXPECT_EQ(now.condition, was.condition);
        EXPECT_EQ(now.reserved, was.reserved);
        EXPECT_EQ(now.time_in_event, was.time_in_event);
        EXPECT_EQ(now.busy, 1);
    }
    // restore_quiet on test_hold keeps its enter flag clear, while the delay lacks it and is
    // marked to be entered once more. That entry must not put its time back to zero, which the
    // next step checks.
    EXPECT_EQ(event_threads.records[0].enter_flag, 0);
    EXPECT_EQ(event_threads.records[1].enter_flag, 1);
    steps(1);
    // The sum is formed in double and then narrowed to float, so it can be compared for equality
    // without a tolerance.
    EXPECT_EQ(event_threads.records[1].time_in_event,
              static_cast<float>(static_cast<double>(second.time_in_event) + 1.0 / 18))
        << "the delay goes on from its saved time";
    // These make 18 steps since the restore, so the delay comes to 37/18 and passes 2 seconds. If
    // it had started again from zero, it would have reached only 1 second and flag 2 would be
    // clear.
    steps(17);
    EXPECT_EQ(flags().test_bit(2), 1);
    EXPECT_EQ(holding_event::entered, 0);
}

TEST_F(saved_threads_test, a_damaged_thread_table_is_refused_before_anything_is_started) {
    load("a { delay(1); }\n");
    const int32_t a = id_of("a");
    struct damaged {
        std::vector<int32_t> words;
        const char* error;
    };
    // A table is a count followed by six words for each thread. A count of 129 exceeds the 128
    // places, and a negative one is refused as well. The longer rows spoil the good row below in
    // one way each: the third word is 1 or -3 instead of 0, or the last word is absent.
    const damaged cases[] = {
        {{}, "Restore file corrupt."},
        {{129}, "Restore file corrupt."},
        {{-1}, "Restore file corrupt."},
        {{1}, "Restore file corrupt."},
        {{1, -1}, "Save file corrupt."},
        {{1, -1, 1, a, 0, 0, 0}, "Save file corrupt."},
        {{1, -1, -3, a, 0, 0, 0}, "Save file corrupt."},
        {{1, -1, 0, a, 0, 0}, "Save file corrupt."},
    };
    for (const damaged& c : cases) {
        kill_all_event_threads();
        write_bytes(c.words);
        EXPECT_EQ(restore_error(), c.error) << c.words.size();
        // A refusal must not leave a half-restored thread behind.
        EXPECT_EQ(event_threads.count, 0) << c.words.size();
    }
    // The undamaged row shows that the refusals above came from the damage and not from the layout
    // the test writes.
    write_bytes({1, -1, 0, a, 0, 0, 0});
    EXPECT_EQ(restore_error(), "");
    EXPECT_EQ(event_threads.count, 1);
}

}  // namespace
