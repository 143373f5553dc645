#pragma once
// Loose objects in the level: thrown or dropped weapons, projectile bodies
// and severed limbs.
// TODO: the free weapon itself (a moving object carrying a limb, its list of
// 1024, tumbling, sprays, save records) comes with its own code; until then
// a severed limb stays where it was cut and nothing is made of it.
#include <cstdint>

class limb;
class room;

class free_weapon {
public:
    // A loose object of the severed subtree at the limb's place with that
    // velocity in that room; null while free weapons do not exist.
    static free_weapon* spawn_severed_limb(limb* l, float vx, float vy, float vz, room* in_room);
    // Deletes every free weapon made from the limb.
    static void delete_made_from(const limb* l);
    void set_cut_info(int32_t a, int32_t b);
};
