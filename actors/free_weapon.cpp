#include "actors/free_weapon.h"

free_weapon* free_weapon::spawn_severed_limb(limb*, float, float, float, room*) { return nullptr; }

void free_weapon::delete_made_from(const limb*) {}

void free_weapon::set_cut_info(int32_t, int32_t) {}
