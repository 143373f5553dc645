#include "behaviour/scripts/control_binding.h"

namespace {

struct control_row {
    int32_t id;
    const char* name;
};

// Id 41 has a binding slot but no name.
constexpr std::array<control_row, 49> k_control_names{{
    {0, "MOVE_FORWARD_KEY"},     {1, "MOVE_BACKWARD_KEY"},   {2, "SPIN_RIGHT_KEY"},
    {3, "SPIN_LEFT_KEY"},        {4, "SIDESTEP_RIGHT_KEY"},  {5, "SIDESTEP_LEFT_KEY"},
    {6, "CROUCH_KEY"},           {7, "JUMP_KEY"},            {8, "CLIMB_KEY"},
    {9, "SHEATHE_KEY"},          {10, "ACTION_KEY"},         {11, "WEAPON_UP"},
    {12, "WEAPON_UP_RIGHT"},     {13, "WEAPON_RIGHT"},       {14, "WEAPON_DOWN_RIGHT"},
    {15, "WEAPON_DOWN"},         {16, "WEAPON_DOWN_ALT"},    {17, "WEAPON_DOWN_LEFT"},
    {18, "WEAPON_LEFT"},         {19, "WEAPON_UP_LEFT"},     {20, "WEAPON_EXTEND_KEY"},
    {21, "WEAPON_BLOCK_KEY"},    {22, "ARCADE_BLOCK_KEY0"},  {23, "ARCADE_BLOCK_KEY1"},
    {24, "ARCADE_BLOCK_KEY2"},   {25, "ARCADE_ATTACK_KEY0"}, {26, "ARCADE_ATTACK_KEY1"},
    {27, "ARCADE_ATTACK_KEY2"},  {28, "CUSTOM_MOVE_KEY0"},   {29, "CUSTOM_MOVE_KEY1"},
    {30, "CUSTOM_MOVE_KEY2"},    {31, "CUSTOM_MOVE_KEY3"},   {32, "SHOW_LIMB_DAMAGE"},
    {33, "SHOW_COMPASS"},        {34, "SHOULDER_CAM"},       {35, "SCOUT_CAM"},
    {36, "CAM_ZOOM_IN"},         {37, "CAM_ZOOM_OUT"},       {38, "CAM_LOOK_AROUND"},
    {39, "USE_ITEM_KEY"},        {40, "DROP_ITEM_KEY"},      {42, "ENEMY_TOGGLE_KEY"},
    {43, "SELECT_ENEMY_TOGGLE_KEY"}, {44, "TUMBLE_KEY"},     {45, "JETPACK_KEY"},
    {46, "HOVER_KEY"},           {47, "DRAW_PROJECTILE_KEY"}, {48, "RELEASE_PROJECTILE_KEY"},
    {49, "RESET_ELEV_KEY"},
}};

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_without_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (*a == '\0') return true;
    }
}

}  // namespace

int32_t key_id_from_name(const char* name) {
    if (name == nullptr) return 41;
    for (const control_row& row : k_control_names)
        if (same_without_case(row.name, name)) return row.id;
    return -1;
}
