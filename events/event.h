#pragma once
// Events: every statement of a level's scripts becomes one event object of the
// class its keyword names, chained by next pointers into the sequences that
// script threads walk. Classes register a prototype under their keyword; the
// parser makes instances through it. The level's events live in the event
// table, and the names that launch them in the event-name table.
#include <array>
#include <cstdint>
#include <string>

#include "base/static_array.h"
#include "events/event_parameter.h"

struct event_thread;

// The parameters of one statement; unused places have kind none.
inline constexpr int32_t event_parameter_capacity = 16;
using event_parameters = std::array<event_parameter, event_parameter_capacity>;

class event {
public:
    // flags
    static constexpr uint32_t end_thread_after = 1;  // set by finish(true), cleared by the runner
    static constexpr uint32_t restore_quiet = 4;     // a restored thread does not enter it again

    event();
    // Prototypes only: takes the next class number and registers under the
    // keyword unless a prototype holds it already (the first one keeps it).
    explicit event(const char* keyword);
    event(int32_t event_id, event* next_event, uint32_t event_flags);
    virtual ~event();
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    // Once when a thread arrives, before its first run.
    virtual void enter() {}
    // Every frame while a thread is in the event; calls finish when done.
    virtual void run() = 0;
    // On the prototype: a new instance built from the statement.
    virtual event* create(int32_t event_id, event* next_event, uint32_t event_flags,
                          const event_parameters& parameters) const = 0;
    // A thread stopped while inside the event.
    virtual void abort() {}
    // After a restore: look the world objects the names refer to up again.
    virtual void bind_names() {}

    // A thread arrives (it is counted in, busy, at time 0, to be entered).
    void begin(event_thread& thread, bool restoring);
    // The work is done: the current thread is no longer busy; end_thread
    // ends the thread after this event even when a next one exists.
    void finish(bool end_thread);

    int32_t id = -1;
    uint32_t class_number = 0;
    event* next = nullptr;
    uint32_t flags = 0;
    int32_t running_count = 0;
    // Where the statement stands, for errors found while the event runs:
    // an index of event_script_names and a line counted from 1 (0: none).
    int32_t source_file = -1;
    int32_t source_line = 0;
};

// The shape every registered class takes: a prototype made with its keyword,
// and instances made from a statement's parameters by a constructor
// (id, next, flags, parameters) that reads them with their getters. A family
// with a base of its own names it: its constructors are the ones offered.
template <typename derived, typename family = event>
class registered_event : public family {
public:
    using family::family;
    event* create(int32_t event_id, event* next_event, uint32_t event_flags,
                  const event_parameters& parameters) const override {
        return new derived(event_id, next_event, event_flags, parameters);
    }
};

// Live event objects, prototypes included.
int32_t live_event_count();

// The prototype registered under the keyword, or null.
const event* find_event_class(const char* keyword);
// Every registered keyword, in the registry's (byte-wise) order.
std::string registered_event_keywords();

// The level's events in the order they were made (events made by the
// parser, and the ones the level loaders make directly).
inline constexpr int32_t event_table_capacity = 4096;
extern static_array<event*> event_table;
// Appends; a full table deletes the event and is a parsing error.
void add_to_event_table(event* e);

// A new instance of the keyword's class through its prototype; "No event
// class %s" when none is registered. The caller appends it to the table.
event* create_event(int32_t event_id, const char* keyword, event* next_event, uint32_t event_flags,
                    const event_parameters& parameters);

// Names that launch events: a name's id is its index; "none" is -1.
inline constexpr int32_t event_name_capacity = 1024;
int32_t intern_event_name(const char* name);
// "none" for -1, the stored name, or the id in decimal.
std::string event_name(int32_t id);
int32_t event_name_count();
// Frees every name; also empties the thread table.
void clear_event_names();
// Ids of events that no name launches: from 2147483647 down, never repeated
// during a run.
int32_t next_anonymous_event_id();

// The level's tear-down: stops every thread, deletes every event of the
// table, empties it and frees the names.
void delete_all_events();

// Throws event_parsing_error with "Event parsing error: " and the message.
[[noreturn]] void raise_event_parsing_error(const std::string& message);

// A string parameter for a field of `most` characters; a longer one stops
// the load with the keyword and the field named.
std::string bounded_string(const event_parameter& parameter, std::size_t most, const char* keyword, const char* field);
