/*
 * Builds a tentacle from its two files and answers questions about its limbs. load() walks the
 * limb tree into segments_, then derives tension, mass, servo limits and reach from each segment's
 * share of the chain. The limb queries take a slot of the limb table and go through
 * segment_of_limb(), so a limb off the chain reads as having no hit points. A segment outlives its
 * limb: on_limb_deleted() only clears the pointer, and the links, lengths and indices of the chain
 * stay as they were.
 */
#include "actors/tentacle.h"

#include <cmath>
#include <cstring>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"
#include "world/room.h"

namespace {

// The tentacle looks for its room this far above its root: the root sits
// on the floor of its pit.
constexpr float room_probe_height = 200.0f;
constexpr float recovery_share = 0.002f;

// The first child in slot order: the chain goes on through it.
limb* first_child(const limb& l) {
    for (limb* c : l.children)
        if (c != nullptr) return c;
    return nullptr;
}

}  // namespace

tentacle::tentacle(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id)
    : actor(x, y, z, env, actor_number, name_id) {
    grip_orientation.set_identity();
    team = -2;
    brain = nullptr;
}

tentacle::~tentacle() {
    // A fighter still in the clutch falls free of it; so does one a rest
    // state took from the clutch without telling it.
    if (held_actor != nullptr && held_actor->holder == this) held_actor->drop_holds();
    held_actor = nullptr;
    if (environment != nullptr && environment->cast != nullptr)
        for (auto& f : environment->cast->actors)
            if (f != nullptr && f->holder == this) f->drop_holds();
    first_segment = clutch_segment = nullptr;
    segments_.clear();
}

void tentacle::load(const char* name) {
    const std::string n = name != nullptr ? name : "";
    const std::string path = n + "\\" + n;
    const std::string act_name = path + ".act";
    token_file act(act_version);
    act.open(act_name.c_str());
    char word[token_file::line_size]{};
    for (int32_t i = 0; i < 4; ++i) act.next_token(word);
    load_body(act, path.c_str(), "", 0);
    act.close();

    token_file sta(sta_version);
    sta.open((path + ".sta").c_str());
    char line[token_file::line_size]{};
    sta.read_line(line);
    sta.read_float(stiffness);
    sta.read_float(total_mass_read);
    sta.read_float(segment_armour);
    sta.close();
    strength = stiffness;

    // The chain: from the root down each limb's first child.
    segments_.clear();
    first_segment = clutch_segment = nullptr;
    const int32_t clutch_row = find_limb_name("CLUTCH_SEG_00");
    tentacle_segment* previous = nullptr;
    int32_t index = 0;
    for (limb* l = limb_tree.get(); l != nullptr; l = first_child(*l)) {
        // Tested before the segment is made: index 21 would be the 22nd limb.
        if (index >= segment_capacity)
            throw file_error("More than " + std::to_string(segment_capacity) + " tentacle segments in " + act_name);
        auto made = std::make_unique<tentacle_segment>();
        tentacle_segment& s = *made;
        s.limb = l;
        s.index = index++;
        s.previous = previous;
        if (previous != nullptr) previous->next = &s;
        if (const limb* child = first_child(*l)) {
            s.length = vec3::length(child->offset);
        } else if (l->body != nullptr) {
            vec3 top{};
            l->body->local_max(top);
            s.length = top.y;
        }
        // The clutch starts at the first limb with this row. A chain without one leaves
        // clutch_segment null, and can_grab is then 0.
        if (l->id == clutch_row && clutch_segment == nullptr) clutch_segment = &s;
        // Tentacle limbs never come off as severed limbs.
        l->severable = 0;
        if (first_segment == nullptr) first_segment = &s;
        previous = &s;
        segments_.push_back(std::move(made));
    }

    can_grab = clutch_segment != nullptr ? 1 : 0;
    grab_cooldown = 0;
    total_length = 0.0f;
    for (const auto& s : segments_) total_length += s->length;
    // Every share of the chain divides by its length.
    if (!(total_length > 0.0f) || !std::isfinite(total_length))
        throw file_error("A tentacle of no length in " + act_name);
    float c = 0.0f;
    for (const auto& p : segments_) {
        tentacle_segment& s = *p;
        c += s.length;
        // f grows from just over 1/3 near the root to 1 at the tip, so the far segments bend
        // further. With four segments of 50 the total is 200: the first has c = 50 and f = (100 +
        // 200) / 600 = 0.5, giving limits of 20 and 23 either way, while the tip has f = 1 and
        // gets 40 and 46.
        const float f = (2.0f * c + total_length) / (3.0f * total_length);
        s.tension = s.full_tension = stiffness;
        s.mass = s.length / total_length * total_mass_read;
        s.armour = segment_armour;
        for (joint* j : {&s.bend, &s.lift})
            j->servo.init(f * f * 0.16f, (1.0f - f * f) * 0.3f + 0.6f, -40.0f * f, 0.0f, 40.0f * f, -46.0f * f,
                          46.0f * f);
        joint* link = s.previous != nullptr ? &s.previous->lift : nullptr;
        // Both joints of a segment link to the lift of the one before it. The length passed runs
        // from this segment's start to the tip: with four segments of 50, 50 - 50 + 200 = 200 at
        // the root and 50 - 200 + 200 = 50 at the tip.
        for (joint* j : {&s.bend, &s.lift})
            j->setup(link, nullptr, s.limb, 0.0f, 0.0f, 1.0f, s.length - c + total_length, s.mass, 0.0f, 0.0f, 0.75f);
    }

    environment_reference* env = environment;
    const polygon* floor = env != nullptr
                               ? env->find_floor_polygon(position_.x, position_.y + room_probe_height, position_.z, nullptr)
                               : nullptr;
    const auto* owner = floor != nullptr ? dynamic_cast<const rigid_body*>(floor->body) : nullptr;
    // With no floor found, or a floor whose body is not a rigid body, the room is null, and
    // update() then moves the tentacle every frame.
    set_room(owner != nullptr ? owner->rigid_body::room : nullptr);

    held_actor = nullptr;
    wander_offset = {};
    limp = furled = 0;
    set_clutch_strength(free_strength);
    float reach = 0.0f;
    // Summed from the tip back, so a chain of four 50s gets 50, 100, 150 and, at the root, 200.
    // steer_segment() relies on these sums.
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
        reach += (*it)->length;
        (*it)->reach = reach;
    }
    blood_colour = palette_manager_object.base.nearest_color(50.0f, 0.0f, 0.0f, true);
}

void tentacle::set_spin(float angle) { orientation_.set_y_rotation(static_cast<int32_t>(std::trunc(angle))); }

// A scale of 2 is undone by rescaling with 0.5; a scale of 0 has no inverse and is left alone.
// limp is not cleared here: with strength back at stiffness, the next recover() clears it unless
// the tentacle is furled.
void tentacle::set_default_state() {
    if (scale != 0.0f) rescale(1.0f / scale);
    strength = stiffness;
    held_actor = nullptr;
    set_clutch_strength(free_strength);
    for (const auto& s : segments_) s->tension += recovery_share * stiffness;
}

// hold_step() counts hold_frames up from the 0 set at the grab, so this turns 0 after five steps
// even though the hold goes on.
int32_t tentacle::is_holding(const actor* a) const {
    return a != nullptr && held_actor == a && hold_frames < fresh_hold_frames ? 1 : 0;
}

// The chain follows first children only, so a limb on a side branch has no segment and gives null,
// as do an empty slot and a slot out of range.
tentacle_segment* tentacle::segment_of_limb(int32_t slot) const {
    if (slot < 0 || slot >= limb_slot_count) return nullptr;
    const limb* l = limb_table[static_cast<size_t>(slot)];
    if (l == nullptr) return nullptr;
    for (const auto& s : segments_)
        if (s->limb == l) return s.get();
    return nullptr;
}

// A tension of exactly 0 is not yet broken.
int32_t tentacle::limb_destroyed(int32_t slot) {
    const tentacle_segment* s = segment_of_limb(slot);
    return s != nullptr && s->tension < 0.0f ? 1 : 0;
}

float tentacle::limb_armour(int32_t slot) {
    const tentacle_segment* s = segment_of_limb(slot);
    return s != nullptr ? s->armour : 0.0f;
}

float tentacle::limb_max_hp(int32_t slot) {
    const tentacle_segment* s = segment_of_limb(slot);
    return s != nullptr ? s->full_tension : 0.0f;
}

float tentacle::limb_hp(int32_t slot) {
    const tentacle_segment* s = segment_of_limb(slot);
    return s != nullptr ? s->tension : 0.0f;
}

void tentacle::set_limb_hp(int32_t slot, float value) {
    if (tentacle_segment* s = segment_of_limb(slot)) s->tension = value;
}

void tentacle::on_limb_deleted(::limb* l) {
    if (l == nullptr) return;
    // The release comes while the clutch still has its limb. clutch_segment itself stays set
    // afterwards; its null limb is what keeps grab_test() from grabbing again.
    if (clutch_segment != nullptr && clutch_segment->limb == l) release();
    for (const auto& s : segments_)
        if (s->limb == l) s->limb = nullptr;
}
