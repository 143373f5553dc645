#pragma once
// Sprites: textured rectangles standing in the world and always facing the
// viewer (level decorations from a sprite file, projectile and gore
// pictures, pictures made by scripts). A sprite projects its centre, scales
// a screen-aligned rectangle by its distance, clips it to the view in
// sixteenths of a pixel and draws it with one depth value.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/flag_set.h"
#include "base/math/vec3.h"
#include "base/static_array.h"
#include "render/camera_view.h"

namespace host {
class file_stream;
}
struct tmap;
class sprite;

// What the world does for sprites: the moving object's motion, room and
// save record, and the model reader of sprite files. The world fills these
// in when its first environment is made; unset, each does nothing (a sprite
// then stays where it is). Render cannot name the world's moving object, so
// a sprite keeps the fields it reads of it (flags, position, velocity, room,
// size, id) and the world keeps the rest in a base object of its own, which
// it makes on first use and which the sprite frees with itself.
struct sprite_texture_record {
    std::string texture_name;
    vec3 first{};
    vec3 second{};
    int32_t axis = 2;
};
struct sprite_world_hooks {
    // The per-step motion: gravity, terrain collision, room crossing.
    void (*step)(sprite& s) = nullptr;
    // Finds the room from the floor below and enters the sprite into it.
    void (*update_room)(sprite& s) = nullptr;
    // The moving object's save record; restore throws file_error "Save file
    // corrupt." on a short read.
    void (*save_base)(const sprite& s, host::file_stream& stream) = nullptr;
    void (*restore_base)(sprite& s, host::file_stream& stream) = nullptr;
    // The texture records of an .OFF model; false when it cannot be read.
    bool (*read_texture_records)(const char* name, std::vector<sprite_texture_record>& out) = nullptr;
};
extern sprite_world_hooks sprite_hooks;

class sprite {
public:
    static constexpr int32_t flag_translucent = 16;
    static constexpr int32_t flag_kept = 17;
    static constexpr int32_t flag_no_depth_test = 18;
    // The saved texture name field, terminator included.
    static constexpr size_t saved_name_size = 32;
    static constexpr size_t saved_words_size = 24;

    // An empty sprite for the restore: at the origin, no tmap, active, not
    // in the list (the restore enters it).
    sprite();
    // Takes the tmap; the depth is accepted and not consulted. Joins
    // sprite_list; when the list is full the sprite stays out of it and
    // inactive (never drawn or moved), and its maker still owns it.
    sprite(tmap* map, float width, float height, float depth, const vec3& position, const vec3* velocity,
           uint32_t flags, int32_t id);
    sprite(const sprite&) = delete;
    sprite& operator=(const sprite&) = delete;
    // Frees the tmap and leaves sprite_list.
    virtual ~sprite();

    // When active: project, then draw.
    virtual void render(const camera_view& view);
    virtual bool is_translucent() const;
    virtual void project(const camera_view& view);
    virtual void draw();
    // The rectangle from the screen centre and projected size, cut to the
    // clip window with the texture rectangle; sets on_screen.
    void clip();

    void save(host::file_stream& stream) const;
    void restore(host::file_stream& stream);

    // Makes the sprites of a sprite file: one per texture record of the
    // model, each with its own tmap. An unreadable file stops the program.
    static void read_sprite_file(const char* name, const char* palette_name, const char* folder);

    // Of the moving object.
    flag_set flags;
    vec3 position{};
    vec3 velocity{};
    void* room = nullptr;
    float size = 0.0f;
    int32_t id = -1;

    // Sixteenths of a pixel; whole pixels after a software draw.
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    // Texels.
    float texture_left = 0.0f;
    float texture_top = 0.0f;
    float texture_right = 0.0f;
    float texture_bottom = 0.0f;
    // Sixteenths of a pixel.
    float projected_width = 0.0f;
    float projected_height = 0.0f;
    vec3 world_position{};
    vec3 view_position{};
    int32_t centre_x = 0;
    int32_t centre_y = 0;
    // 1024 / (-z).
    float depth = 0.0f;
    int32_t on_screen = 0;
    int32_t reserved = 0;
    // World units.
    float width = 0.0f;
    float height = 0.0f;
    int32_t room_found = 0;
    int32_t active = 1;
    tmap* map = nullptr;

    // The world's moving object behind the sprite (it stands in the room's
    // entity list and draws the sprite), and how to free it.
    void* base = nullptr;
    void (*release_base)(void* base) = nullptr;

private:
    void draw_plain();
    void draw_translucent();
    // False when the pixel rectangle or the texture cannot be drawn safely.
    bool prepare_rows();
};

inline constexpr int32_t sprite_list_capacity = 256;
// Every sprite made with the full constructor, in creation order.
extern static_array<sprite*> sprite_list;

// Newest first, destroys every sprite without flag 17.
void delete_all_sprites();
// The per-step motion of every active sprite, in list order.
void update_sprites();
