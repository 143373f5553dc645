/*
 * Ties script keywords to the event objects that carry them out, and holds the tables a level's
 * events and launch names live in. Prototypes enter a keyword registry as they are constructed;
 * create_event finds one there, has it build an instance, and the caller hands that to the event
 * table, which then owns it. Threads report entering and leaving an event through begin and
 * finish. delete_all_events empties the level's tables but leaves the registry, so keywords keep
 * working for the next level.
 */
#include "events/event.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "events/event_classes.h"
#include "events/event_script.h"
#include "events/event_thread.h"

static_array<event*> event_table(event_table_capacity);

namespace {

int32_t g_live_events = 0;
uint32_t g_event_class_counter = 0;
int32_t g_next_anonymous_id = 2147483647;

// Keyword to prototype. std::string compares its bytes as unsigned chars.
std::map<std::string, const event*>& registry() {
    // Local to the function so that the map exists by the time the first prototype's constructor
    // asks for it, however early that is.
    static std::map<std::string, const event*> classes;
    return classes;
}

// The prototypes are made in one fixed list, on first use: their class
// numbers and which of two equal keywords wins never depend on the order in
// which the linker lays out static objects.
void ensure_registered() {
    // The comma expression runs the registration inside a static's initializer, hence once.
    // Registration code must not look a keyword up itself, as that would enter this initializer
    // again.
    static const bool registered = (register_event_classes(), true);
    (void)registered;
}

std::vector<std::string>& event_names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

event::event() { ++g_live_events; }

event::event(const char* keyword) {
    ++g_live_events;
    // Taken before the keyword is tried, so a prototype whose keyword is already held still uses
    // up a number. The registry keeps a bare pointer that the destructor does not remove: a
    // prototype has to outlive every lookup.
    class_number = g_event_class_counter++;
    registry().emplace(keyword, this);
}

event::event(int32_t event_id, event* next_event, uint32_t event_flags)
    : id(event_id), next(next_event), flags(event_flags) {
    ++g_live_events;
}

event::~event() { --g_live_events; }

void event::begin(event_thread& thread, bool restoring) {
    ++running_count;
    thread.busy = 1;
    thread.time_in_event = 0.0f;
    // Only the two conditions together skip enter: an event with flags 4 is entered on a normal
    // arrival and skipped on a restored one.
    thread.enter_flag = (restoring && (flags & restore_quiet) != 0) ? 0 : 1;
}

void event::finish(bool end_thread) {
    // Undoes the count made by begin, so each arrival needs exactly one finish. The busy mark is
    // cleared on the current thread, not on one remembered from begin.
    --running_count;
    if (end_thread) flags |= end_thread_after;
    if (current_event_thread != nullptr) current_event_thread->busy = 0;
}

int32_t live_event_count() { return g_live_events; }

const event* find_event_class(const char* keyword) {
    ensure_registered();
    const auto found = registry().find(keyword);
    return found != registry().end() ? found->second : nullptr;
}

std::string registered_event_keywords() {
    ensure_registered();
    std::string all;
    for (const auto& [keyword, prototype] : registry()) {
        if (!all.empty()) all += ' ';
        all += keyword;
    }
    return all;
}

void add_to_event_table(event* e) {
    if (event_table.add(e)) return;
    // The event belongs to the table from the call on, even when it is refused; the caller must
    // not use or delete it after the error.
    delete e;
    raise_event_parsing_error("Too many events: a level holds at most 4096.");
}

event* create_event(int32_t event_id, const char* keyword, event* next_event, uint32_t event_flags,
                    const event_parameters& parameters) {
    const event* prototype = find_event_class(keyword);
    if (prototype == nullptr) raise_event_parsing_error(std::string("No event class ") + keyword);
    event* made = prototype->create(event_id, next_event, event_flags, parameters);
    // The constructor for instances leaves the number at 0, so it is copied from the prototype
    // here.
    made->class_number = prototype->class_number;
    return made;
}

int32_t intern_event_name(const char* name) {
    if (std::strlen(name) >= 32) raise_event_parsing_error("Event name greater than 31 characters.");
    if (std::strcmp(name, "none") == 0) return -1;
    std::vector<std::string>& names = event_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    // Tested only after the search, so a full table still resolves the names it has. Interning
    // "a", "b", "a" gives 0, 1, 0.
    if (static_cast<int32_t>(names.size()) == event_name_capacity)
        raise_event_parsing_error("Too many event names: a level holds at most 1024.");
    names.emplace_back(name);
    return static_cast<int32_t>(names.size()) - 1;
}

std::string event_name(int32_t id) {
    if (id == -1) return "none";
    const std::vector<std::string>& names = event_names();
    if (id >= 0 && id < static_cast<int32_t>(names.size())) return names[static_cast<std::size_t>(id)];
    char text[16];
    // Anonymous ids such as 2147483647 end up here; the longest int32_t takes 11 characters and
    // the terminator.
    std::snprintf(text, sizeof text, "%d", id);
    return text;
}

int32_t event_name_count() { return static_cast<int32_t>(event_names().size()); }

void clear_event_names() {
    event_names().clear();
    event_threads.count = 0;
}

int32_t next_anonymous_event_id() {
    // Names own the ids below 1024; two billion statements never reach them.
    if (g_next_anonymous_id < event_name_capacity) raise_event_parsing_error("Out of event ids.");
    return g_next_anonymous_id--;
}

void delete_all_events() {
    // Threads are stopped while the events they stand in still exist; names go last, after the
    // events that hold their ids.
    kill_all_event_threads();
    for (event*& e : event_table) {
        delete e;
        e = nullptr;
    }
    event_table.clear();
    clear_event_names();
    event_script_names().clear();
}

void raise_event_parsing_error(const std::string& message) {
    throw event_parsing_error("Event parsing error: " + message);
}

std::string bounded_string(const event_parameter& parameter, std::size_t most, const char* keyword, const char* field) {
    std::string text = parameter.get_string();
    // A text of exactly `most` characters passes; no terminator is counted.
    if (text.size() > most)
        raise_event_parsing_error(std::string(keyword) + ": the " + field + " is longer than " + std::to_string(most) +
                                  " characters.");
    return text;
}
