// Saved games: game::save, game::restore, the head that starts a restore,
// the screen picture and the walk that checks a save against the level
// before any of it is laid over the level.
#include "game/save_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "actors/attributes.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/tentacle.h"
#include "actors/weapon.h"
#include "base/config/game_config.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "behaviour/camera/camera.h"
#include "events/camera_events.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "frontend/melee_setup.h"
#include "frontend/tavmenus.h"
#include "game/record_bytes.h"
#include "game/score_table.h"
#include "host/files.h"
#include "platform/music.h"
#include "platform/speech.h"
#include "render/color_lookup.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/entity.h"
#include "world/fixture.h"
#include "world/rope.h"
#include "world/save_record.h"
#include "world/trigger.h"

namespace save_file {

thumbnail g_thumbnail;

namespace {

constexpr const char* restore_corrupt = "Restore file corrupt.";
constexpr const char* save_corrupt = "Save file corrupt.";
constexpr const char* weapon_corrupt = "Save game corrupt.";
constexpr const char* bitmap_error = "Bitmap file read error";
constexpr const char* open_failed = "Unable to open save file.";
constexpr const char* write_failed = "Could not save game.  Disk may be full.";

// Reads over bytes in memory; every take names the text a short read throws.
class byte_reader {
public:
    explicit byte_reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::span<const uint8_t> take(size_t n, const char* fault) {
        if (n > bytes_.size() - at_) throw file_error(fault);
        const std::span<const uint8_t> out = bytes_.subspan(at_, n);
        at_ += n;
        return out;
    }
    int32_t word(const char* fault) { return record_bytes::get_i32(take(4, fault).data()); }
    // A count of records of `size` bytes each: never negative, never above
    // the capacity, never more than the bytes left could hold.
    int32_t count(size_t size, int32_t capacity, const char* fault) {
        const int32_t n = word(fault);
        if (n < 0 || n > capacity || static_cast<size_t>(n) > left() / size) throw file_error(fault);
        return n;
    }
    size_t left() const { return bytes_.size() - at_; }
    size_t used() const { return at_; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

bool plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos;
}

int32_t count_limbs(const limb* l) {
    if (l == nullptr) return 0;
    int32_t n = 1;
    for (const auto& child : l->loaded_children) n += count_limbs(child.get());
    return n;
}

void put_text(uint8_t* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text == nullptr) return;
    std::memcpy(out, text, strnlen(text, size - 1));
}

// The sections as a stream writes them; the first failed write ends the save.
class section_writer {
public:
    explicit section_writer(host::file_stream& file) : file_(file) {}
    void bytes(const void* data, size_t n) {
        if (file_.write(data, n) != n) throw file_error(write_failed);
    }
    void word(int32_t v) {
        std::array<uint8_t, 4> b{};
        record_bytes::put_i32(b.data(), v);
        bytes(b.data(), b.size());
    }

private:
    host::file_stream& file_;
};

void read_exact(host::file_stream& file, void* out, size_t n, const char* fault) {
    if (file.read(out, n) != n) throw file_error(fault);
}

std::vector<fighter*> cast_in_order(::cast& c) {
    std::vector<fighter*> out;
    for (const auto& a : c.actors)
        if (a != nullptr) out.push_back(a.get());
    return out;
}

}  // namespace

void take_thumbnail(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t key) {
    g_thumbnail.width = picture_width;
    g_thumbnail.height = picture_height;
    g_thumbnail.pixels.assign(static_cast<size_t>(picture_width * picture_height), 0);
    if (pixels == nullptr) return;
    const int32_t step = width <= 320 ? 2 : 4;
    for (int32_t row = 0; row < picture_height && row * step < height; ++row) {
        const uint8_t* line = pixels + static_cast<ptrdiff_t>(row * step) * pitch;
        for (int32_t col = 0; col < picture_width && col * step < width; ++col) {
            const uint8_t p = line[col * step];
            if (static_cast<int32_t>(p) != key) g_thumbnail.pixels[static_cast<size_t>(row * picture_width + col)] = p;
        }
    }
}

void take_thumbnail_3d() {
    g_thumbnail.width = picture_width;
    g_thumbnail.height = picture_height;
    g_thumbnail.pixels.assign(static_cast<size_t>(picture_width * picture_height), 0);
    std::vector<uint8_t> screen(static_cast<size_t>(render_screen_bytes));
    read_screen_3d(screen.data());
    constexpr size_t row_bytes = 640 * 3;
    for (int32_t k = 0; k < picture_height; ++k) {
        // The read gives the bottom row first.
        const uint8_t* row = &screen[static_cast<size_t>(439 - 4 * k) * row_bytes];
        for (int32_t j = 0; j < picture_width; ++j) {
            const uint8_t* bgr = row + 12 * static_cast<size_t>(j);
            g_thumbnail.pixels[static_cast<size_t>(k * picture_width + j)] =
                static_cast<uint8_t>(g_menu_color_lookup.find(bgr[2] >> 2, bgr[1] >> 2, bgr[0] >> 2, false));
        }
    }
}

std::vector<uint8_t> picture_bytes(const thumbnail& picture, const uint8_t* palette_768) {
    const bool has_rows = picture.width == picture_width && picture.height == picture_height &&
                          picture.pixels.size() == static_cast<size_t>(picture_width * picture_height);
    const int32_t w = has_rows ? picture_width : 0;
    const int32_t h = has_rows ? picture_height : 0;
    const size_t row_bytes = (static_cast<size_t>(w) + 3) & ~size_t{3};
    std::vector<uint8_t> out(picture_header_size + row_bytes * static_cast<size_t>(h), 0);
    using record_bytes::put_i32;
    using record_bytes::put_u16;
    out[0] = 'B';
    out[1] = 'M';
    put_i32(&out[2], static_cast<int32_t>(out.size()));
    put_i32(&out[10], static_cast<int32_t>(picture_header_size));
    put_i32(&out[14], 40);
    put_i32(&out[18], w);
    put_i32(&out[22], h);
    put_u16(&out[26], 1);
    put_u16(&out[28], 8);
    put_i32(&out[46], 256);
    put_i32(&out[50], 256);
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* rgb = palette_768 + 3 * i;
        out[54 + 4 * i] = static_cast<uint8_t>(rgb[2] * 4);
        out[54 + 4 * i + 1] = static_cast<uint8_t>(rgb[1] * 4);
        out[54 + 4 * i + 2] = static_cast<uint8_t>(rgb[0] * 4);
    }
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(&out[picture_header_size + row_bytes * static_cast<size_t>(h - 1 - row)],
                    &picture.pixels[static_cast<size_t>(row * w)], static_cast<size_t>(w));
    return out;
}

std::optional<std::string> save_path(const char* player, const char* file_name) {
    const std::string_view who = player != nullptr ? player : "";
    const std::string_view name = file_name != nullptr ? file_name : "";
    // Both names come from scripts and the player's own typing. With no
    // player named yet the save goes into the saves folder itself.
    if ((!who.empty() && !plain_name(who)) || !plain_name(name)) return std::nullopt;
    return saves_folder() + "/" + (who.empty() ? std::string() : std::string(who) + "/") + std::string(name);
}

std::array<uint8_t, state_size> state_bytes(const game_state& state) {
    std::array<uint8_t, state_size> out{};
    record_writer w(out);
    std::memcpy(out.data(), state.scene_name.data(), state.scene_name.size());
    w.f32(32, state.fade_percent);
    for (size_t i = 0; i < 3; ++i) w.i32(36 + 4 * i, state.fade_colour[i]);
    std::memcpy(&out[48], state.world_items.data(), state.world_items.size());
    w.u32(1248, state.script_flags.bits());
    w.i32(1252, state.difficulty);
    w.i32(1256, state.min_difficulty);
    w.i32(1260, state.max_difficulty);
    return out;
}

void read_state(game_state& state, std::span<const uint8_t, state_size> bytes) {
    const record_reader r(bytes);
    std::memcpy(state.scene_name.data(), bytes.data(), state.scene_name.size());
    // The scene is reopened by this name.
    state.scene_name.back() = '\0';
    state.fade_percent = r.f32(32);
    for (size_t i = 0; i < 3; ++i) state.fade_colour[i] = r.i32(36 + 4 * i);
    std::memcpy(state.world_items.data(), &bytes[48], state.world_items.size());
    state.script_flags.assign(r.u32(1248));
    state.difficulty = r.i32(1252);
    state.min_difficulty = r.i32(1256);
    state.max_difficulty = r.i32(1260);
}

namespace {

uint8_t* world_row(game_state& state, int32_t row) {
    return &state.world_items[static_cast<size_t>(row) * world_item::record_size];
}

}  // namespace

void free_pouch_rows(const pouch& p, game_state& state) {
    for (int32_t i = 0; i < std::clamp(p.count, 0, pouch::capacity); ++i) {
        const int32_t row = p.rows[static_cast<size_t>(i)];
        if (row < 0 || row >= world_item::table_rows) continue;
        world_item w = world_item::get(world_row(state, row));
        // TODO: only a type the item-type table holds is cleared, once the
        // table exists; until then every type is.
        if (w.item >= 0) w.item = 0;
        w.put(world_row(state, row));
    }
}

void rebuild_pouch(pouch& p, game_state& state) {
    std::array<int32_t, pouch::capacity> rows{};
    std::array<std::array<char, pouch::name_size>, pouch::capacity> names{};
    int32_t n = 0;
    for (int32_t i = 0; i < std::clamp(p.count, 0, pouch::capacity); ++i) {
        for (int32_t row = 0; row < world_item::table_rows; ++row) {
            if (!world_item::get(world_row(state, row)).row_free()) continue;
            p.copies[static_cast<size_t>(i)].put(world_row(state, row));
            rows[static_cast<size_t>(n)] = row;
            names[static_cast<size_t>(n++)] = p.names[static_cast<size_t>(i)];
            break;
        }
    }
    p.clear();
    for (int32_t i = 0; i < n; ++i) {
        // TODO: the item type is looked up again by its name once the
        // item-type table exists; the row keeps the type it was saved with.
        const size_t slot = static_cast<size_t>(p.count++);
        world_item w = world_item::get(world_row(state, rows[static_cast<size_t>(i)]));
        w.taken = 1;
        w.put(world_row(state, rows[static_cast<size_t>(i)]));
        p.rows[slot] = rows[static_cast<size_t>(i)];
        p.copies[slot] = w;
        p.names[slot] = names[static_cast<size_t>(i)];
    }
}

head read_head(std::span<const uint8_t> bytes, size_t& used) {
    head h;
    byte_reader in(bytes);
    const auto description = in.take(description_size, restore_corrupt);
    std::memcpy(h.description.data(), description.data(), description_size);
    h.description.back() = '\0';

    const auto block = in.take(block_size, restore_corrupt);
    const record_reader b(block);
    h.block.block_size = b.i32(0);
    h.block.include_count = b.i32(4);
    if (h.block.include_count < 1 || h.block.include_count > game::include_capacity)
        throw file_error(restore_corrupt);
    for (size_t i = 0; i < game::include_capacity; ++i) {
        h.block.include_sizes[i] = b.u32(8 + 4 * i);
        std::memcpy(h.block.include_names[i].data(), &block[40 + 260 * i], 260);
        h.block.include_names[i].back() = '\0';
    }

    const auto picture = in.take(picture_header_size, bitmap_error);
    const record_reader p(picture);
    const int32_t w = p.i32(18), ht = p.i32(22);
    const bool empty = w == 0 && ht == 0;
    const bool full = w == picture_width && ht == picture_height;
    // Only the two pictures a save holds: a stored size is never allocated.
    if (picture[0] != 'B' || picture[1] != 'M' || (!empty && !full) || p.u32(26) >> 16 != 8 ||
        p.i32(10) != static_cast<int32_t>(picture_header_size))
        throw file_error(restore_corrupt);
    if (full) {
        const auto rows = in.take(static_cast<size_t>(picture_width * picture_height), bitmap_error);
        h.picture.width = picture_width;
        h.picture.height = picture_height;
        h.picture.pixels.resize(rows.size());
        for (int32_t row = 0; row < picture_height; ++row)
            std::memcpy(&h.picture.pixels[static_cast<size_t>(row * picture_width)],
                        &rows[static_cast<size_t>((picture_height - 1 - row) * picture_width)], picture_width);
    }
    const auto state = in.take(state_size, restore_corrupt);
    std::memcpy(h.state.data(), state.data(), state_size);
    const auto scores = in.take(h.scores.size(), restore_corrupt);
    std::memcpy(h.scores.data(), scores.data(), h.scores.size());
    used = in.used();
    return h;
}

head read_head(host::file_stream& file) {
    // The head is at most this long: read that much and give back the rest.
    constexpr size_t most = description_size + block_size + picture_header_size + picture_width * picture_height +
                            state_size + 2304;
    std::vector<uint8_t> bytes(most);
    const int64_t start = file.tell();
    bytes.resize(file.read(bytes.data(), bytes.size()));
    size_t used = 0;
    head h = read_head(bytes, used);
    file.seek(start + static_cast<int64_t>(used));
    return h;
}

level_shape shape_of(game& g, size_t actors) {
    level_shape shape;
    const level_tables tables = g.environment.save_tables();
    shape.fixtures = static_cast<int32_t>(tables.fixtures.size());
    shape.rooms = static_cast<int32_t>(tables.rooms.size());
    shape.events = event_table.count();
    shape.thread_room = event_thread_capacity;
    shape.textures = animated_tmap_list.count();
    for (fighter* f : cast_in_order(g.cast)) {
        if (shape.actor_limbs.size() == actors) break;
        shape.actor_limbs.push_back(count_limbs(f->limb_tree.get()));
    }
    for (const auto& set : g.environment.trigger_sets)
        shape.set_triggers.push_back(static_cast<int32_t>(set->triggers.size()));
    for (const event* e : event_table)
        if (e != nullptr) shape.event_ids.push_back(e->id);
    std::sort(shape.event_ids.begin(), shape.event_ids.end());
    return shape;
}

size_t check_sections(std::span<const uint8_t> bytes, const level_shape& shape) {
    byte_reader in(bytes);
    const auto room_ok = [&](int32_t room) { return room >= -1 && room < shape.rooms; };
    // A trigger or a door may launch one of the level's events, or none.
    const auto event_known = [&](int32_t id) {
        return id == -1 || std::binary_search(shape.event_ids.begin(), shape.event_ids.end(), id);
    };
    for (int32_t i = 0; i < shape.fixtures; ++i) {
        const record_reader f(in.take(fixture::record_size, save_corrupt));
        const int32_t parent = f.i32(160);
        if (!room_ok(f.i32(72)) || (f.i32(156) != 0 && (parent < 0 || parent >= shape.fixtures || parent == i)))
            throw file_error(save_corrupt);
    }
    for (const int32_t limbs : shape.actor_limbs) {
        const auto attributes = in.take(attribute_size, restore_corrupt);
        if (!actor_attributes::record_valid(std::span<const uint8_t, attribute_size>(attributes.data(), attribute_size)))
            throw file_error(restore_corrupt);
        in.take(actor_record_size, restore_corrupt);
        in.take(limb_record_size * static_cast<size_t>(limbs), restore_corrupt);
    }
    const record_reader camera(in.take(camera_size, restore_corrupt));
    if (!room_ok(camera.i32(60))) throw file_error(restore_corrupt);
    const int32_t threads = in.count(thread_size, shape.thread_room, restore_corrupt);
    for (int32_t i = 0; i < threads; ++i) {
        in.word(restore_corrupt);
        const record_reader t(in.take(thread_size - 4, save_corrupt));
        if (t.i32(0) < 0 || t.i32(0) >= shape.events) throw file_error(save_corrupt);
    }
    for (const int32_t triggers : shape.set_triggers) {
        for (int32_t i = 0; i < triggers; ++i) {
            if (!event_known(record_reader(in.take(trigger_size, save_corrupt)).i32(4))) throw file_error(save_corrupt);
        }
        in.take(trigger_set_size, save_corrupt);
    }
    const int32_t sprites = in.count(sprite_size, sprite_list_capacity, restore_corrupt);
    for (int32_t i = 0; i < sprites; ++i) {
        const record_reader m(in.take(moving_object_size, save_corrupt));
        if (!room_ok(m.i32(160))) throw file_error(save_corrupt);
        in.take(sprite_size - moving_object_size, save_corrupt);
    }
    const int32_t weapons_free = in.count(moving_object_size + free_weapon_size, 1024, restore_corrupt);
    std::vector<int32_t> free_weapon_ids;
    for (int32_t i = 0; i < weapons_free; ++i) {
        const record_reader m(in.take(moving_object_size, save_corrupt));
        if (!room_ok(m.i32(160))) throw file_error(save_corrupt);
        free_weapon_ids.push_back(m.i32(0));
        const auto own = in.take(free_weapon_size, weapon_corrupt);
        if (!free_weapon::own_record_valid(std::span<const uint8_t, free_weapon_size>(own.data(), free_weapon_size)))
            throw file_error(weapon_corrupt);
    }
    // An owned weapon is carried by one of the loose weapons just restored.
    const int32_t weapons = in.count(weapon_size, weapon_list::capacity, restore_corrupt);
    for (int32_t i = 0; i < weapons; ++i) {
        const auto record = in.take(weapon_size, restore_corrupt);
        const std::span<const uint8_t, weapon_size> r(record.data(), weapon_size);
        const int32_t owner = weapon::record_owner(r);
        if (!weapon::record_valid(r) || owner < 0 ||
            std::find(free_weapon_ids.begin(), free_weapon_ids.end(), owner) == free_weapon_ids.end())
            throw file_error(restore_corrupt);
    }
    const int32_t locks = in.count(lock_size, lock_capacity, restore_corrupt);
    for (int32_t i = 0; i < locks; ++i)
        if (!event_known(record_reader(in.take(lock_size, restore_corrupt)).i32(8))) throw file_error(restore_corrupt);
    // More saved frames than the level has textures are left unread.
    const int32_t frames = in.word(restore_corrupt);
    if (frames < 0) throw file_error(restore_corrupt);
    in.take(4 * static_cast<size_t>(std::min(frames, shape.textures)), restore_corrupt);
    return in.used();
}

}  // namespace save_file

using namespace save_file;

static_assert(lock_size == lock::record_size && lock_capacity == lock_list::capacity);
static_assert(weapon_size == weapon::record_size);

void game::save(const char* file_name, const char* description) {
    ++saves_asked;
    // Pieces in flight are not saved: a breaking breakable settles first.
    environment.reset_breakables();
    const std::vector<fighter*> actors = cast_in_order(cast);
    for (fighter* f : actors) f->release_held(1);
    // What the actors let go of is taken back however the save ends.
    struct take_back {
        const std::vector<fighter*>& actors;
        ~take_back() {
            for (fighter* f : actors) f->pick_up();
        }
    } guard{actors};

    const std::optional<std::string> path = save_path(melee_setup_object.player_name(0), file_name);
    if (!path) throw file_error(open_failed);
    host::make_folder(saves_folder());
    host::make_folder(path->substr(0, path->rfind('/')));
    // Written beside the old save and put in its place only when whole, so a
    // failed save never costs the one before it.
    const std::string partial = *path + ".part";
    host::file_stream file;
    if (!file.open(partial, "wb")) throw file_error(open_failed);
    try {
        section_writer out(file);
        std::array<uint8_t, description_size> text{};
        put_text(text.data(), text.size(), description);
        out.bytes(text.data(), text.size());

        std::array<uint8_t, block_size> block{};
        record_writer b(block);
        b.i32(0, saved_block.block_size);
        b.i32(4, saved_block.include_count);
        for (size_t i = 0; i < include_capacity; ++i) {
            b.u32(8 + 4 * i, saved_block.include_sizes[i]);
            put_text(&block[40 + 260 * i], 260, saved_block.include_names[i].data());
        }
        out.bytes(block.data(), block.size());

        // A picture read back from the 3D library is in the menu's colours.
        const std::vector<uint8_t> picture =
            picture_bytes(g_thumbnail, render_3d_on != 0 ? g_menu_palette.data() : palette_manager_object.shown.data());
        out.bytes(picture.data(), picture.size());
        g_thumbnail.clear();

        // The hero's items are saved in its pouch, not among the world
        // items; the live rows stay as they are.
        game_state written = *state;
        if (auto* hero = dynamic_cast<fighter*>(cast.hero()); hero != nullptr)
            free_pouch_rows(hero->attributes->pouch, written);
        const auto state_record = state_bytes(written);
        out.bytes(state_record.data(), state_record.size());
        const auto scores = score_table_object.to_bytes();
        out.bytes(scores.data(), scores.size());

        const level_tables tables = environment.save_tables();
        for (const auto& f : environment.fixtures) f->save(file, tables);

        for (fighter* f : actors) {
            std::array<uint8_t, attribute_size> attributes{};
            f->attributes->write_record(attributes);
            out.bytes(attributes.data(), attributes.size());
            std::array<uint8_t, actor_record_size> record{};
            record_writer r(record);
            vec3 at{};
            r.v3(0, f->get_view_position(at));
            vec3 v{};
            r.v3(12, *f->get_velocity(v));
            r.f32(24, f->travel_heading);
            r.i32(28, f->current_script != nullptr && f->current_script == f->death_script ? 1 : 0);
            r.rotation(32, f->orientation());
            r.i32(80, static_cast<int32_t>(f->weapon_sheathed));
            r.i32(84, f->get_team());
            // TODO: the rope the actor hangs on comes with saving a fighter
            // on a rope (its anchor, length and grip word).
            r.i32(108, -1);
            out.bytes(record.data(), record.size());
            if (f->limb_tree != nullptr) f->limb_tree->save(file);
        }

        std::array<uint8_t, camera_size> camera{};
        record_writer c(camera);
        c.rotation(0, camera_object.orientation());
        c.v3(48, camera_object.eye_position());
        c.i32(60, tables.room_index(camera_object.eye_room()));
        out.bytes(camera.data(), camera.size());

        save_event_threads(file);

        for (const auto& set : environment.trigger_sets) {
            for (const trigger& t : set->triggers) {
                std::array<uint8_t, trigger_size> bytes{};
                record_writer w(bytes);
                w.i32(0, t.enabled);
                w.i32(4, t.event);
                w.i32(8, t.current_state);
                w.i32(12, t.previous_state);
                out.bytes(bytes.data(), bytes.size());
            }
            std::array<uint8_t, trigger_set_size> bytes{};
            record_writer w(bytes);
            w.v3(0, set->position);
            w.rotation(12, set->orientation);
            out.bytes(bytes.data(), bytes.size());
        }

        int32_t sprites = 0;
        for (int32_t i = 0; i < sprite_list.count(); ++i)
            if (sprite_list[i] != nullptr && sprite_list[i]->id >= 0) ++sprites;
        out.word(sprites);
        for (int32_t i = 0; i < sprite_list.count(); ++i)
            if (sprite_list[i] != nullptr && sprite_list[i]->id >= 0) sprite_list[i]->save(file);

        free_weapon::save_all(file, tables.rooms);
        // The owned weapons of the loose weapons saved above; those of
        // projectiles go with them, as projectiles are not kept.
        const auto saved_weapon = [](const weapon* w) {
            const auto* owner = dynamic_cast<const free_weapon*>(w->owner_object);
            return w->savable() && owner != nullptr && owner->is_saved();
        };
        int32_t weapons = 0;
        for (int32_t i = 0; i < g_weapons.count; ++i)
            if (saved_weapon(g_weapons.entries[static_cast<size_t>(i)])) ++weapons;
        out.word(weapons);
        for (int32_t i = 0; i < g_weapons.count; ++i) {
            const weapon* w = g_weapons.entries[static_cast<size_t>(i)];
            if (!saved_weapon(w)) continue;
            std::array<uint8_t, weapon_size> record{};
            w->save_record(record);
            out.bytes(record.data(), record.size());
        }
        locks.save(file);

        out.word(animated_tmap_list.count());
        for (int32_t i = 0; i < animated_tmap_list.count(); ++i)
            out.word(animated_tmap_list[i] != nullptr ? animated_tmap_list[i]->current_frame : 0);
        if (!file.flush()) throw file_error(write_failed);
        file.close();
    } catch (...) {
        file.close();
        host::remove_file(partial);
        throw;
    }
    if (!host::rename_file(partial, *path)) {
        host::remove_file(partial);
        throw file_error(write_failed);
    }
}

void game::restore(host::file_stream& file, int32_t same_level) {
    stop_music();
    restored = 1;
    malor_destinations.clear();
    for (fighter* f : cast_in_order(cast)) f->release_held(0);
    environment.reset_breakables();
    speech_set::stop_all();
    kill_all_event_threads();
    delete_all_sprites();
    the_rope_list().clear();
    // TODO: the animations, message queue, positional sounds,
    // blood sprays, projectiles, missile packs and free weapons are emptied
    // here once each can be.
    keep_tentacles = same_level != 0 ? 1 : 0;
    // The tentacles stay: they start again from rest.
    if (same_level != 0)
        for (auto& t : cast.tentacles)
            if (t != nullptr && t->active != 0) t->set_default_state();

    token_file scene_file(3);
    scene_file.open(state->scene_name.data());
    const scene_description scene = read_scene(scene_file);
    scene_file.close();
    if (same_level == 0) {
        load_terrain(scene.terrain.c_str());
        for (const scene_description::actor_line& line : scene.actors) {
            actor_placement placement;
            placement.flags.set_bit(actor_placement::at_start_position, 1);
            placement.start_index = line.start_position;
            if (line.name == "$HERO")
                add_actor(hero_name.c_str(), hero_mode, &placement);
            else
                add_actor(line.name.c_str(), ai_mode, &placement);
        }
    }
    std::vector<fighter*> actors = cast_in_order(cast);
    if (actors.size() > scene.actors.size()) actors.resize(scene.actors.size());
    if (actors.size() != scene.actors.size()) throw file_error(restore_corrupt);

    const int64_t start = file.tell();
    const int64_t size = file.size();
    if (start < 0 || size < start) throw file_error(restore_corrupt);
    std::vector<uint8_t> rest(static_cast<size_t>(size - start));
    if (file.read(rest.data(), rest.size()) != rest.size()) throw file_error(restore_corrupt);

    // The events come with the scripts, which load after the actors: the
    // event table is counted once they are in.
    game_config_object.clear_cameras();
    for (const int32_t index : scene.cameras) game_config_set_word(index);
    game_config_object.start_cameras();
    if (same_level == 0) {
        load_event_script("scenes\\quest.evt");
        const std::string name = state->scene_name.data();
        const size_t dot = name.rfind('.');
        load_event_script(((dot == std::string::npos ? name : name.substr(0, dot)) + ".evt").c_str());
    }
    // The whole rest is checked against the level before any of it is laid
    // over the level, so a damaged save changes none of its objects.
    check_sections(rest, shape_of(*this, actors.size()));
    file.seek(start);
    const level_tables tables = environment.save_tables();

    for (const auto& f : environment.fixtures) f->restore(file, tables);
    // The records put the broken ones out of their rooms.
    environment.match_breakables_to_fixtures();
    for (fighter* f : actors) {
        std::array<uint8_t, attribute_size> attributes{};
        read_exact(file, attributes.data(), attributes.size(), restore_corrupt);
        std::array<uint8_t, actor_record_size> record{};
        read_exact(file, record.data(), record.size(), restore_corrupt);
        const record_reader r(record);
        const vec3 at = r.v3(0);
        if (same_level != 0) cast.respawn_actor(f, 0);
        f->teleport(at.x, at.y, at.z);
        f->travel_heading = r.f32(24);
        f->orientation() = r.rotation(32);
        f->team = r.i32(84);
        if (f->limb_tree != nullptr) f->limb_tree->restore(file);
        f->restore_state(attributes);
        f->teleport(at.x, at.y, at.z);
        // A fighter with no sheathing pose would stop the program there; the
        // file cannot have made it sheathe, so its word is not followed.
        const int32_t hand_row = f->arm_controls[0].limb_rows[3];
        const limb* hand = hand_row >= 0 && hand_row < actor::limb_slot_count
                               ? f->limb_table[static_cast<size_t>(hand_row)]
                               : nullptr;
        if (r.i32(80) != 0 && hand != nullptr && hand->body_count > 1 && f->has_sheath_pose != 0)
            f->instant_sheathe(1);
        // TODO: an actor saved hanging on a rope takes a new rope of the
        // saved anchor and length with saving a fighter on a rope.
        if (r.i32(28) != 0) f->start_death_script();
    }

    if (fighter* hero = dynamic_cast<fighter*>(cast.hero()); hero != nullptr)
        rebuild_pouch(hero->attributes->pouch, *state);

    // The events look the world objects they name up again in the level
    // just rebuilt.
    for (event* e : event_table)
        if (e != nullptr) e->bind_names();
    launch_event(intern_event_name("initialize"), nullptr);
    run_event_threads();

    std::array<uint8_t, camera_size> camera{};
    read_exact(file, camera.data(), camera.size(), restore_corrupt);
    const record_reader c(camera);
    const vec3 eye = c.v3(48);
    camera_object.place_oriented(eye.x, eye.y, eye.z, c.rotation(0));
    camera_object.update_view_matrix();
    const int32_t room = c.i32(60);
    camera_object.set_room(room >= 0 ? tables.rooms[static_cast<size_t>(room)] : nullptr);

    // The check counted threads against an empty table; "initialize" may
    // have started some since.
    restore_event_threads(file);

    for (const auto& set : environment.trigger_sets) {
        for (trigger& t : set->triggers) {
            std::array<uint8_t, trigger_size> bytes{};
            read_exact(file, bytes.data(), bytes.size(), save_corrupt);
            const record_reader tr(bytes);
            t.enabled = tr.i32(0);
            t.event = tr.i32(4);
            t.current_state = tr.i32(8);
            t.previous_state = tr.i32(12);
        }
        std::array<uint8_t, trigger_set_size> bytes{};
        read_exact(file, bytes.data(), bytes.size(), save_corrupt);
        const record_reader sr(bytes);
        const vec3 p = sr.v3(0);
        set->set_position(p.x, p.y, p.z);
        set->orientation = sr.rotation(12);
    }

    std::array<uint8_t, 4> word{};
    read_exact(file, word.data(), word.size(), restore_corrupt);
    const int32_t sprites = record_bytes::get_i32(word.data());
    for (int32_t i = 0; i < sprites; ++i) {
        auto s = std::make_unique<sprite>();
        s->restore(file);
        if (sprite_list.add(s.get())) s.release();
    }
    // The loose weapons and limbs lying in the world now give way to the
    // saved ones; those in a hand or flying as a projectile stay.
    for (int32_t i = g_free_weapons.count - 1; i >= 0; --i)
        if (free_weapon* w = g_free_weapons.entries[static_cast<size_t>(i)]; w->is_saved()) delete w;
    free_weapon::restore_all(file, tables.rooms);
    // The weapons of the loose weapons deleted above went with them; those
    // of projectiles still flying stay listed. Each saved one is made again
    // for its restored owner.
    read_exact(file, word.data(), word.size(), restore_corrupt);
    const int32_t weapons = record_bytes::get_i32(word.data());
    for (int32_t i = 0; i < weapons; ++i) {
        std::array<uint8_t, weapon_size> record{};
        read_exact(file, record.data(), record.size(), restore_corrupt);
        // The owners were checked before the level changed; a list that the
        // flying projectiles' weapons fill leaves the rest out.
        auto* owner = dynamic_cast<free_weapon*>(find_entity(weapon::record_owner(record)));
        if (owner != nullptr && g_weapons.count < weapon_list::capacity)
            weapon::restore_record(record, *owner, owner->model_limb);
    }
    locks.restore(file);
    read_exact(file, word.data(), word.size(), restore_corrupt);
    const int32_t frames = std::min(record_bytes::get_i32(word.data()), animated_tmap_list.count());
    for (int32_t i = 0; i < frames; ++i) {
        read_exact(file, word.data(), word.size(), restore_corrupt);
        if (animated_tmap_list[i] != nullptr) animated_tmap_list[i]->take_frame(record_bytes::get_i32(word.data()));
    }
    keep_tentacles = 0;
    file.close();
}
