#pragma once
// What the renderer's shadows and meters read of a fighter.
#include <cstdint>
#include <vector>

#include "render/overlay.h"
#include "render/shadow.h"

class fighter;

// A fighter as the ground shadows see it, for one draw.
class fighter_shadow_caster : public shadow_caster {
public:
    explicit fighter_shadow_caster(fighter& f) : fighter_(f) {}

    vec3 position() const override;
    float ground_height() const override;
    float heading() const override;
    // The body radius: half the leg length.
    float shadow_size() const override;
    void feet_span(float& across, float& along) const override;
    const vec3* floor_normal() const override;
    void bounds(vec3& low, vec3& high) const override;
    // Every body of the limb tree, down from the root.
    void draw_limb_shadows(actor_shadow& shadow) override;
    // TODO: the lights of the fighter's room and of the rooms across its
    // scissors, when rooms hold their light sources; until then the room
    // lights cast nothing and the faint shadow from above is drawn.
    int32_t light_room_count() const override { return 0; }
    void room_lights(int32_t, std::vector<shadow_light>& out) const override { out.clear(); }

private:
    fighter& fighter_;
};

// A fighter as its meter sees it, for as long as the meter lives.
class fighter_meter_target : public meter_target {
public:
    // every_meter_flag: the game's setting that shows all meters (null: the
    // hero's only).
    explicit fighter_meter_target(fighter& f, const int32_t* every_meter_flag = nullptr)
        : fighter_(f), every_meter_flag_(every_meter_flag) {}

    ::actor* get_actor() const override;
    // TODO: membership of the level's cast, once the cast keeps its list;
    // until then a fighter with a meter counts as cast.
    int32_t in_cast() const override { return 1; }
    int32_t is_alive() const override;
    int32_t is_hero() const override;
    int32_t every_meter_shown() const override { return every_meter_flag_ != nullptr ? *every_meter_flag_ : 0; }
    // TODO: the AI brain's kind and objective, when brains exist.
    int32_t follows_objective() const override { return 0; }
    void health(float& current, float& maximum) const override;
    float height() const override;
    vec3 position() const override;
    // Treading water, or drowning after it.
    int32_t treading() const override;
    float tread_fraction() const override;

private:
    fighter& fighter_;
    const int32_t* every_meter_flag_ = nullptr;
};
