// Triggers: the five edge modes, who may trip them, the use request they
// can wait for, firing once, the launch lines of the script log, and trigger
// sets read from a file and placed away from the origin.
#include "world/trigger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/data_file.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/off_writer.h"
#include "world/floor.h"
#include "world/level_env.h"

namespace {

// A square plate 100 across at height 1 around (x, z), as a trigger set file
// of one face of the type.
std::string plate_file(const std::string& type, float x, float z, const std::string& name = "plate") {
    writers::typed_off f;
    f.surfaces.emplace_back();
    f.surfaces.back().name = "s";
    f.types.push_back(type);
    const int32_t a = f.add_world_vertex({x - 50, 1, z - 50}), b = f.add_world_vertex({x - 50, 1, z + 50}),
                  c = f.add_world_vertex({x + 50, 1, z + 50}), d = f.add_world_vertex({x + 50, 1, z - 50});
    // The face refers to its trigger type by name, so the name given here has to match the one
    // written inside the type text. Both helpers default to "plate" for that reason.
    f.add_world_face(name, "s", {a, b, c, d});
    return f.text();
}

std::string type_of(const char* who, const char* edge, bool once = false, bool needs_action = false,
                    const std::string& name = "plate") {
    // The arc from 0 to 360 degrees is the full circle, so the way an actor faces plays no part in
    // tests that use this helper.
    return writers::off_trigger_type(name, once, who, edge, needs_action, 0.0f, 360.0f);
}

// Two fighters form the cast, the hero in slot 0 and an NPC in slot 1, both parked far from any
// trigger. A test moves them with stand() and away(), then calls update(), which reports how many
// event threads that one step started. The cast, the log and the events are reached through
// globals, which TearDown clears or restores.
class trigger_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reference_.cast = &cast_;
        saved_ = g_environment_reference;
        // A trigger set's update takes no actors as arguments; it finds the cast through this
        // global reference.
        g_environment_reference = &reference_;
        script_log.copy = &log_;
        // Launches start threads at this event.
        parse_event_script("plate { nop(); }", "plate.evt");
        plate_event_ = intern_event_name("plate");
        for (int32_t i = 0; i < 2; ++i) {
            cast_.actors[static_cast<size_t>(i)] = std::make_unique<fighter>();
            fighter& f = *cast_.actors[static_cast<size_t>(i)];
            // With the position 100 up and a body height of 100 the feet are at 0, so a plate at
            // height 1 lies between feet and hip.
            f.body_height = 100.0f;
            f.leg_stance = 1;
            away(f);
        }
        cast_.count_actors();
    }
    void TearDown() override {
        // Threads go before the events they run. The log's copy pointer is cleared as well,
        // because it points at a member of this fixture.
        kill_all_event_threads();
        delete_all_events();
        script_log.copy = nullptr;
        g_environment_reference = saved_;
        cast_.clear();
        data_set_test::TearDown();
    }
    fighter& hero() { return *cast_.actors[0]; }
    fighter& npc() { return *cast_.actors[1]; }
    // Standing on the floor at (x, z): the position is the hip, 100 up.
    static void stand(fighter& f, float x, float z) {
        // The old position is kept as the start of the step, because a pass-through trigger needs
        // to know where the actor came from. Each call therefore counts as one step of movement.
        f.previous_position = f.position_;
        f.position_ = {x, 100.0f, z};
    }
    static void away(fighter& f) { stand(f, 5000.0f, 5000.0f); }
    std::unique_ptr<trigger_set> set_of(const std::string& type, float at_x = 0.0f, const char* file = "t.off") {
        write_data(file, plate_file(type, 0.0f, 0.0f));
        return std::make_unique<trigger_set>(file, at_x, 0.0f, 0.0f);
    }
    // Threads started by one update, with the activator of the last one.
    int32_t update(trigger_set& set, entity** activator = nullptr) {
        // The threads are counted by the difference, and the activator is read from the newest
        // record. Both must happen before the threads are killed, which in turn keeps them from
        // piling up over the steps of a test.
        const int32_t before = event_threads.count;
        set.update();
        const int32_t started = event_threads.count - before;
        if (activator != nullptr)
            *activator = started > 0 ? event_threads.records[static_cast<size_t>(event_threads.count - 1)].activator
                                     : nullptr;
        kill_all_event_threads();
        return started;
    }

    environment_reference reference_{0, nullptr};
    environment_reference* saved_ = nullptr;
    cast cast_;
    std::string log_;
    int32_t plate_event_ = -1;
};

TEST_F(trigger_test, each_mode_fires_on_its_own_steps) {
    struct row {
        const char* edge;
        // Per step: whether the hero stands on the plate, and whether it fires.
        std::vector<int> on, fires;
    };
    // The last value of a row can leave the hero on the plate. In the falling-edge row he steps on
    // at step 1 and off at step 3, which is the only step that fires; stepping on again at step 5
    // does not.
    const row rows[] = {
        {"rising_edge", {0, 1, 1, 1, 0, 1}, {0, 1, 0, 0, 0, 1}},
        {"falling_edge", {0, 1, 1, 0, 0, 1}, {0, 0, 0, 1, 0, 0}},
        {"low", {0, 1, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 0}},
        {"high", {0, 1, 1, 0, 1, 0}, {0, 1, 1, 0, 1, 0}},
        // None of the five words: every step, whoever stands there.
        {"sideways", {0, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.edge);
        auto set = set_of(type_of("anyone", r.edge));
        set->triggers[0].set_event(plate_event_);
        // The row before may have ended on the plate, so the hero is moved off before the new set
        // sees him.
        away(hero());
        for (size_t step = 0; step < r.on.size(); ++step) {
            if (r.on[step] != 0)
                stand(hero(), 10.0f, -20.0f);
            else
                away(hero());
            entity* by = nullptr;
            EXPECT_EQ(update(*set, &by), r.fires[step]) << "step " << step;
            // Whoever stood there set it off; nobody when nobody did.
            if (r.fires[step] != 0) {
                // The NPC stays away throughout, so the activator is the hero or nobody. The low
                // mode and the falling edge fire after he has left, and so pass on a null
                // activator.
                const entity* expected = r.on[step] != 0 ? &hero() : nullptr;
                EXPECT_EQ(by, expected) << "step " << step;
            }
        }
    }
}

TEST_F(trigger_test, who_may_trip_it) {
    struct row {
        const char* who;
        bool hero_trips, npc_trips;
    };
    // "nobody" is not a word that shuts everyone out: it lets both fighters trip the trigger, just
    // as "anyone" does.
    const row rows[] = {{"anyone", true, true}, {"hero", true, false}, {"NPC", false, true}, {"nobody", true, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.who);
        // The high mode fires on every step with a permitted actor on the plate, so the second
        // check does not depend on the state the first one left.
        auto set = set_of(type_of(r.who, "high"));
        set->triggers[0].set_event(plate_event_);
        stand(hero(), 0.0f, 0.0f);
        away(npc());
        EXPECT_EQ(update(*set), r.hero_trips ? 1 : 0);
        away(hero());
        stand(npc(), 0.0f, 0.0f);
        EXPECT_EQ(update(*set), r.npc_trips ? 1 : 0);
    }
    // Actors that are not active trip nothing.
    auto set = set_of(type_of("anyone", "high"));
    npc().active = 0;
    EXPECT_EQ(update(*set), 0);
}

TEST_F(trigger_test, a_trigger_that_needs_action_waits_for_the_use_request_and_takes_it) {
    auto set = set_of(type_of("anyone", "rising_edge", false, true));
    trigger& t = set->triggers[0];
    EXPECT_EQ(t.needs_action, 1);
    t.set_event(plate_event_);
    stand(hero(), 0.0f, 0.0f);
    EXPECT_EQ(update(*set), 0) << "standing on it is not enough";
    // The state must stay 0 while the request is missing. Were it to become 1 here, the rising
    // edge would be gone by the time the request came.
    EXPECT_EQ(t.current_state, 0);
    hero().request_action();
    EXPECT_EQ(update(*set), 1);
    EXPECT_EQ(hero().action_request, 0) << "the request is used up";
    // With no event bound the request is left for something else to use.
    t.set_event(-1);
    // The state is put back so that the next update meets a rising edge again; otherwise the
    // request might be left alone merely because there was no edge.
    t.current_state = 0;
    hero().request_action();
    update(*set);
    // A request that had been taken would read 0, as in the check above.
    EXPECT_EQ(hero().action_request, 2);
}

TEST_F(trigger_test, a_pass_through_trigger_fires_only_on_the_step_that_crosses_it) {
    // A wall across x = 0, from the floor to 200 high.
    writers::typed_off f;
    f.surfaces.emplace_back();
    f.surfaces.back().name = "s";
    f.types.push_back(type_of("anyone", "pass_through"));
    const int32_t a = f.add_world_vertex({0, 0, -50}), b = f.add_world_vertex({0, 200, -50}),
                  c = f.add_world_vertex({0, 200, 50}), d = f.add_world_vertex({0, 0, 50});
    f.add_world_face("plate", "s", {a, b, c, d});
    write_data("wall.off", f.text());
    trigger_set set("wall.off", 0.0f, 0.0f, 0.0f);
    set.triggers[0].set_event(plate_event_);
    // Only step 2, from -10 to 10, and step 6, from 10 to -10, cross x = 0, so both directions
    // count. Standing still at 10 in step 3 does not fire, nor does coming back from 30 to 10 in
    // step 5.
    const float path[] = {-30.0f, -10.0f, 10.0f, 10.0f, 30.0f, 10.0f, -10.0f};
    const int fires[] = {0, 0, 1, 0, 0, 0, 1};
    // The position is set directly so that step 0 runs from -50 to -30. From the parking place at
    // (5000, 5000) the straight path to (-30, 0) would meet x = 0 at z of about 30, which is
    // inside the wall.
    hero().position_ = {-50.0f, 100.0f, 0.0f};
    for (size_t step = 0; step < std::size(path); ++step) {
        stand(hero(), path[step], 0.0f);
        EXPECT_EQ(update(set), fires[step]) << "step " << step;
    }
}

TEST_F(trigger_test, a_trigger_that_fires_once_launches_once_until_an_event_is_bound_again) {
    auto set = set_of(type_of("anyone", "high", true));
    trigger& t = set->triggers[0];
    EXPECT_EQ(t.fires_once, 1);
    t.set_event(plate_event_);
    stand(hero(), 0.0f, 0.0f);
    EXPECT_EQ(update(*set), 1);
    EXPECT_EQ(t.enabled, 0);
    // The hero is still on the plate and the mode is high, so each of these updates would fire if
    // the trigger had stayed enabled.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(update(*set), 0);
    EXPECT_EQ(t.current_state, 1) << "a disabled trigger keeps its state";
    // Binding an event arms it again.
    t.set_event(plate_event_);
    t.enabled = 1;
    EXPECT_EQ(update(*set), 1);
}

TEST_F(trigger_test, the_launch_is_written_to_the_script_log_and_colours_the_polygon) {
    auto set = set_of(type_of("hero", "falling_edge"));
    trigger& t = set->triggers[0];
    stand(hero(), 0.0f, 0.0f);
    // This step only records that the hero is on the plate. A falling edge needs that state first,
    // so nothing is logged and the polygon keeps its white colour.
    update(*set);
    EXPECT_EQ(t.poly->colour, colour_white);
    EXPECT_EQ(log_, "");
    away(hero());
    EXPECT_EQ(update(*set), 0) << "an unbound trigger launches nothing";
    // The edge counts as a launch for the log and the colour even with no event bound: the name is
    // written as "none" and no thread starts.
    EXPECT_EQ(log_, "TRIGGER\nFalling Edge Trigger\nOnly hero can trip\nLaunching none\n");
    EXPECT_EQ(t.poly->colour, colour_red);
}

TEST_F(trigger_test, a_set_placed_away_from_the_origin_trips_where_it_stands) {
    auto set = set_of(type_of("anyone", "high"), 500.0f);
    set->triggers[0].set_event(plate_event_);
    stand(hero(), 0.0f, 0.0f);
    EXPECT_EQ(update(*set), 0) << "not where the file drew it";
    // The plate now covers x from 450 to 550 and z from -50 to 50, so this point is on it and the
    // origin is not.
    stand(hero(), 520.0f, 30.0f);
    EXPECT_EQ(update(*set), 1);
    EXPECT_EQ(set->triggers[0].box_min.x, 450.0f);
}

TEST_F(trigger_test, reading_a_set_takes_every_word_of_the_trigger_type) {
    // The words and angles differ from those most of the other tests use, so a value that was not
    // read would be noticed.
    write_data("r.off", plate_file(writers::off_trigger_type("plate", true, "NPC", "low", true, 90.0f, 180.0f), 0, 0));
    trigger_set set("r.off", 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(set.triggers.size(), 1u);
    const trigger& t = set.triggers[0];
    EXPECT_STREQ(t.name.data(), "plate");
    EXPECT_EQ(t.fires_once, 1);
    EXPECT_EQ(t.who, trigger::npc_only);
    EXPECT_EQ(t.mode, trigger::low);
    EXPECT_EQ(t.needs_action, 1);
    // Angles are kept on a scale of 255 to the full circle: 90 degrees is 90 * 255 / 360 = 63.75,
    // and 180 degrees is 127.5.
    EXPECT_FLOAT_EQ(t.arc_from, 63.75f);
    EXPECT_FLOAT_EQ(t.arc_to, 127.5f);
    EXPECT_EQ(t.event, -1);
    EXPECT_EQ(t.enabled, 1);
    EXPECT_EQ(t.poly->tag, 5);
    EXPECT_EQ(t.poly->kind, 0);
    trigger fresh;
    fresh.mode = 3;
    fresh.event = 7;
    fresh.reset();
    EXPECT_EQ(fresh.mode, 0);
    // reset() leaves needs_action at 1, so a trigger that has only been reset waits for a use
    // request. Its arc ends at 255, the full circle.
    EXPECT_EQ(fresh.needs_action, 1);
    EXPECT_EQ(fresh.event, -1);
    EXPECT_EQ(fresh.arc_to, 255.0f);
}

TEST_F(trigger_test, every_trigger_of_a_name_is_gathered_up_to_the_list_capacity) {
    envir world;
    write_data("one.off", plate_file(type_of("anyone", "high"), 0, 0));
    writers::typed_off two;
    two.surfaces.emplace_back();
    two.surfaces.back().name = "s";
    two.types.push_back(type_of("anyone", "high"));
    two.types.push_back(type_of("anyone", "low", false, false, "other"));
    // Each face becomes one trigger in file order, so the two plates of this set are triggers 0
    // and 2, with the other type between them.
    for (const char* type : {"plate", "other", "plate"}) {
        const int32_t a = two.add_world_vertex({0, 1, 0}), b = two.add_world_vertex({0, 1, 10}),
                      c = two.add_world_vertex({10, 1, 0});
        two.add_world_face(type, "s", {a, b, c});
    }
    write_data("two.off", two.text());
    world.add_trigger_set("one.off", 0, 0, 0);
    world.add_trigger_set("two.off", 0, 0, 0);
    std::vector<trigger*> found(8, nullptr);
    // The list holds its capacity, its count and a pointer to storage that the test owns, so the
    // vector must be at least as long as the capacity given.
    trigger_list all{8, 0, found.data()};
    // The name is asked for in capitals although the files have it in small letters, so the match
    // must ignore case.
    world.get_trigger("PLATE", all);
    ASSERT_EQ(all.count, 3);
    EXPECT_EQ(found[0], &world.trigger_sets[0]->triggers[0]);
    EXPECT_EQ(found[1], &world.trigger_sets[1]->triggers[0]);
    EXPECT_EQ(found[2], &world.trigger_sets[1]->triggers[2]);
    trigger_list two_only{2, 0, found.data()};
    world.get_trigger("plate", two_only);
    EXPECT_EQ(two_only.count, 2) << "the list stops at its capacity";
}

TEST_F(trigger_test, an_event_that_no_script_defines_is_an_error_naming_the_trigger_and_its_set) {
    auto set = set_of(type_of("anyone", "high"), 0.0f, "named.off");
    // Interning a name gives it a number even if no script defines it. The mistake shows only when
    // the trigger launches, which is why the error is expected from update().
    set->triggers[0].set_event(intern_event_name("nowhere"));
    stand(hero(), 0.0f, 0.0f);
    try {
        set->update();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Event error:  Couldn't find any instances of nowhere (trigger plate of named.off)");
    }
}

using trigger_file_test = test_support::data_set_test;

TEST_F(trigger_file_test, a_set_file_that_is_not_there_stops_the_program) {
    g_packs_on = 0;
    // The constructor ends the process with code 255 instead of throwing, so it has to run in a
    // child process. The expected text is a regular expression, hence the escaped brackets and
    // star.
    EXPECT_EXIT(trigger_set("gone.off", 0, 0, 0), ::testing::ExitedWithCode(255),
                "error in trigger_set::open_trigger_set\\(char\\*\\)");
}

}  // namespace
