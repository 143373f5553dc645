#pragma once
// Triggers: invisible polygons that launch a script event when actors stand
// on them, leave them or walk through them, read in sets from model files.
// The game step updates every set once a step after the first ten.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/polygonal_body.h"

class actor;
class cast;

class trigger {
public:
    static constexpr int32_t rising_edge = 0;
    static constexpr int32_t falling_edge = 1;
    static constexpr int32_t low = 2;
    static constexpr int32_t high = 3;
    static constexpr int32_t pass_through = 4;

    static constexpr int32_t anyone = 0;
    static constexpr int32_t hero_only = 1;
    static constexpr int32_t npc_only = 2;

    // The members' own values are those of a reset.
    trigger() = default;

    // Every field cleared, then rising edge, needs action, the full arc,
    // enabled and no event.
    void reset() { *this = trigger{}; }
    void set_event(int32_t event_id) { event = event_id; }
    // Tags the polygon as a trigger's (tag 5, kind 0) and takes its box.
    void set_polygon(polygon* p);
    // The box of the polygon's vertices where they are now (world positions).
    void compute_box();
    // Degrees of the file, kept in 255ths of a turn.
    void set_arc(float from_degrees, float to_degrees);
    // Once a step: trips, decides by the mode whether to fire, and launches
    // the event when it fires and is enabled.
    void update();
    // The first actor of the cast that trips the trigger now, or null.
    actor* find_tripper() const;

    std::array<char, 32> name{};
    int32_t mode = rising_edge;
    int32_t who = anyone;
    // 1: only an actor that asks to use something trips it.
    int32_t needs_action = 1;
    polygon* poly = nullptr;
    int32_t tripper_id = 0;
    actor* tripper = nullptr;
    float arc_from = 0.0f;
    float arc_to = 255.0f;
    int32_t fires_once = 0;
    vec3 box_min{};
    vec3 box_max{};
    int32_t enabled = 1;
    int32_t event = -1;
    // Whether it was tripped at the latest update and the one before; saves
    // carry both.
    int32_t current_state = 0;
    int32_t previous_state = 0;
    // Set while the trigger's set is carried by a fixture: the box is taken
    // anew from where the polygon is at every update.
    int32_t moving = 0;

private:
    void launch();
};

// The caller sets the capacity; appending stops there.
struct trigger_list {
    int32_t capacity = 0;
    int32_t count = 0;
    trigger** entries = nullptr;
};

class trigger_set : public polygonal_body {
public:
    trigger_set(const char* file_name, float x, float y, float z);
    ~trigger_set() override;

    // A file that is not there stops the program; a broken one throws the
    // reader's file_error.
    void open_trigger_set(const char* file_name);
    void update();
    void find_trigger(const char* trigger_name, trigger_list& out);

    std::string name;
    std::vector<trigger> triggers;
};
