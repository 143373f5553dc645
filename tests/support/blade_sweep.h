#pragma once
// A blade's swept triangle set by hand (the base, the old tip, the new tip),
// for the contact tests that place blades where they want them.
#include "actors/weapon.h"
#include "base/math/vec3.h"

namespace test_support {

inline void set_sweep(weapon& w, const vec3& a, const vec3& b, const vec3& c) {
    for (blade_triangle* t : {&w.sweep, &w.edge_sweep}) {
        t->vertices[0].model = a;
        t->vertices[1].model = b;
        t->vertices[2].model = c;
        t->compute_plane();
    }
}

}  // namespace test_support
