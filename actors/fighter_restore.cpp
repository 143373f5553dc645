// A saved attribute record laid back over a live fighter: the body is made
// to agree with it (dead limbs cut off, feet counted again) and the keyword
// bindings are made again for this fighter.
#include <algorithm>

#include "actors/attributes.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "world/actor_hits.h"
#include "world/polygonal_body.h"

void fighter::restore_state(std::span<const uint8_t, actor_attributes::record_size> saved) {
    const int32_t blood = attributes->blood_color_index;
    attributes->read_record(saved);
    attributes->owner = this;
    // The index belongs to the palette this run loaded.
    attributes->blood_color_index = blood;
    if (limb_tree != nullptr) sever_dead_limb_tree(limb_tree.get());
    feet_count = (limb_table[3] != nullptr ? 1 : 0) + (limb_table[6] != nullptr ? 1 : 0);
    previous_feet_count = feet_count;
    show_recorded_gore();
    const float right_handed = attributes->values[RIGHT_HANDED];
    attributes->bind_all(0);
    attributes->values[RIGHT_HANDED] = right_handed;
}

void fighter::sever_dead_limb_tree(limb* l) {
    // Children first, so that a dead hand goes before its dead forearm.
    for (int32_t i = 0; i < l->child_count && i < static_cast<int32_t>(l->children.size()); ++i)
        if (limb* child = l->children[static_cast<size_t>(i)]; child != nullptr) sever_dead_limb_tree(child);
    if (l->id < 0 || l->id >= actor_attributes::limb_rows) return;
    if (attributes->limb_hit_points[static_cast<size_t>(l->id)] > 0.0f || l->severable == 0) return;
    sever_limb_quietly(l);
}

void fighter::show_recorded_gore() {
    for (int32_t row = 0; row < actor_attributes::limb_rows; ++row) {
        limb* l = limb_table[static_cast<size_t>(row)];
        if (l == nullptr || l->body == nullptr) continue;
        const auto count = std::min(static_cast<int32_t>(l->body->polygons.size()), actor_attributes::limb_bytes_per_row);
        for (int32_t j = 0; j < count; ++j)
            if (attributes->limb_byte(row, j) != 0) show_gore(*this, l->body->polygons[static_cast<size_t>(j)]);
    }
}
