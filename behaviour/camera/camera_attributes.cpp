/*
 * Translates between a camera attribute's name and its index through one constant table, in which
 * a name's position is its index. Searching by name walks the table, searching by index reads it
 * directly, and input that matches nothing gives -1 or null for the caller to test. The values
 * themselves are not here but in the camera's attributes array, addressed by the same index. A
 * name inserted, removed or moved shifts the indices after it, so the table must change together
 * with the constants that address it. Too few names would leave null entries at the end, which the
 * string comparison cannot take.
 */
#include "behaviour/camera/camera_attributes.h"

#include <array>
#include <cstring>

namespace {

// In index order: scripts and the file address the attributes by these.
constexpr std::array<const char*, camera_attribute_count> names{
    "CHANGE_ROOM_MARGIN",
    "MOVE_LATENCY_FACTOR",
    "FOCUS_LATENCY_FACTOR",
    "MAX_MOVE_SPEED",
    "MAX_FOCUS_SPEED",
    "MCD_LATENCY_FACTOR",
    "RAISED_DISTANCE",
    "FIXED_DISTANCE",
    "FIXED_MCSPHERE_FACTOR",
    "FOCUS_IN_RADIUS_SQ",
    "FOCUS_OUT_RADIUS_SQ",
    "FOCUS_IN_VERTICAL",
    "FOCUS_OUT_VERTICAL",
    "FOCUS_ADD_IN_RADIUS_SQ",
    "FOCUS_ADD_OUT_RADIUS_SQ",
    "FOCUS_ADD_IN_VERTICAL",
    "FOCUS_ADD_OUT_VERTICAL",
    "MAIN_ENEMY_STICK_MARGIN",
    "MAIN_ENEMY_DEAD_DELAY",
    "LAST_ENEMY_DEAD_DELAY",
    "VERTICAL_FOCUS_FACTOR",
    "COMBAT_VC_YSCALE",
    "COMBAT_VC_YMARGIN",
    "COMBAT_MINCAMSPHERE_FACTOR",
    "COMBAT_MINCAMHICYL_FACTOR",
    "COMBAT_MINCAMLOCYL_FACTOR",
    "COMBAT_MIN_HERO_VEL_FOR_ADJUST",
    "COMBAT_HERO_VEL_ADJUST_FACTOR",
    "COMBAT_FOCUS_DIST_FACTOR",
    "COMBAT_MIN_FACTOR_FOR_HTAN_ADJ",
    "COMBAT_HORIZONTAL_TANGENT_BASE",
    "COMBAT_HORIZONTAL_TANGENT_ADJ",
    "COMBAT_VERTICAL_TANGENT",
    "COMBAT_MIN_TARGET_FACTOR",
    "COMBAT_MOVE_IN_LATENCY_FACTOR",
    "COMBAT_MOVE_OUT_LATENCY_FACTOR",
    "OTS_VC_YSCALE",
    "OTS_VC_YMARGIN",
    "OTS_MINCAMSPHERE_FACTOR",
    "OTS_MINCAMHICYL_FACTOR",
    "OTS_MINCAMLOCYL_FACTOR",
    "OTS_VERTICAL_TANGENT",
    "OTS_MAX_FLOOR_COSINE",
    "OTS_RAISED_TANGENT",
    "OTS_FIXED_TANGENT",
    "WIN_VC_YSCALE",
    "WIN_VC_YMARGIN",
    "WIN_MINCAMSPHERE_FACTOR",
    "WIN_MINCAMHICYL_FACTOR",
    "WIN_MINCAMLOCYL_FACTOR",
    "WIN_FOCUS_YFACTOR",
    "WIN_VERTICAL_TANGENT",
    "WIN_DELAY_TIME",
    "LOSE_DELAY_TIME",
    "RESET_DELAY_TIME",
    "MIN_CPOS_YD",
    "MIN_FOCUS_YD",
    "MIN_CPOS_XZD",
    "MIN_FOCUS_XZD",
    "SCOUTCAM_MIN_YD",
    "SCOUTCAM_MIN_XZD",
    "TARGET_STABILITY_THRESHOLD",
    "CLIPPED_TARGET_HATE_FACTOR",
    "LOOK_AROUND_FOCUS_DIST",
    "LOOK_AROUND_TARGET_DIST",
    "LOOK_AROUND_VTAN",
    "LOOK_AROUND_THETA_VEL",
    "LOOK_AROUND_PSI_VEL",
    "LOOK_AROUND_THETA_MIN",
    "LOOK_AROUND_THETA_MAX",
    "LOOK_AROUND_PSI_MIN",
    "LOOK_AROUND_PSI_MAX",
    "LOOK_AROUND_MOVE_LATENCY",
    "LOOK_AROUND_FOCUS_LATENCY",
};

}  // namespace

// The match is exact and respects case: "MOVE_LATENCY_FACTOR" gives 1, "move_latency_factor" gives
// -1. Null is turned away first because strcmp may not be given it.
int32_t find_camera_attribute(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (std::strcmp(names[i], name) == 0) return static_cast<int32_t>(i);
    return -1;
}

// The pointer is to a string literal, so it stays valid for the whole run and is not to be freed.
const char* camera_attribute_name(int32_t index) {
    if (index < 0 || index >= camera_attribute_count) return nullptr;
    return names[static_cast<size_t>(index)];
}
