// Events, their registry and the tables of a level: class numbers, the first
// of two equal keywords, interned names and their ids, full tables, and the
// tear-down that leaves only the prototypes.
#include "events/event.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/events/script_fixture.h"

namespace {

using test_support::script_test;

// Checks the registry of event classes and the level's name and event tables without running a
// script. A prototype registers its keyword when it is constructed, and create_event later finds
// it by keyword to make the events of a level. Names and events are then added up to their
// capacities and deleted together, while the prototypes stay. The order matters in the counting
// test: the prototypes must exist before the live events are first counted.
class plain_event : public registered_event<plain_event> {
public:
    using registered_event::registered_event;
    // The form used for an event of a level; the inherited constructor takes a keyword and makes a
    // prototype.
    plain_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    void run() override { finish(false); }
};

class event_test : public script_test {};

TEST_F(event_test, a_keyword_registered_twice_keeps_its_first_prototype_but_takes_a_number) {
    // Taken before the second registration of delay, so the later comparison shows that the lookup
    // still gives the earlier prototype.
    const event* delay = find_event_class("delay");
    ASSERT_NE(delay, nullptr);
    // Prototypes live as long as the registry that points at them.
    static const plain_event first("test_plain");
    static const plain_event second("test_plain");
    static const plain_event again("delay");
    // The three are constructed in the order written, so with first at number n, second has n + 1
    // and again has n + 2, although neither of the later two can be found by keyword.
    EXPECT_EQ(second.class_number, first.class_number + 1);
    EXPECT_EQ(again.class_number, second.class_number + 1);
    EXPECT_EQ(find_event_class("test_plain"), &first);
    EXPECT_EQ(find_event_class("delay"), delay);
    // The list is fixed: flow control first, in its order.
    EXPECT_EQ(find_event_class("not")->class_number, find_event_class("if_else")->class_number + 1);
    EXPECT_LT(find_event_class("setting_compare")->class_number, find_event_class("load_scene")->class_number);
}

TEST_F(event_test, an_event_is_made_with_its_prototypes_number_and_the_given_id_next_and_flags) {
    event_parameters p{};
    // The tail comes first because the head needs its address.
    event* tail = create_event(7, "nop", nullptr, 0, p);
    event* head = create_event(-1, "nop", tail, 4, p);
    EXPECT_EQ(head->class_number, find_event_class("nop")->class_number);
    EXPECT_EQ(head->id, -1);
    EXPECT_EQ(head->next, tail);
    EXPECT_EQ(head->flags, 4u);
    EXPECT_EQ(tail->id, 7);
    // Neither event was given to the event table, so the test owns both. Deleting the head does
    // not delete the event it points to.
    delete head;
    delete tail;
    EXPECT_EQ(error_of([&] { create_event(1, "frobnicate", nullptr, 0, p); }), "Event parsing error: No event class frobnicate");
}

TEST_F(event_test, names_get_ids_by_their_place_and_none_is_minus_one) {
    const std::string longest(31, 'a');
    EXPECT_EQ(intern_event_name("gate"), 0);
    // The next free place is 1, because the ids follow the order of first use. Asking for gate
    // again takes no place, and none takes none either, so the count ends at 3.
    EXPECT_EQ(intern_event_name(longest.c_str()), 1);
    EXPECT_EQ(intern_event_name("gate"), 0);
    EXPECT_EQ(intern_event_name("Gate"), 2) << "case matters";
    EXPECT_EQ(intern_event_name("none"), -1);
    EXPECT_EQ(event_name_count(), 3);
    EXPECT_EQ(error_of([] { intern_event_name(std::string(32, 'a').c_str()); }),
              "Event parsing error: Event name greater than 31 characters.");
    EXPECT_EQ(event_name(-1), "none");
    EXPECT_EQ(event_name(2), "Gate");
    const int32_t anonymous = next_anonymous_event_id();
    // Anonymous ids count down by one, and having no stored name they are shown as their number.
    EXPECT_EQ(next_anonymous_event_id(), anonymous - 1);
    EXPECT_EQ(event_name(anonymous), std::to_string(anonymous));
}

TEST_F(event_test, full_tables_are_errors_and_the_tear_down_leaves_only_prototypes) {
    ASSERT_NE(find_event_class("nop"), nullptr);  // the prototypes are made on first use
    const int32_t prototypes = live_event_count();
    // n0 to n1023 fill the 1024 places, so the next new name is refused while a lookup of a stored
    // one still works.
    for (int i = 0; i < event_name_capacity; ++i) intern_event_name(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(error_of([] { intern_event_name("one_more"); }),
              "Event parsing error: Too many event names: a level holds at most 1024.");
    EXPECT_EQ(intern_event_name("n1023"), 1023) << "a stored name is still found";
    event_parameters p{};
    for (int i = 0; i < event_table_capacity; ++i) add_to_event_table(create_event(-1, "nop", nullptr, 0, p));
    // The table takes ownership even when it refuses: the event is made in the call itself, so
    // nobody else could delete it.
    EXPECT_EQ(error_of([&] { add_to_event_table(create_event(-1, "nop", nullptr, 0, p)); }),
              "Event parsing error: Too many events: a level holds at most 4096.");
    EXPECT_EQ(live_event_count(), prototypes + event_table_capacity) << "the refused event is deleted";
    delete_all_events();
    EXPECT_EQ(live_event_count(), prototypes);
    EXPECT_EQ(event_table.count(), 0);
    // Names go together with the events, so an id kept from before the deletion no longer stands
    // for its name.
    EXPECT_EQ(event_name_count(), 0);
}

}  // namespace
