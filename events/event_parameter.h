#pragma once
// One parameter of a script statement, typed by its first character: an event
// name (a letter), a number (a digit, '-' or '.'), a quoted string, a bit
// string in [ ], a position in < > or an entity name after '$'. Events read
// them back with the getter of the kind they expect.
#include <cstdint>
#include <string>

#include "events/script_position.h"

class script_reader;

class event_parameter {
public:
    enum kind_code : uint8_t { none = 0, number = 1, text = 2, position = 3, bit_string = 4, name = 5, entity = 6 };

    event_parameter() = default;
    // Reads one parameter at the reader's position.
    static event_parameter parse(script_reader& reader, int32_t index);

    static event_parameter of_float(int32_t index, float value);
    static event_parameter of_string(int32_t index, const std::string& value);
    static event_parameter of_event_name(int32_t index, int32_t event_id);
    static event_parameter of_position(int32_t index, const script_position& value);
    static event_parameter of_bits(int32_t index, uint32_t value);
    static event_parameter of_entity(int32_t index, int32_t entity_id);
    // A missing parameter at a place of a list.
    static event_parameter missing(int32_t index);

    // Each throws its message with the index on another kind ("Expected
    // float in parameter %d" as a plain runtime_error, the others as event
    // parsing errors).
    float get_float() const;
    const char* get_string() const;
    script_position get_position() const;
    uint32_t get_bits() const;
    int32_t get_event_name() const;
    int32_t get_entity() const;

    kind_code kind = none;
    int32_t index = -1;

private:
    float number_ = 0.0f;
    std::string text_;
    script_position position_{};
    uint32_t bits_ = 0;
    int32_t id_ = -1;  // event id or entity-name id
};

// A script number as a whole number: truncated toward zero, and held at the
// ends of the 32-bit range (NaN gives 0).
int32_t truncate_to_int(float value);
