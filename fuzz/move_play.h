#pragma once
// What the move readers' targets share: a fighter with two limbs to play a
// loaded script onto, every apply operation run each step, and the fatal
// stops a reader may reach turned into an exception.
#include <memory>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "base/global.h"
#include "behaviour/scripts/move_script.h"

namespace fuzz {

struct move_stop_reached {};

inline fighter& move_fighter() {
    static fighter f;
    static limb torso, head;
    static const bool ready = [] {
        f.limb_table[7] = &torso;
        f.limb_table[15] = &head;
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, [] { throw move_stop_reached{}; });
        return true;
    }();
    (void)ready;
    return f;
}

// Every frame once (bounded by the frame limit), with every apply operation.
inline void play_all(move_script& s) {
    fighter& f = move_fighter();
    s.set_actor(&f);
    s.rewind();
    for (int32_t step = 0; step < 1100 && s.is_active() != 0; ++step) {
        f.current_script = &s;
        s.tick();
        s.apply_group_32();
        s.apply_position_group();
        s.apply_root_transform();
        s.apply_limb_transforms();
        s.apply_body_group();
        s.apply_primary_arm(step & 1);
        s.apply_secondary_arm(step & 1);
        s.call_frame_hook();
        vec3 p{};
        so3 r{};
        s.get_sweet_spot(p, r);
    }
    s.set_actor(nullptr);
}

}  // namespace fuzz
