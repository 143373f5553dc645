#pragma once
// A fighter's tunable numbers, set by name from attribute files (.ATT): the
// shared "misc\default.att" first, then the fighter's own. Each of the 199
// keywords is bound once per fighter to one float of the attribute record,
// of the fighter itself or of one of its two arm-control blocks; a line of a
// file then multiplies, adds to or sets that float. The same bindings serve
// the Move Editor and the script event that changes an attribute.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "actors/world_item.h"

class fighter;

// Keyword rows of the table, in the order of the table.
enum attribute_index : int32_t {
    RACE = 0,
    MASS = 1,
    JUMP_STRENGTH = 2,
    JUMP_HEIGHT = 3,
    STAND_HEIGHT = 4,
    CROUCH_HEIGHT = 5,
    TUCK_HEIGHT = 6,
    ROT_RADIUS = 7,
    FACING_VEL_RATIO = 8,
    BACK_SPEED_MULT = 9,
    RUN_SPEED_MULT = 10,
    SIDE_SPEED_MULT = 11,
    SPEED = 12,
    RIGHT_ARM_STRENGTH = 13,
    LEFT_ARM_STRENGTH = 14,
    QUICKNESS = 15,
    ROTATIONAL_QUICKNESS = 16,
    DECEL_QUICKNESS_BOOST = 17,
    STABILITY = 18,
    ATTACK_SWAY = 19,
    ATT_SYNC_ARMS_TO_BODY = 20,
    ATT_LEFT_ARM_BODY_SWING = 21,
    ATT_RIGHT_ARM_BODY_SWING = 22,
    ATT_RIGHT_BLADE_AIM_RIGHT = 23,
    ATT_RIGHT_BLADE_AIM_LEFT = 24,
    ATT_LEFT_BLADE_AIM_RIGHT = 25,
    ATT_LEFT_BLADE_AIM_LEFT = 26,
    RIGHT_HANDED = 27,
    RIGHT_WRIST_PHI_PEG_LOW = 28,
    RIGHT_WRIST_PHI_PEG_HIGH = 29,
    RIGHT_WRIST_PSI_PEG_LOW = 30,
    RIGHT_WRIST_PSI_PEG_HIGH = 31,
    RIGHT_ELBOW_PHI_PEG_LOW = 32,
    RIGHT_ELBOW_PHI_PEG_HIGH = 33,
    RIGHT_BICEP_PSI_PEG_LOW = 34,
    RIGHT_BICEP_PSI_PEG_HIGH = 35,
    RIGHT_SHOULDER_PHI_PEG_LOW = 36,
    RIGHT_SHOULDER_PHI_PEG_HIGH = 37,
    RIGHT_SHOULDER_THETA_PEG_LOW = 38,
    RIGHT_SHOULDER_THETA_PEG_HIGH = 39,
    LEFT_WRIST_PHI_PEG_LOW = 40,
    LEFT_WRIST_PHI_PEG_HIGH = 41,
    LEFT_WRIST_PSI_PEG_LOW = 42,
    LEFT_WRIST_PSI_PEG_HIGH = 43,
    LEFT_ELBOW_PHI_PEG_LOW = 44,
    LEFT_ELBOW_PHI_PEG_HIGH = 45,
    LEFT_BICEP_PSI_PEG_LOW = 46,
    LEFT_BICEP_PSI_PEG_HIGH = 47,
    LEFT_SHOULDER_PHI_PEG_LOW = 48,
    LEFT_SHOULDER_PHI_PEG_HIGH = 49,
    LEFT_SHOULDER_THETA_PEG_LOW = 50,
    LEFT_SHOULDER_THETA_PEG_HIGH = 51,
    ATT_RIGHT_WRIST_PHI_SCALE = 52,
    ATT_LEFT_WRIST_PHI_SCALE = 53,
    ATT_RIGHT_WRIST_PSI_SCALE = 54,
    ATT_LEFT_WRIST_PSI_SCALE = 55,
    ATT_RIGHT_ELBOW_PHI_SCALE = 56,
    ATT_LEFT_ELBOW_PHI_SCALE = 57,
    ATT_RIGHT_BICEP_PSI_SCALE = 58,
    ATT_LEFT_BICEP_PSI_SCALE = 59,
    ATT_RIGHT_SHOULDER_PHI_SCALE = 60,
    ATT_LEFT_SHOULDER_PHI_SCALE = 61,
    ATT_RIGHT_SHOULDER_THETA_SCALE = 62,
    ATT_LEFT_SHOULDER_THETA_SCALE = 63,
    ATT_RIGHT_WRIST_PHI_RANGE = 64,
    ATT_LEFT_WRIST_PHI_RANGE = 65,
    ATT_RIGHT_WRIST_PSI_RANGE = 66,
    ATT_LEFT_WRIST_PSI_RANGE = 67,
    ATT_RIGHT_ELBOW_PHI_RANGE = 68,
    ATT_LEFT_ELBOW_PHI_RANGE = 69,
    ATT_RIGHT_BICEP_PSI_RANGE = 70,
    ATT_LEFT_BICEP_PSI_RANGE = 71,
    ATT_RIGHT_SHOULDER_PHI_RANGE = 72,
    ATT_LEFT_SHOULDER_PHI_RANGE = 73,
    ATT_RIGHT_SHOULDER_THETA_RANGE = 74,
    ATT_LEFT_SHOULDER_THETA_RANGE = 75,
    RIGHT_PSI_LOW = 76,
    RIGHT_PSI_CENTER = 77,
    RIGHT_PSI_HIGH = 78,
    RIGHT_THETA_LOW = 79,
    RIGHT_THETA_CENTER = 80,
    RIGHT_THETA_HIGH = 81,
    RIGHT_RHO_LOW = 82,
    RIGHT_RHO_CENTER = 83,
    RIGHT_RHO_HIGH = 84,
    LEFT_PSI_LOW = 85,
    LEFT_PSI_CENTER = 86,
    LEFT_PSI_HIGH = 87,
    LEFT_THETA_LOW = 88,
    LEFT_THETA_CENTER = 89,
    LEFT_THETA_HIGH = 90,
    LEFT_RHO_LOW = 91,
    LEFT_RHO_CENTER = 92,
    LEFT_RHO_HIGH = 93,
    RIGHT_TM_PSI_LOW = 94,
    RIGHT_TM_PSI_CENTER = 95,
    RIGHT_TM_PSI_HIGH = 96,
    RIGHT_TM_THETA_LOW = 97,
    RIGHT_TM_THETA_CENTER = 98,
    RIGHT_TM_THETA_HIGH = 99,
    RIGHT_TM_RHO_LOW = 100,
    RIGHT_TM_RHO_CENTER = 101,
    RIGHT_TM_RHO_HIGH = 102,
    LEFT_TM_PSI_LOW = 103,
    LEFT_TM_PSI_CENTER = 104,
    LEFT_TM_PSI_HIGH = 105,
    LEFT_TM_THETA_LOW = 106,
    LEFT_TM_THETA_CENTER = 107,
    LEFT_TM_THETA_HIGH = 108,
    LEFT_TM_RHO_LOW = 109,
    LEFT_TM_RHO_CENTER = 110,
    LEFT_TM_RHO_HIGH = 111,
    RIGHT_BM_PSI_LOW = 112,
    RIGHT_BM_PSI_CENTER = 113,
    RIGHT_BM_PSI_HIGH = 114,
    RIGHT_BM_THETA_LOW = 115,
    RIGHT_BM_THETA_CENTER = 116,
    RIGHT_BM_THETA_HIGH = 117,
    RIGHT_BM_RHO_LOW = 118,
    RIGHT_BM_RHO_CENTER = 119,
    RIGHT_BM_RHO_HIGH = 120,
    LEFT_BM_PSI_LOW = 121,
    LEFT_BM_PSI_CENTER = 122,
    LEFT_BM_PSI_HIGH = 123,
    LEFT_BM_THETA_LOW = 124,
    LEFT_BM_THETA_CENTER = 125,
    LEFT_BM_THETA_HIGH = 126,
    LEFT_BM_RHO_LOW = 127,
    LEFT_BM_RHO_CENTER = 128,
    LEFT_BM_RHO_HIGH = 129,
    MAIN_NOSE_X = 130,
    MAIN_NOSE_Y = 131,
    MAIN_NOSE_Z = 132,
    OFF_NOSE_X = 133,
    OFF_NOSE_Y = 134,
    OFF_NOSE_Z = 135,
    BLADE_AIM_HELPER_SPEED = 136,
    BLADE_AIM_LOW_SPEED = 137,
    TIME_DOWN = 138,
    TIME_RISING = 139,
    ELASTICITY = 140,
    MAX_FLIP_RATE = 141,
    QUICK_THRUST = 142,
    QUICK_DIST = 143,
    QUICK_FOOT_LIFT = 144,
    PRE_JUMP_HUNCH = 145,
    CHEST_TILT_SCALE = 146,
    BASE_CHEST_TILT = 147,
    STANCE_BODY_THETA = 148,
    STANCE_INTERFOOT_PCT = 149,
    STANCE_INTRAFOOT_Z = 150,
    STANCE_FOOT_DISP = 151,
    STANCE_FOOT_H_DISP = 152,
    STANCE_FOOT_FORWARD = 153,
    STANCE_HUNCH_ANGLE = 154,
    STANCE_EXIT_SPEED = 155,
    STANCE_BOUNCE = 156,
    STANCE_SWAY = 157,
    STANCE_CROUCH = 158,
    STANCE_DEFAULT_OFFSET_X = 159,
    STANCE_DEFAULT_OFFSET_Z = 160,
    GAIT_BOUNCE = 161,
    GAIT_LATERAL_SWAY = 162,
    GAIT_PACE_LENGTH = 163,
    GAIT_ARM_SWING_SCALE = 164,
    MAX_FOOT_SPAN = 165,
    MIN_FOOT_SPAN = 166,
    GAIT_PACE_LENGTH_MAX_SPEED = 167,
    GAIT_FOOT_LIFT_PCT = 168,
    GAIT_FOOT_H_DISP = 169,
    BLEEDS = 170,
    BLOOD_COLOR_RED = 171,
    BLOOD_COLOR_GREEN = 172,
    BLOOD_COLOR_BLUE = 173,
    DEFAULT_STANCE = 174,
    VCYLINDER_YADJUST = 175,
    VCYLINDER_MIN_HEIGHT = 176,
    VCYLINDER_MAX_HEIGHT = 177,
    VCYLINDER_RADIUS = 178,
    VCYLINDER_YMIDFACTOR = 179,
    HANDLE_X = 180,
    HEAD_SPEED = 181,
    CAN_SWIM = 182,
    SWIM_DEPTH = 183,
    WATER_LAUNCH_STRENGTH = 184,
    WATER_NATIVE = 185,
    THROWING_ACCURACY = 186,
    BODY_CAPSULE_BASE_Y_ADJUST = 187,
    BODY_CAPSULE_END_Y_ADJUST = 188,
    TREAD_WATER_TIME = 189,
    SIZE = 190,
    IMMORTAL = 191,
    TWO_FISTED = 192,
    STATIC_WRIST_AIMING = 193,
    PEACEFUL = 194,
    USE_OLD_RESIZING = 195,
    MAX_DAMAGE = 196,
    BREAKS_THINGS = 197,
    ARM_STRENGTH_BOOST = 198,
};

inline constexpr int32_t attribute_count = 199;

class attribute_table {
public:
    static constexpr size_t name_size = 40;
    // Fills the keyword table; once at start-up (the lookups fill it on
    // first use too).
    static void build_names();
    // Index 0 to 198 without regard to case; -1 when quiet, else
    // runtime_error "Invalid attribute: %s".
    static int32_t find(const char* name, int32_t quiet);
    static const char* name(int32_t index);
};

// One keyword's targets.
struct attribute_binding {
    int32_t count = -1;
    std::array<float*, 4> targets{};
};

// The AI objective record (57 words).
// TODO: its fields come with the AI objectives.
using ai_objective_record = std::array<int32_t, 57>;

// A tether or a position lock: four words and an entity id.
// TODO: their meaning comes with the tethers and position locks.
struct tether_record {
    std::array<int32_t, 4> words{};
    int32_t entity = -1;
};

// The four items a fighter carries. Each slot names the world-item row it
// took (an index into the game state's rows, -1 none) and keeps a copy of
// that row and the item type's name, so that the pouch outlives its rows.
struct pouch {
    static constexpr int32_t capacity = 4;
    static constexpr size_t name_size = 32;
    void clear();
    std::array<int32_t, capacity> rows{-1, -1, -1, -1};
    std::array<world_item, capacity> copies{};
    std::array<std::array<char, name_size>, capacity> names{};
    std::array<int32_t, capacity> marks{};
    std::array<int32_t, capacity> words{};
    int32_t count = 0;
};

class actor_attributes {
public:
    static constexpr int32_t binding_capacity = 200;
    static constexpr int32_t limb_rows = 48;
    static constexpr int32_t limb_bytes_per_row = 64;
    static constexpr size_t name_size = 40;
    // An attribute no file has set; the .ALL dump writes it as "-9999".
    static constexpr float unset = 7777.0f;
    static constexpr int32_t file_version = 1;

    actor_attributes();

    // Binds every keyword to its target (unbinding all first); with
    // mark_unset each target becomes 7777.0 as it is bound. The right-hand
    // keywords go to block 0 when RIGHT_HANDED is non-zero (sign ignored)
    // when the binding starts, else to block 1.
    void bind_all(int32_t mark_unset);
    float get(int32_t index) const;
    // '*' multiplies, '+' adds, '=' sets; another op changes nothing.
    void apply(int32_t index, char op, float value);
    // An unknown keyword ends the load with runtime_error
    // "Invalid attribute: %s" and the file's name.
    void read_file(const char* path);
    // "misc\default.att", then the values derived from the body.
    void load_defaults();
    // The Move Editor's dump "<folder>\<folder>.ALL".
    void write_all();
    void set_limb_byte(int32_t limb, int32_t index, uint8_t value);
    uint8_t limb_byte(int32_t limb, int32_t index) const;

    float& value(int32_t index) { return values[static_cast<size_t>(index)]; }
    float value(int32_t index) const { return values[static_cast<size_t>(index)]; }

    fighter* owner = nullptr;
    std::array<char, name_size> name{};
    float hit_points = 0.0f;
    float max_hit_points = 0.0f;
    // The keywords kept in the record, by keyword row (rows bound elsewhere
    // stay unused).
    std::array<float, attribute_count> values{};
    std::array<float, limb_rows> limb_armour{};
    std::array<float, limb_rows> limb_hit_points{};
    std::array<float, limb_rows> limb_max_hit_points{};
    // The word before the armour bonus, cleared by the stats reader.
    float armour_lead = 0.0f;
    float armour_bonus = 0.0f;
    int32_t blood_color_index = 0;
    int32_t hidden = 0;
    int32_t paralyzed = 0;
    int32_t alive = 0;
    int32_t landed = 0;
    tether_record tether{};
    tether_record position_lock{};
    // The cap of damage taken in one hit; -1 = none.
    int32_t max_damage_takeable = -1;
    // What the damage of this fighter's blade hits is multiplied by (a
    // console code raises it); the saved record does not keep it.
    float damage_factor = 1.0f;
    ai_objective_record ai_objective{};
    ::pouch pouch{};
    std::array<std::array<uint8_t, limb_bytes_per_row>, limb_rows> limb_bytes{};
    std::array<attribute_binding, binding_capacity> bindings{};
    int32_t bound_count = 0;

    // --- The saved record (saves and the hero carried between levels) ---
    // 8652 little-endian bytes. The owner and the bindings are addresses of
    // the running fighter: the record keeps no pointer, and whoever takes a
    // record back sets the owner and binds again.
    static constexpr size_t record_size = 8652;
    void write_record(std::span<uint8_t, record_size> out) const;
    void read_record(std::span<const uint8_t, record_size> in);
    // What a record read from a file must hold before it is taken: a pouch
    // count of 0 to 4 and its rows -1 or within the state's 50 rows.
    static bool record_valid(std::span<const uint8_t, record_size> in);
};
