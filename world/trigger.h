#pragma once
// Triggers: invisible polygons that launch a script event when actors stand
// on them, leave them or walk through them, read in sets from model files.
// TODO: tripping (update), events, who, modes and arcs come with the
// triggers; this holds what the level loader and the look-ups need.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/polygonal_body.h"

class trigger {
public:
    std::array<char, 32> name{};
    int32_t mode = 0;
    int32_t who = 0;
    polygon* poly = nullptr;
    int32_t event = -1;
    int32_t enabled = 1;
    // Whether actors stood on it at the last update and the one before;
    // kept by tripping and carried by saves.
    int32_t current_state = 0;
    int32_t previous_state = 0;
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

    void open_trigger_set(const char* file_name);
    void find_trigger(const char* trigger_name, trigger_list& out);

    std::string name;
    std::vector<trigger> triggers;
};
