/*
 * Turns limb names into row numbers and back through one constant table. The order matters: the
 * limb_row constants repeat these positions, so "HEAD" must stay at 15 and "HELD_LIMB_0" at 42.
 */
#include "actors/limb_names.h"

#include "base/name_compare.h"

const std::array<const char*, limb_name_count> limb_names = {
    "WAIST",         "RIGHT_THIGH",   "RIGHT_SHIN",     "RIGHT_FOOT",      "LEFT_THIGH",    "LEFT_SHIN",
    "LEFT_FOOT",     "TORSO",         "RIGHT_BICEP",    "RIGHT_FOREARM",   "RIGHT_HAND",    "LEFT_BICEP",
    "LEFT_FOREARM",  "LEFT_HAND",     "NECK",           "HEAD",            "ABDOMEN",       "RIGHT_SHOULDER",
    "LEFT_SHOULDER", "SHEATHED_WEAPON", "LUGGAGE_2H",   "SEG_00",          "SEG_01",        "SEG_02",
    "SEG_03",        "SEG_04",        "SEG_05",         "SEG_06",          "SEG_07",        "SEG_08",
    "SEG_09",        "SEG_10",        "SEG_11",         "SEG_12",          "SEG_13",        "SEG_14",
    "CLUTCH_SEG_00", "CLUTCH_SEG_01", "CLUTCH_SEG_02",  "CLUTCH_SEG_03",   "CLUTCH_SEG_04", "CLUTCH_SEG_05",
    "HELD_LIMB_0",   "HELD_LIMB_1",   "HELD_LIMB_2",    "HELD_LIMB_3",     "HELD_LIMB_4",   "HELD_LIMB_5",
};

// Scans from row 0 and gives the first match, so "left_foot" gives 6. A null name and an unknown
// one both give -1, which limb_name turns into an empty text.
int32_t find_limb_name(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < limb_name_count; ++i)
        if (equal_no_case(limb_names[static_cast<size_t>(i)], name)) return i;
    return -1;
}

const char* limb_name(int32_t row) {
    return row >= 0 && row < limb_name_count ? limb_names[static_cast<size_t>(row)] : "";
}
