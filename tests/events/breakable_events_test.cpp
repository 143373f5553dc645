// Breakable and crusher events on the sample courtyard's crate: the records
// they add while the script is read, breaking on command, the condition a
// script waits on, and the limits of the crusher list.
#include <gtest/gtest.h>

#include <string>

#include "tests/events/script_fixture.h"
#include "world/breakable.h"
#include "world/crusher.h"
#include "world/fixture.h"
#include "world/level_env.h"

namespace {

class breakable_events_test : public test_support::level_script_test {
public:
    envir& world() { return game_object->environment; }
    // The result is dereferenced at once, so use it for names the sample level has.
    fixture& named(const char* name) { return *world().get_fixture(name, 1); }
    // Finds the record by the fixture it belongs to. A record not yet made has a null body and
    // simply does not match. The environment keeps ownership of the result, which is null when no
    // record fits.
    breakable* crate() {
        for (auto& b : world().breakables)
            if (b->body == &named("crate.off")) return b.get();
        return nullptr;
    }
};

TEST_F(breakable_events_test, box_broken_is_0_before_the_break_and_1_after_even_when_first_reached_late) {
    ASSERT_NE(crate(), nullptr);
    ASSERT_EQ(crate()->intact, 1);
    // The crate is whole at first, so the else branch sets flag 6. After destroy_breakable the
    // same condition is true, and the wait lets the thread reach flag 7.
    load("w { if (box_broken($crate.off)) { set_flag(5, 1); } else { set_flag(6, 1); }\n"
         "    destroy_breakable($crate.off);\n"
         "    wait(box_broken($crate.off)); set_flag(7, 1); }\n"
         "late { wait(box_broken($crate.off)); set_flag(8, 1); }");
    launch("w");
    steps(2);
    EXPECT_EQ(flags().test_bit(5), 0);
    EXPECT_EQ(flags().test_bit(6), 1) << "whole before the break";
    EXPECT_EQ(crate()->intact, 0);
    EXPECT_EQ(flags().test_bit(7), 1) << "broken after";
    // A wait reached only after the crate went goes on at once.
    launch("late");
    // One step is enough, because a condition that already holds does not keep the thread waiting.
    steps(1);
    EXPECT_EQ(flags().test_bit(8), 1);
}

TEST_F(breakable_events_test, statements_on_load_and_on_entry_set_up_the_crate_and_its_neighbours) {
    // New records are appended in reading order, so "never" owns index before and "s" owns before
    // + 1.
    const std::size_t before = world().breakables.size();
    load("never { make_breakable($pillar_a.off, \"crate\"); }\n"
         "s { make_breakable($pillar_b.off, \"crate\"); make_obstacle($pool.off); set_who_can_break($crate.off, 3.7);"
         " make_unbreakable($door.off); }");
    ASSERT_EQ(world().breakables.size(), before + 2) << "both records are there once the script is read";
    // Reading the script reserves the record, but the fixture is tied to it only when the
    // statement runs. "never" is not launched, so its body stays null.
    EXPECT_EQ(world().breakables[before]->body, nullptr) << "not made until a thread enters it";
    // Checked before a thread runs, unlike the breakables, which need the launch below.
    EXPECT_EQ(named("pool.off").obstacle, 1);
    launch("s");
    steps(1);
    EXPECT_EQ(world().breakables[before + 1]->body, &named("pillar_b.off"));
    EXPECT_EQ(world().breakables[before + 1]->intact, 1);
    // The script gives 3.7, not a whole number, and the crate must still end up as nobody's to
    // break.
    EXPECT_EQ(crate()->kind, breakable::nobody);
    // Nobody may break it, yet the script still can.
    delete_all_events();
    // The door was made unbreakable above; naming it here has to pass without an error.
    load("d { destroy_breakable($crate.off); destroy_breakable($door.off); }");
    launch("d");
    steps(1);
    EXPECT_EQ(crate()->intact, 0);
}

TEST_F(breakable_events_test, the_63rd_crusher_is_taken_and_the_64th_refused) {
    // The level may bring crushers of its own, so only the remaining places are filled: with 3
    // present, capacity - 3 statements are written.
    const int32_t have = world().crushers.count();
    std::string text = "s {\n";
    for (int32_t i = have; i < crusher_list::capacity; ++i) text += "add_crushing_sphere(<0,0,0>, \"arena\", 20, 5);\n";
    text += "}";
    load(text);
    // The spheres are added while the script is read, so the list is full without a launch.
    EXPECT_EQ(world().crushers.count(), crusher_list::capacity);
    // The extra sphere comes from a second file, which shows that the limit spans files and that
    // the error names the file being read.
    EXPECT_EQ(error_of([] { load("t {\nadd_crushing_sphere(<0,0,0>, \"arena\", 20, 5);\n}", "more.evt"); }),
              "more.evt (line 2):  Event parsing error: Too many crushing spheres.");
}

TEST_F(breakable_events_test, a_missing_fixture_or_room_stops_the_load_where_it_stands) {
    // Fixture and room names are looked up at load, so no case is launched. The pair fails on its
    // second fixture although the first exists.
    const std::pair<const char*, const char*> load_cases[] = {
        {"make_breakable($nothing, \"crate\")", "fixture_event:  invalid fixture name"},
        {"make_breakable_pair($crate.off, $nothing, \"crate\")", "make_breakable_pair:  invalid fixture name"},
        {"add_crushing_sphere(<0,0,0>, \"crypt\", 20, 5)", "Bad room name passed to envir::get_room(): crypt"},
    };
    for (const auto& [statement, error] : load_cases)
        EXPECT_EQ(load_error(statement), std::string("test.evt (line 2):  Event parsing error: ") + error) << statement;
}

}  // namespace
