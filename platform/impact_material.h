#pragma once
// Materials of solid things and the sounds of their blows: nine materials,
// of which the first six sound when they strike; "sounds\sounds.lst" names
// the 6 x 9 impact sounds, loaded while a material has users.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "platform/sound_system.h"

inline constexpr int32_t material_count = 9;
inline constexpr int32_t sounding_material_count = 6;
inline constexpr std::size_t impact_name_size = 8;  // at most 7 characters

struct material_row {
    const char* name;
    int32_t speed_scaled;
    int32_t speed_threshold;
    int32_t hardness;
    int32_t users;
};
extern std::array<material_row, material_count> g_materials;
extern std::array<std::array<std::array<char, impact_name_size>, material_count>, sounding_material_count>
    g_impact_names;
extern std::array<std::array<sample_ref, material_count>, sounding_material_count> g_impact_samples;
extern int32_t g_impact_list_unread;

class impact_material {
public:
    // "straw".
    impact_material();
    // By name, without regard to case; an unknown name stops the program.
    explicit impact_material(const char* name);
    impact_material(const impact_material& other);
    impact_material& operator=(const impact_material& other);
    ~impact_material();

    static impact_material from_index(int32_t index);
    static int32_t load_impact_sounds(const char* name);
    static int32_t hardness_product(const impact_material& a, const impact_material& b);

    impact_material& copy(const impact_material& other) { return *this = other; }
    impact_material& assign(const impact_material& other) { return *this = other; }
    void release();
    bool operator==(const impact_material& other) const { return index == other.index; }

    // On the striking material: other is the material struck, point the
    // place in the world, speed the closing speed.
    void play_impact_sound(const impact_material& other, const vec3& point, float speed) const;

    int32_t index = -1;

private:
    struct by_index {};
    impact_material(int32_t value, by_index);
};
