#pragma once
// What the renderer's shadows and meters read of a fighter.
#include <cstdint>
#include <vector>

#include "render/actor_meter.h"
#include "render/shadow.h"

class fighter;

// A fighter as the ground shadows see it, for one draw.
class fighter_shadow_caster : public shadow_caster {
public:
    explicit fighter_shadow_caster(fighter& f) : fighter_(f) {}

    vec3 position() const override;
    float ground_height() const override;
    float heading() const override;
    // Its body radius.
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
    // TODO: the cast's meters get the game's setting when the game exists.
    explicit fighter_meter_target(fighter& f, const int32_t* every_meter_flag = nullptr)
        : fighter_(f), every_meter_flag_(every_meter_flag) {}

    ::actor* get_actor() const override;
    // In the cast of its environment; a fighter without one (built on its
    // own) counts as its own cast.
    int32_t in_cast() const override;
    int32_t is_alive() const override;
    // The cast's hero, or marked as the hero where no cast answers.
    int32_t is_hero() const override;
    int32_t every_meter_shown() const override { return every_meter_flag_ != nullptr ? *every_meter_flag_ : 0; }
    int32_t follows_objective() const override;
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
