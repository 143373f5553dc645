#pragma once
// Writers of a fighter's text files, for the sample data and the tests: the
// body (.act, version 4 or older) with its materials (.mas), the stats
// (.sta), attribute files (.ATT) and weapons (.WPN). Each writes what it is
// given, including files a reader must refuse.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/math/vec3.h"

namespace writers {

struct act_limb {
    // Model files relative to the actor's folder; the last is current.
    std::vector<std::string> bodies;
    vec3 offset{};
    std::string name;
    std::string material = "flesh";
    std::vector<act_limb> children;
    // Written in place of the real child count when set.
    std::optional<int32_t> child_count_field;
};

struct act_file {
    int32_t version = 4;
    std::array<std::string, 4> leading{"0", "0", "0", "0"};
    act_limb root;
    // Stems ending in a digit: 3, 3, 2, 2 numbered sounds, then three single.
    std::array<std::string, 7> sounds{"cry1", "hurt1", "die1", "grunt1", "step1", "splash1", "swim1"};

    std::string text() const;
    // One material per limb in the same depth-first order.
    std::string mas_text() const;
    // path without extension: writes path.act and path.mas.
    bool save(const std::filesystem::path& path) const;
};

struct sta_limb {
    float armour = 0.0f;
    float hit_points = 0.0f;
    int32_t severable = 0;
};

struct sta_file {
    std::string name;
    float hit_points = 100.0f;
    float right_handed = 1.0f;
    float mass = 70.0f;
    int32_t ai_info_code = 0;
    // In slot order of the limbs the body has.
    std::vector<sta_limb> limbs;

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

struct att_line {
    std::string name;
    std::string op = "=";
    float value = 0.0f;
};

struct att_file {
    std::vector<att_line> lines;
    bool end = true;

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

struct wpn_file {
    std::string name = "sword";
    int32_t type = 0;
    float mass = 2.0f;
    vec3 weapon_tip{};
    vec3 blade_tip{};
    vec3 base_point{};
    float dist_to_blade_base = 0.2f;
    int32_t default_mode = 0;
    int32_t double_sided = 1;
    int32_t two_handed = 0;
    int32_t edged = 1;
    std::array<float, 3> damage_factors{1.0f, 1.0f, 0.2f};
    std::string directory = "-";
    std::string color_file = "-";
    std::string rigid_file = "-";

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

// The number of limbs of a body.
int32_t act_limb_count(const act_limb& root);

}  // namespace writers
