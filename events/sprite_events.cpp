// Events that put things into the world that the level's files do not
// have: a textured sprite, a wedge of sprites growing from a point toward a
// target, a loose object made from a model that falls and tumbles, a burst
// of particles; and one that takes a named sprite or loose object out again.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "actors/blood_spray.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/math/vec3.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_script.h"
#include "events/script_log.h"
#include "events/script_position.h"
#include "game/game.h"
#include "platform/impact_material.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/level_env.h"
#include "world/moving_object.h"
#include "world/room.h"

namespace {

constexpr const char* sprite_palette = "misc\\pal172.col";
const vec3 sprite_extent{45.0f, 45.0f, 45.0f};
const vec3 sprite_origin{0.0f, 180.0f, 0.0f};
constexpr std::size_t model_name_limit = 79;
constexpr std::size_t material_name_limit = 19;
constexpr float frames_per_second = 18.0f;

// A texture map for a sprite; a texture that cannot be read names the file
// and the statement that asked for it.
tmap* sprite_map(const event& e, const std::string& file, const char* palette) {
    tmap* map = nullptr;
    try {
        map = create_tmap(file.c_str(), palette, sprite_extent, sprite_origin, 0, 1, 0);
    } catch (const file_error& error) {
        throw located_script_error(event_source_text(e, error.what()));
    }
    if (map == nullptr || map->texture == nullptr || map->texture->frame_count <= 0) {
        if (map != nullptr) delete_tmap(map);
        throw located_script_error(event_source_text(e, "No picture to show as a sprite: " + file));
    }
    return map;
}

// A sprite in the world at the point, in the room below it. With the
// sprite list full the sprite is not made (the list is the level's limit).
bool place_sprite(tmap* map, const vec3& size, const vec3& at, const vec3& velocity, uint32_t flags, int32_t id) {
    auto* made = new sprite(map, size.x, size.y, size.z, at, &velocity, flags, id);
    if (made->active == 0) {
        delete made;
        script_log << "Too many sprites: at most " << sprite_list_capacity << " stand in a level.\n";
        return false;
    }
    if (sprite_hooks.update_room != nullptr) sprite_hooks.update_room(*made);
    return true;
}

bool sprite_list_full() { return sprite_list.count() >= sprite_list_capacity; }

// sprite_activate($name, "texture", <size>, <start>, <velocity>, [flags])
class sprite_activate_event : public registered_event<sprite_activate_event> {
public:
    using registered_event::registered_event;
    sprite_activate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          entity_id(p[0].get_entity()),
          texture_file(p[1].get_string()),
          size(p[2].get_position().resolve()),
          start(p[3].get_position()),
          velocity(p[4].get_position().resolve()),
          flags(p[5].get_bits()) {}

    void enter() override {
        script_log << "sprite_activate: " << name_id::text(entity_id) << "\n";
        tmap* map = sprite_map(*this, texture_file, sprite_palette);
        place_sprite(map, size, start.resolve(), velocity, flags, entity_id);
    }
    void run() override { finish(false); }

    int32_t entity_id = -1;
    std::string texture_file;
    vec3 size{};
    script_position start{};
    vec3 velocity{};
    uint32_t flags = 0;
};

// sprite_cone($name, "texture", <size>, <apex>, <velocity>, [flags],
// <target>, angle, density, growth): a flat wedge of sprites from the apex
// toward the target, filled outward by a front that moves growth of the
// wedge's length each frame.
class sprite_cone_event : public registered_event<sprite_cone_event> {
public:
    using registered_event::registered_event;
    sprite_cone_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          entity_id(p[0].get_entity()),
          texture_file(p[1].get_string()),
          size(p[2].get_position().resolve()),
          apex(p[3].get_position()),
          velocity(p[4].get_position().resolve()),
          flags(p[5].get_bits()),
          target(p[6].get_position()),
          angle(p[7].get_float()),
          density(p[8].get_float()),
          growth(p[9].get_float()) {}

    void enter() override {
        apex_point = apex.resolve();
        target_point = target.resolve();
        const vec3 d = target_point - apex_point;
        const float length = vec3::length(d);
        // No length, no rows, or a front that never moves: a wedge of
        // nothing, which is done at once.
        empty = !(length > 0.0f) || !(density > 0.0f) || !(growth > 0.0f) || !std::isfinite(length * density);
        if (empty) return;
        row_spacing = length / (length * density);
        row_step = (d / length) * row_spacing;
        side_step = {-row_step.z, row_step.y, row_step.x};
        half_tangent = std::tan(angle * 0.5f);
        slant_length = std::sqrt(length * length + (half_tangent * length) * (half_tangent * length));
        front_step = slant_length * growth;
        front = 0.0f;
        previous_front = -1.0f;
    }

    void run() override {
        if (empty || !std::isfinite(front_step)) {
            finish(false);
            return;
        }
        float distance = 0.0f;
        vec3 centre = apex_point;
        for (int32_t k = 0;; ++k) {
            const float half_width = half_tangent * distance;
            const vec3 row_start = (k & 1) != 0 ? centre + side_step * 0.5f : centre;
            if (!fill_side(row_start, centre, half_width, side_step) ||
                !fill_side(row_start - side_step, centre, half_width, side_step * -1.0f)) {
                // The sprite list is full: the wedge ends where it is.
                finish(false);
                return;
            }
            distance += row_spacing;
            centre = centre + row_step;
            if (!(distance < front)) break;
        }
        previous_front = front;
        front += front_step;
        if (slant_length < front) finish(false);
    }

    // Sprites along a row from `from` while within the half width of the
    // row's centre, at the points the front passed in this frame; false when
    // the sprite list is full.
    bool fill_side(vec3 from, const vec3& centre, float half_width, const vec3& step) {
        for (vec3 w = from; vec3::length(w - centre) < half_width; w = w + step) {
            const float reach = vec3::length(w - apex_point);
            if (!(previous_front < reach && reach <= front)) continue;
            if (sprite_list_full()) return false;
            place_sprite(sprite_map(*this, texture_file, ""), size, w, velocity, flags, -1);
        }
        return true;
    }

    int32_t entity_id = -1;
    std::string texture_file;
    vec3 size{};
    script_position apex{};
    vec3 velocity{};
    uint32_t flags = 0;
    script_position target{};
    float angle = 0.0f;
    float density = 0.0f;
    float growth = 0.0f;
    vec3 apex_point{};
    vec3 target_point{};
    float row_spacing = 0.0f;
    vec3 row_step{};
    vec3 side_step{};
    float front = 0.0f;
    float previous_front = -1.0f;
    float front_step = 0.0f;
    float slant_length = 0.0f;
    float half_tangent = 0.0f;
    bool empty = true;
};

// The index of the material of that name, any case; -1 for none.
int32_t material_index(const std::string& name) {
    for (int32_t i = 0; i < material_count; ++i) {
        const char* known = g_materials[static_cast<std::size_t>(i)].name;
        if (known != nullptr && strcasecmp(known, name.c_str()) == 0) return i;
    }
    return -1;
}

// rigid_activate($name, "model", "material", <position>, <velocity>, a1, a2,
// a3, [flags]): a loose object of the model that falls and tumbles.
class rigid_activate_event : public registered_event<rigid_activate_event> {
public:
    using registered_event::registered_event;
    rigid_activate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          position(p[3].get_position()),
          velocity(p[4].get_position().resolve()),
          entity_id(p[0].get_entity()),
          angles{p[5].get_float(), p[6].get_float(), p[7].get_float()},
          flags(p[8].get_bits()),
          model_file(bounded_string(p[1], model_name_limit, "rigid_activate", "model file")),
          material(bounded_string(p[2], material_name_limit, "rigid_activate", "material")) {
        // Caught here, where the statement stands, rather than when a thread
        // reaches it.
        if (material_index(material) < 0) raise_event_parsing_error("\nCorrupt material name: " + material);
    }

    ~rigid_activate_event() override {
        // Only the object this statement made, and only while the list still
        // holds it under its name: the level's end or entity_deactivate may
        // have taken it already.
        if (entity_id < 0) return;
        for (int32_t i = 0; made != nullptr && i < g_free_weapons.count; ++i) {
            free_weapon* listed = g_free_weapons.entries[static_cast<std::size_t>(i)];
            if (listed == made && listed->id == entity_id) {
                delete listed;
                break;
            }
        }
    }

    void run() override {
        const std::size_t slash = model_file.find_last_of('\\');
        const std::string folder = slash == std::string::npos ? std::string() : model_file.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? model_file : model_file.substr(slash + 1);
        const std::string stem = file.substr(0, file.find('.'));
        const char* files[1] = {model_file.c_str()};
        auto body = std::make_unique<limb>(files, 1, sprite_palette, folder.c_str(),
                                           impact_material(material.c_str()), find_limb_name(stem.c_str()), nullptr,
                                           0.0f, 0.0f, 0.0f, 0);
        body->select_body(0);
        if (body->body != nullptr) {
            body->body->position = position.resolve();
            body->previous_position = body->body->position;
        }
        limb* held = body.get();
        made = free_weapon::from_limb(held, flags, velocity, nullptr, entity_id, std::move(body));
        if (made != nullptr) made->spin_angles = {angles.x, angles.z, angles.y};
        finish(false);
    }

    script_position position{};
    vec3 velocity{};
    int32_t entity_id = -1;
    vec3 angles{};
    uint32_t flags = 0;
    std::string model_file;
    std::string material;
    free_weapon* made = nullptr;
};

// entity_deactivate($name): a sprite or loose object taken out of the
// world. Anything else (a fighter, a fixture, the camera) belongs to an
// owner that deletes it itself: the statement leaves it and says so.
class entity_deactivate_event : public registered_event<entity_deactivate_event> {
public:
    using registered_event::registered_event;
    entity_deactivate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), entity_id(p[0].get_entity()) {}

    void enter() override {
        entity* e = find_entity(entity_id);
        if (e == nullptr) return;
        for (int32_t i = 0; i < sprite_list.count(); ++i) {
            sprite* s = sprite_list[i];
            if (static_cast<entity*>(sprite_body_as_is(*s)) != e) continue;
            // The sprite takes its base out of the room and the list.
            delete s;
            return;
        }
        if (auto* loose = dynamic_cast<free_weapon*>(e); loose != nullptr) {
            // It leaves its room and the list as it goes.
            delete loose;
            return;
        }
        script_log << "entity_deactivate: " << name_id::text(entity_id) << " is no sprite or loose object; left as it is.\n";
    }
    void run() override { finish(false); }

    int32_t entity_id = -1;
};

// particle_spray(<position>, <velocity>, <r,g,b>, count, life, fade rate,
// [flags]): a burst of the spray pool's particles in the colour nearest to
// (r, g, b), falling to the floor below.
class particle_spray_event : public registered_event<particle_spray_event> {
public:
    using registered_event::registered_event;
    particle_spray_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          position(p[0].get_position()),
          velocity(p[1].get_position().resolve()),
          count(truncate_to_int(p[3].get_float())),
          life(p[4].get_float()),
          fade_rate(truncate_to_int(p[5].get_float())),
          flags(p[6].get_bits()) {
        const vec3 rgb = p[2].get_position().resolve();
        colour = palette_manager_object.base.nearest_color(static_cast<float>(truncate_to_int(rgb.x)),
                                                           static_cast<float>(truncate_to_int(rgb.y)),
                                                           static_cast<float>(truncate_to_int(rgb.z)), true);
    }

    void enter() override {
        at = position.resolve();
        floor = nullptr;
        if (game_object != nullptr) floor = game_object->environment.find_floor_polygon(at.x, at.y, at.z, nullptr, 1);
    }
    void run() override {
        const auto* owner = floor != nullptr ? dynamic_cast<const rigid_body*>(floor->body) : nullptr;
        if (owner != nullptr && game_object != nullptr) {
            const float level = game_object->environment.height_on_polygon(at.x, at.y, at.z, 0, floor);
            g_blood_sprays.spawn(owner->rigid_body::room, at, velocity, count, colour,
                                 truncate_to_int(frames_per_second * life), level, fade_rate,
                                 static_cast<int32_t>(flags));
        }
        finish(false);
    }

    script_position position{};
    vec3 velocity{};
    int32_t colour = 0;
    int32_t count = 0;
    float life = 0.0f;
    int32_t fade_rate = 0;
    uint32_t flags = 0;
    vec3 at{};
    polygon* floor = nullptr;
};

}  // namespace

void register_sprite_events() {
    static const sprite_activate_event sprite_activate_prototype("sprite_activate");
    static const sprite_cone_event sprite_cone_prototype("sprite_cone");
    static const rigid_activate_event rigid_activate_prototype("rigid_activate");
    static const entity_deactivate_event entity_deactivate_prototype("entity_deactivate");
    static const particle_spray_event particle_spray_prototype("particle_spray");
}
