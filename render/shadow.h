#pragma once
// Actor shadows: a textured quad on the ground drawn as a shadow polygon,
// whose texture holds light steps for what lies under it. Three kinds: a
// round blob under the feet, the limbs' shadow cast along one fixed light,
// and the limbs' shadows along the lights of the actor's room and of the
// rooms next to it. Each kind is one object that is aimed at an actor and
// drawn, once per actor and frame.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/math/vec3.h"
#include "base/static_array.h"
#include "render/polygon.h"
#include "render/vertex_bank.h"

struct tmap;
struct camera_view;
class actor_shadow;

// A light the room-light shadow may fall from.
struct shadow_light {
    int32_t on = 0;
    float intensity = 0.0f;
    // Where the light stands as seen from the actor.
    vec3 position{};
};

// What a shadow reads of the actor it falls from. The renderer cannot name
// the actors, so the actor's draw hands the shadow one of these.
class shadow_caster {
public:
    virtual ~shadow_caster() = default;

    virtual vec3 position() const = 0;
    // The height of the ground under the actor.
    virtual float ground_height() const = 0;
    // 256ths of a turn.
    virtual float heading() const = 0;
    // Half the blob's width across the actor (it is half as long).
    virtual float shadow_size() const = 0;
    // The distances between the feet across (x) and along (z) the actor's
    // own frame, both 0 when a foot is missing.
    virtual void feet_span(float& across, float& along) const = 0;
    // The world normal of the floor polygon it stands on; null on none.
    virtual const vec3* floor_normal() const = 0;
    // The smallest and the largest x, y and z over its limb bodies.
    virtual void bounds(vec3& low, vec3& high) const = 0;
    // Every limb body casts its shadow into the shadow's current texture
    // (project_body_shadow).
    virtual void draw_limb_shadows(actor_shadow& shadow) = 0;
    // 0 outside any room; else the room the actor is in and the rooms
    // across its scissors.
    virtual int32_t light_room_count() const = 0;
    // The lights of room i of those (0 is the actor's own), the lights of
    // its fixtures first, then its own.
    virtual void room_lights(int32_t i, std::vector<shadow_light>& out) const = 0;
};

class blob_shadow {
public:
    static constexpr int32_t max_textures = 4;
    // Inside this many texels of the middle the blob darkens what lies under it.
    static constexpr float blob_radius = 14.0f;
    // Light step of a texel that leaves the ground as it is.
    static constexpr uint8_t no_shadow = 31;

    // A bare record: its textures are given to it and stay its giver's.
    blob_shadow() = default;
    // Registered in shadow_list with `count` (1 to 4) textures of its own,
    // each width x height and generated as the blob, and its quad.
    blob_shadow(int32_t width, int32_t height, int32_t count);
    // Deletes the textures it made and leaves shadow_list, so that nothing
    // walks a shadow that is gone.
    virtual ~blob_shadow();
    blob_shadow(const blob_shadow&) = delete;
    blob_shadow& operator=(const blob_shadow&) = delete;

    // Aimed at the actor and drawn for the render camera.
    virtual void render(shadow_caster& actor);
    // The quad placed for the actor; this becomes current_shadow.
    virtual void update(shadow_caster& actor);
    virtual float opacity() const { return 0.75f; }

    // Makes the textures (blank tmaps of their own), generates each and
    // builds the quad.
    void init(int32_t width, int32_t height, int32_t count);
    // Texture i as the blob: light step 1 in the middle rising to 16 just
    // inside the blob radius (2 and 3 taken as 1), 31 (no shadow) beyond.
    void generate_texture(int32_t i);
    // The quad through the polygon pipeline: near-clipped when a corner is
    // in front of the near plane (else only back-face tested), projected,
    // cut to the clip window and filled.
    void draw(const camera_view& camera);

    // The texels of the texture in use and its size.
    const uint8_t* current_pixels() const;
    uint8_t* current_pixels();

    int32_t width = 32;
    int32_t height = 32;
    int32_t texture_count = 0;
    int32_t current_texture = 0;
    std::array<tmap*, max_textures> tmaps{};
    polygon quad;
    // Model and world positions; the world ones are the quad's corners.
    std::array<body_vertex, 4> vertices{};
    std::array<screen_vertex, 4> view_vertices{};
    // On the ground below the actor.
    vec3 centre{};
    polygon_normals plane{};
    // colour_black when the textures were last adapted to it.
    int32_t black_seen = -1;
    // 1 when they were last adapted for the 3D library, 0 for software, -1
    // before the first draw: a change of renderer adapts them again.
    int32_t hardware_seen = -1;

protected:
    // The textures in the form the renderer reads: light steps in software,
    // colour_black on the key colour for the 3D library.
    virtual void prepare_textures(bool hardware);

private:
    // Under 3D hardware the blob becomes colour_black on a transparent
    // ground and the quad a translucent textured polygon; in software the
    // texels are light steps again and the quad a shadow polygon.
    void adapt_to_black();

    // Set for the shadows built by init: their textures are theirs to delete.
    int32_t owns_textures_ = 0;
};

// The limbs' shadow along one light onto the ground under the actor.
class actor_shadow : public blob_shadow {
public:
    actor_shadow();
    // Width, height and count of its textures.
    actor_shadow(int32_t width, int32_t height, int32_t count);

    // The quad around where the limbs' bounding box falls along the light,
    // its texture cleared and every limb's shadow drawn into it.
    void update(shadow_caster& actor) override;
    float opacity() const override { return 0.6f; }

    vec3 light_direction{};
    float shadow_opacity = 0.0f;

protected:
    // Nothing: the update fills the texture anew for the renderer in use,
    // and it holds this frame's limbs when the draw adapts.
    void prepare_textures(bool) override {}
};

// The limbs' shadows along the lights of the actor's room and its neighbours,
// and a faint one from above where those give too little.
class actor_shadow_2 : public actor_shadow {
public:
    actor_shadow_2();

    void render(shadow_caster& actor) override;
    float opacity() const override { return shadow_opacity; }

    // One shadow for each light of room i of the caster that is on and steep
    // enough; the sum of their opacities.
    float room_light_pass(shadow_caster& actor, int32_t room);

private:
    std::vector<shadow_light> lights_;
};

// The shadows that own textures, in order of construction.
inline constexpr int32_t shadow_list_capacity = 4;
extern static_array<blob_shadow*> shadow_list;

// The blob, the actor and the room-light shadow, in that order (the game's
// choice of kind indexes it). Made on first use (at the latest by the first
// level load), so that the texture lists they enter exist before them.
std::array<blob_shadow*, 3>& shadow_kinds();

// At level load: the 3D library's handle of every texture of every
// registered shadow, the three kinds among them (none while the software
// renderer draws).
void create_shadow_textures();
// Gives those handles back to the library and forgets them, so that the
// next level makes fresh ones instead of drawing with handles the library
// has dropped.
void release_shadow_textures();

// The shadow last placed by an update: the shadow fill and the outline scan
// read its texture, the translucent 3D draw its opacity.
extern blob_shadow* current_shadow;

// A body's shadow into the current texture of the shadow: each vertex's
// world position goes along the shadow's light onto the plane of its quad
// and into texels of its ground rectangle, and every polygon that faces the
// light is filled there. Nothing when the vertex bank cannot lend the body
// a view run.
void project_body_shadow(actor_shadow& shadow, const polygon_owner& body, std::span<polygon> polygons);
