// Events that steer script threads: branches on the thread's condition, waits,
// starting and stopping threads, and the game's 32 script flags and the
// player's settings as conditions.
#include <string>

#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "game/settings_table.h"

namespace {

// Parameters are read in each event's constructor, so a bad flag number or setting name is
// reported there, before the statement runs. The thread's condition links the statements: not,
// test_flag and setting_compare write it through condition(), and if_else and not read it, the
// returned reference serving both uses. The flag events work on one shared flag_set, which
// script_flags() looks up anew at each run. A run() that calls finish(false) ends the statement;
// delay and nop hold their thread by returning without that call.
int32_t& condition() {
    // Events run inside the runner, which always has a thread current.
    static int32_t none = 0;
    return current_event_thread != nullptr ? current_event_thread->condition : none;
}

// Null while there is no game or no game state, so callers test the result before they touch a
// flag.
flag_set* script_flags() {
    return game_object != nullptr && game_object->state != nullptr ? &game_object->state->script_flags : nullptr;
}

// A flag number must name one of the 32 flags.
int32_t flag_number(const event_parameter& p) {
    const int32_t n = truncate_to_int(p.get_float());
    // The three events that take a flag call this from their constructors, so their run() uses the
    // number without a test of its own: 31 passes, 32 and -1 raise the error.
    if (n < 0 || n > 31) raise_event_parsing_error("Flag number " + std::to_string(n) + " is not 0 to 31.");
    return n;
}

// The targets are bound on the first run, so a missing or doubled target is
// found when the statement first runs, not while the script loads.
class if_else_event : public registered_event<if_else_event> {
public:
    using registered_event::registered_event;
    if_else_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          then_id(p[0].get_event_name()),
          else_id(p[1].get_event_name()) {}

    void run() override {
        // then_event doubles as the mark that binding is done: once it is set, later runs skip the
        // scan of the table.
        if (then_event == nullptr) bind();
        if (condition() != 0) {
            script_log << "if_else: condition is true.\n";
            // next is set anew at each run and before finish(false), because the same statement
            // can be reached again with the other condition.
            next = then_event;
        } else {
            next = else_event;
        }
        finish(false);
    }

    int32_t then_id = -1;
    event* then_event = nullptr;
    int32_t else_id = -1;
    event* else_event = nullptr;

private:
    // Goes through the whole table instead of stopping at the first match, since only a full count
    // shows that a target is doubled.
    void bind() {
        script_log << "if_else: binding event_id's to event pointers.";
        int32_t then_count = 0;
        int32_t else_count = 0;
        event* then_found = nullptr;
        event* else_found = nullptr;
        for (event* e : event_table) {
            if (e == nullptr) continue;
            if (e->id == then_id) {
                ++then_count;
                then_found = e;
            }
            // Not an else branch: when both targets name the same event, that one entry has to
            // count for each of them.
            if (e->id == else_id) {
                ++else_count;
                else_found = e;
            }
        }
        // Both counts are checked before either pointer is stored, so a failed check leaves
        // then_event null and the statement unbound.
        check(then_count, then_id);
        check(else_count, else_id);
        then_event = then_found;
        else_event = else_found;
    }

    static void check(int32_t count, int32_t target) {
        if (count == 0) raise_event_parsing_error("No instances of if event " + event_name(target));
        if (count > 1) raise_event_parsing_error("Too many instances of if event " + event_name(target));
    }
};

class not_event : public registered_event<not_event> {
public:
    using registered_event::registered_event;
    not_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}

    void run() override {
        // Normalizes as well as negates: 5 becomes 0 and 0 becomes 1, so two of these in a row
        // turn 5 into 1.
        condition() = condition() == 0 ? 1 : 0;
        finish(false);
    }
};

// Keeps its thread for exactly one step. Threads in the same nop share its
// counter.
class nop_event : public registered_event<nop_event> {
public:
    using registered_event::registered_event;
    nop_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}

    void enter() override { passes = 0; }
    void run() override {
        // The first run after enter() finds 0 and only counts; the second finds 1 and finishes.
        // Testing before counting is what gives the wait of one step.
        if (passes != 0) finish(false);
        ++passes;
    }

    uint8_t passes = 0;
};

class delay_event : public registered_event<delay_event> {
public:
    using registered_event::registered_event;
    delay_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), seconds(p[0].get_float()) {}

    void enter() override { script_log << "delay: " << static_cast<double>(seconds) << "\n"; }
    void run() override {
        // Asked again at each run until the thread's own time in this event is long enough. A
        // delay of 0 ends at the first run that finds a time of 0 or more.
        if (current_event_thread != nullptr && current_event_thread->time_in_event >= seconds) finish(false);
    }

    float seconds = 0.0f;
};

class begin_thread_event : public registered_event<begin_thread_event> {
public:
    using registered_event::registered_event;
    begin_thread_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), thread_id(p[0].get_event_name()) {}

    void run() override {
        script_log << "begin_thread: " << event_name(thread_id) << "\n";
        // The new thread gets the activator of the thread that starts it, or null when no thread
        // is current.
        launch_event(thread_id, current_event_thread != nullptr ? current_event_thread->activator : nullptr);
        finish(false);
    }

    int32_t thread_id = -1;
};

class kill_thread_event : public registered_event<kill_thread_event> {
public:
    using registered_event::registered_event;
    kill_thread_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), thread_id(p[0].get_event_name()) {}

    void enter() override { script_log << "kill_thread: " << event_name(thread_id) << "\n"; }
    void run() override {
        kill_event_thread(thread_id);
        finish(false);
    }

    // Kept as an id, not a thread pointer, so the named thread need not exist when the script
    // loads.
    int32_t thread_id = -1;
};

class set_flag_event : public registered_event<set_flag_event> {
public:
    using registered_event::registered_event;
    set_flag_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          flag(flag_number(p[0])),
          value(truncate_to_int(p[1].get_float())) {}

    void enter() override { script_log << "set_flag: " << flag << " " << value << "\n"; }
    void run() override {
        // Every nonzero value is stored as 1: value 5 sets the bit to 1, while the log shows the
        // 5. Without flags nothing is stored, but the statement still finishes.
        if (flag_set* flags = script_flags(); flags != nullptr) flags->set_bit(flag, value != 0 ? 1 : 0);
        finish(false);
    }

    int32_t flag = 0;
    int32_t value = 0;
};

class toggle_flag_event : public registered_event<toggle_flag_event> {
public:
    using registered_event::registered_event;
    toggle_flag_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), flag(flag_number(p[0])) {}

    void enter() override { script_log << "toggle_flag: " << flag << "\n"; }
    void run() override {
        if (flag_set* flags = script_flags(); flags != nullptr) flags->toggle_bit(flag);
        finish(false);
    }

    int32_t flag = 0;
};

class test_flag_event : public registered_event<test_flag_event> {
public:
    using registered_event::registered_event;
    test_flag_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          flag(flag_number(p[0])),
          expected(truncate_to_int(p[1].get_float())) {}

    void run() override {
        const flag_set* flags = script_flags();
        // Without a game state a flag counts as clear, so a test for 0 holds and a test for 1 does
        // not.
        const int32_t state = flags != nullptr ? flags->test_bit(flag) : 0;
        // expected is compared as given, not reduced to 0 or 1 as set_flag does with its value: a
        // state of 1 does not match an expected 2.
        condition() = state == expected ? 1 : 0;
        finish(false);
    }

    int32_t flag = 0;
    int32_t expected = 0;
};

class reset_flags_event : public registered_event<reset_flags_event> {
public:
    using registered_event::registered_event;
    reset_flags_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}

    void run() override {
        // Clears the whole set, including flags that other threads may be testing.
        if (flag_set* flags = script_flags(); flags != nullptr) flags->clear_all();
        script_log << "reset_flags\n";
        finish(false);
    }
};

class setting_compare_event : public registered_event<setting_compare_event> {
public:
    using registered_event::registered_event;
    setting_compare_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const std::string setting = p[0].get_string();
        const std::string value = p[1].get_string();
        const setting_value named = setting_value::from_names(setting.c_str(), value.c_str(), 0);
        if (named.row < 0) raise_event_parsing_error("Option \"" + setting + "\" not found");
        // The row is tested first, so an unknown setting is reported as such and not as a bad
        // value.
        if (named.index < 0)
            raise_event_parsing_error("Option \"" + setting + "\" does not use value \"" + value + "\"");
        row = named.row;
        index = named.index;
    }

    void run() override {
        // The names were turned into numbers in the constructor, so only indexes are compared
        // here. The row is looked up again at each run instead of being remembered.
        condition() = setting_value::from_row(row).index == index ? 1 : 0;
        finish(false);
    }

    int32_t row = -1;
    int32_t index = -1;
};

}  // namespace

// Static locals are built on the first call only, so calling again adds nothing, and they last
// until the program ends. The inherited constructor takes just the statement's name, which leaves
// members at their defaults, such as a thread_id of -1.
void register_flow_events() {
    static const if_else_event if_else_prototype("if_else");
    static const not_event not_prototype("not");
    static const nop_event nop_prototype("nop");
    static const delay_event delay_prototype("delay");
    static const begin_thread_event begin_thread_prototype("begin_thread");
    static const kill_thread_event kill_thread_prototype("kill_thread");
    static const set_flag_event set_flag_prototype("set_flag");
    static const toggle_flag_event toggle_flag_prototype("toggle_flag");
    static const test_flag_event test_flag_prototype("test_flag");
    static const reset_flags_event reset_flags_prototype("reset_flags");
    static const setting_compare_event setting_compare_prototype("setting_compare");
}
