// Events that take part in the game around the fight: chance, saving, the
// message line, the control scheme, the difficulty, what the score sheet
// shows at the level's end, and whether fighters may pick up loose limbs.
// The three tests set the thread's condition for if, not and wait.
#include <array>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "base/global.h"
#include "behaviour/brains/player_brain.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/score_table.h"
#include "game/settings_table.h"
#include "ui/message_queue.h"

namespace {

// 1 / 32767, as the generator's scale.
constexpr float random_scale = 3.0518509e-5f;
// Script values pass from here into the rest of the game: constructors convert the parameters and
// reject some bad ones, then enter() or run() writes globals, the score table, the game state or
// the message queue. No statement holds its thread, since every run() calls finish(false). The
// tests report through set_condition(). The two comparisons turn their operator into a code once,
// with comparison_of(), and apply it to the current value at each run with compare(). What is
// written to globals outlasts the thread that wrote it.
constexpr std::size_t save_name_limit = 31;
// Longer than the part the save file keeps, because the message line shows the description too.
constexpr std::size_t description_limit = 35;

// Stores only 0 or 1, so a later test can rely on those two values. Without a current thread the
// result is dropped.
void set_condition(bool holds) {
    if (current_event_thread != nullptr) current_event_thread->condition = holds ? 1 : 0;
}


// Longer text is cut without an error. N is taken from the array's type, so the limit follows the
// field when its size changes.
template <std::size_t N>
void copy_cut(std::array<char, N>& field, const std::string& text) {
    // One byte is held back for the terminator: with N = 32, a text of 40 characters gives n = 31.
    const std::size_t n = std::min(text.size(), N - 1);
    // Clearing the whole field first ends the string and removes the tail of a longer text stored
    // there before.
    field.fill('\0');
    std::memcpy(field.data(), text.data(), n);
}

// The operator of a comparison, by its first one or two characters: "<", "<=",
// "=" (the second not looked at: "==" too), ">=", ">".
int32_t comparison_of(const char* text, const char* fault) {
    // Expects a terminated string. An empty one goes to the default case, and text[1] is read only
    // after text[0] matched, so it is at worst the terminator.
    switch (text[0]) {
        case '<': return text[1] == '=' ? 1 : 0;
        case '=': return 2;
        case '>': return text[1] == '=' ? 3 : 4;
        // No return follows, so this function relies on raise_event_parsing_error() not coming
        // back.
        default: raise_event_parsing_error(fault);
    }
}

// The codes are those comparison_of() returns, 0 to 4 for <, <=, =, >= and >. A new operator needs
// a case in both functions, or it is treated here as >.
bool compare(float current, int32_t op, float value) {
    switch (op) {
        case 0: return current < value;
        case 1: return current <= value;
        case 2: return current == value;
        case 3: return current >= value;
        default: return current > value;
    }
}

// maybe(chance): the condition holds with that chance (from the runtime
// generator, which network play keeps out of shared state).
class maybe_event : public registered_event<maybe_event> {
public:
    using registered_event::registered_event;
    maybe_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), chance(p[0].get_float()) {
        // Checked once at construction; exactly 1.0 is allowed.
        if (chance > 1.0f) raise_event_parsing_error("Chance must be <= 1.0");
    }

    void run() override {
        const float r = static_cast<float>(runtime_rand()) * random_scale;
        // With a chance of 0.5, a draw of 16383 scales to about 0.49998 and holds, while 16384
        // scales to about 0.50002 and does not. Each run makes a new draw.
        set_condition(r <= chance);
        finish(false);
    }

    float chance = 0.0f;
};

// save_game("file", "description"): the game page writes the save at its
// next update; the player is told on the message line.
class save_game_event : public registered_event<save_game_event> {
public:
    using registered_event::registered_event;
    save_game_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(bounded_string(p[0], save_name_limit, "save_game", "save name")),
          description(bounded_string(p[1], description_limit, "save_game", "description")) {}

    void run() override {
        script_log << "save_game " << name << ":" << description << "\n";
        // This only leaves a request. The file name and description are filled in before run()
        // returns, so they are complete when the page gets to it.
        g_save_requested = 1;
        copy_cut(g_save_file_name, name);
        // The save file keeps 31 characters of it.
        copy_cut(g_save_description, description);
        int32_t id = 0;
        // Uses the event's own description, not the copy in g_save_description, so the player sees
        // it without the cut made for the file.
        g_message_queue.add(id, ("Autosave:  " + description).c_str(), 4, nullptr);
        finish(false);
    }

    std::string name;
    std::string description;
};

class post_message_event : public registered_event<post_message_event> {
public:
    using registered_event::registered_event;
    post_message_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), text(p[0].get_string()), seconds(p[1].get_float()) {}

    // Posting belongs in enter(), and run() finishes at once, so the thread goes on while the
    // message is still showing.
    void enter() override {
        int32_t id = 0;
        // The time is passed on as a whole number, so a fraction of a second given in the script
        // is lost.
        g_message_queue.add(id, text.c_str(), truncate_to_int(seconds), nullptr);
    }
    void run() override { finish(false); }

    std::string text;
    float seconds = 0.0f;
};

class set_control_scheme_event : public registered_event<set_control_scheme_event> {
public:
    using registered_event::registered_event;
    set_control_scheme_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), scheme(truncate_to_int(p[0].get_float())) {}

    // A value the Control setting does not have is not applied.
    void enter() override { setting_value::from_index(setting_rows::control, scheme).apply(); }
    void run() override { finish(false); }

    // Counts as an index into the values of the Control setting, since enter() applies it through
    // that setting's row.
    int32_t scheme = 0;
};

class lock_control_scheme_event : public registered_event<lock_control_scheme_event> {
public:
    using registered_event::registered_event;
    lock_control_scheme_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), lock(truncate_to_int(p[0].get_float())) {}

    // Stored as given, not reduced to 0 or 1. The lock stays as it is when this thread ends, until
    // something writes control_scheme_lock again.
    void enter() override { control_scheme_lock = lock; }
    void run() override { finish(false); }

    int32_t lock = 0;
};

// control_scheme_compare("op", value): the hero's scheme against the value.
// A hero that no player drives has no scheme: the condition is 0.
class control_scheme_compare_event : public registered_event<control_scheme_compare_event> {
public:
    using registered_event::registered_event;
    control_scheme_compare_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                 const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          value(p[1].get_float()),
          op(comparison_of(p[0].get_string(), "control_scheme_compare: bad comparison operator")) {}

    void run() override {
        // The hero is looked up at each run instead of being kept, so the test follows a change of
        // hero.
        actor* hero = game_object != nullptr ? game_object->reference.get_hero() : nullptr;
        // The cast gives null both for a hero without a brain and for a brain of another kind, so
        // one test of driver covers these cases.
        const auto* driver = hero != nullptr ? dynamic_cast<const player_brain*>(hero->brain) : nullptr;
        // The scheme is read only after driver has been tested. With ">=" and 2, scheme 1 gives 0
        // and scheme 3 gives 1.
        set_condition(driver != nullptr && compare(static_cast<float>(driver->scheme), op, value));
        finish(false);
    }

    float value = 0.0f;
    int32_t op = 0;
};

// difficulty_level_compare("op", value): the stored level, bounds aside.
class difficulty_level_compare_event : public registered_event<difficulty_level_compare_event> {
public:
    using registered_event::registered_event;
    difficulty_level_compare_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                   const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          value(p[1].get_float()),
          op(comparison_of(p[0].get_string(), "difficulty_level_compare: bad comparison operator")) {}

    void run() override {
        const game_state* state = game_object != nullptr ? game_object->state.get() : nullptr;
        // Without a game state the condition is 0 whatever the operator. The level is a whole
        // number, so "=" with 1.5 never holds, while ">" with 1.5 holds from 2 up.
        set_condition(state != nullptr && compare(static_cast<float>(state->difficulty), op, value));
        finish(false);
    }

    float value = 0.0f;
    int32_t op = 0;
};

// A place for a debugger's break point.
class break_point_event : public registered_event<break_point_event> {
public:
    using registered_event::registered_event;
    break_point_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    // Has no effect on the game or the condition, so it can stand between a test and its if_else.
    void run() override { finish(false); }
};

// set_max_kills(n): the score sheet counts the kills of n enemies.
class set_max_kills_event : public registered_event<set_max_kills_event> {
public:
    using registered_event::registered_event;
    set_max_kills_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), count(truncate_to_int(p[0].get_float())) {}

    void run() override {
        script_log << "set_max_kills: " << count << "\n";
        // Replaces the earlier count instead of adding to it, so the last statement run decides.
        score_table_object.max_kills = count;
        finish(false);
    }

    int32_t count = 0;
};

// score_slot(slot, "text", achieved, possible): a line of the score sheet.
class score_slot_event : public registered_event<score_slot_event> {
public:
    using registered_event::registered_event;
    score_slot_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          slot(truncate_to_int(p[0].get_float())),
          text(p[1].get_string()),
          achieved(truncate_to_int(p[2].get_float())),
          possible(truncate_to_int(p[3].get_float())) {
        // Checking here reports a bad slot when the statement is built and lets run() pass the
        // slot on untested. The valid range is 0 to entry_count - 1.
        if (slot < 0 || slot >= score_table::entry_count) raise_event_parsing_error("Illegal score slot index.");
        // A text of exactly max_text_length characters is still accepted.
        if (text.size() > static_cast<std::size_t>(score_table::max_text_length))
            raise_event_parsing_error("Score slot text too long.");
    }

    void run() override {
        script_log << "score_slot: " << slot << "," << text << "," << achieved << "," << possible << "\n";
        score_table_object.set_entry(slot, text.c_str(), achieved, possible);
        finish(false);
    }

    int32_t slot = 0;
    std::string text;
    int32_t achieved = 0;
    int32_t possible = 0;
};

// difficulty_multiplier(level, factor): the score of a level played at that
// difficulty is multiplied by it. Levels other than 0 to 3 are ignored.
class difficulty_multiplier_event : public registered_event<difficulty_multiplier_event> {
public:
    using registered_event::registered_event;
    difficulty_multiplier_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          level(truncate_to_int(p[0].get_float())),
          multiplier(p[1].get_float()) {}

    void run() override {
        script_log << "difficulty_multiplier: " << level << "," << static_cast<double>(multiplier) << "\n";
        std::array<float, 4>& factors = score_table_object.difficulty_factors;
        // The sign is tested before the cast, because -1 as a size_t would become a huge index. A
        // level of 4 is logged like any other but changes no factor.
        if (level >= 0 && level < static_cast<int32_t>(factors.size())) factors[static_cast<std::size_t>(level)] = multiplier;
        finish(false);
    }

    int32_t level = 0;
    float multiplier = 1.0f;
};

// difficulty_bounds(lowest, highest): the difficulty the damage uses is held
// between them; -1 is no bound.
class difficulty_bounds_event : public registered_event<difficulty_bounds_event> {
public:
    using registered_event::registered_event;
    difficulty_bounds_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          lowest(truncate_to_int(p[0].get_float())),
          highest(truncate_to_int(p[1].get_float())) {}

    void run() override {
        if (game_object != nullptr && game_object->state != nullptr) {
            // Both bounds are replaced together: a statement with 1 and -1 sets a lower bound and
            // also drops an upper bound set earlier.
            game_object->state->min_difficulty = lowest;
            game_object->state->max_difficulty = highest;
        }
        finish(false);
    }

    int32_t lowest = -1;
    int32_t highest = -1;
};

class set_ok_to_pick_up_limbs_event : public registered_event<set_ok_to_pick_up_limbs_event> {
public:
    using registered_event::registered_event;
    set_ok_to_pick_up_limbs_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                  const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), allowed(truncate_to_int(p[0].get_float())) {}

    // The value goes unchanged into a global, so it holds for the game as a whole and not just for
    // this thread's actors.
    void enter() override { g_limbs_pickable = allowed; }
    void run() override { finish(false); }

    int32_t allowed = 1;
};

}  // namespace

// Each static prototype is built once, on the first call, from the name that scripts use for the
// statement. A new event class in this group needs its own line here.
void register_game_control_events() {
    static const maybe_event maybe_prototype("maybe");
    static const save_game_event save_game_prototype("save_game");
    static const post_message_event post_message_prototype("post_message");
    static const set_control_scheme_event set_control_scheme_prototype("set_control_scheme");
    static const lock_control_scheme_event lock_control_scheme_prototype("lock_control_scheme");
    static const control_scheme_compare_event control_scheme_compare_prototype("control_scheme_compare");
    static const difficulty_level_compare_event difficulty_level_compare_prototype("difficulty_level_compare");
    static const break_point_event break_point_prototype("break_point");
    static const set_max_kills_event set_max_kills_prototype("set_max_kills");
    static const score_slot_event score_slot_prototype("score_slot");
    static const difficulty_multiplier_event difficulty_multiplier_prototype("difficulty_multiplier");
    static const difficulty_bounds_event difficulty_bounds_prototype("difficulty_bounds");
    static const set_ok_to_pick_up_limbs_event set_ok_to_pick_up_limbs_prototype("set_ok_to_pick_up_limbs");
}
