// The frame render of play: what is drawn over one picture of the running
// level, in which order and when.
#include "game/game_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/fighter_overlays.h"
#include "actors/projectile.h"
#include "actors/weapon.h"
#include "behaviour/ai/ai_objective.h"
#include "behaviour/brains/ai_brain.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/mono_screen.h"
#include "base/profiler.h"
#include "behaviour/brains/brain.h"
#include "behaviour/camera/camera.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "platform/net_transport.h"
#include "platform/pixel_buffer.h"
#include "platform/positional_sound.h"
#include "platform/screen.h"
#include "platform/sound_system.h"
#include "render/actor_meter.h"
#include "render/bitmap.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/texture.h"
#include "render/system_text.h"
#include "render/vertex_bank.h"
#include "ui/message_queue.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "world/crusher.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"
#include "world/trigger.h"
#include "world/room.h"

int32_t g_capture_on = 0;
// Captures still to make: 0 makes none, and a negative count never runs down, so capture then
// lasts until it is switched off.
int32_t g_capture_frames_left = 0;
// Counted in renders; at 0 or below nothing is captured.
int32_t g_capture_interval = 1;
int32_t g_debug_info = 0;
int32_t g_show_collisions = 0;
int32_t g_debug_path_actor = 0;
int32_t g_show_blades = 0;
// An index into the colours ranked by nearness; -1 means that no pick has been made yet.
int32_t g_tmap_view_pick = -1;

namespace {

// Profiler section 0 ("Full Render"), total 6 (the drawing) and total 7
// (from one render to the next).
constexpr int full_render_section = 0;
constexpr int render_total = 6;
constexpr int between_renders_total = 7;

// The frame-rate figures are taken anew after this many milliseconds.
constexpr uint32_t rate_period_ms = 3000;

// The point from which both rates are counted: the clock and the two counters are noted together,
// so that their differences cover the same span.
struct rate_reference {
    bool taken = false;
    uint32_t time = 0;
    int32_t renders = 0;
    int32_t steps = 0;
};
rate_reference g_rates;

std::array<uint32_t, 8> g_total_sums{};
// Renewed on every tenth render and shown unchanged in between.
std::array<uint32_t, 8> g_total_averages{};

// Low byte first, as Targa headers want it: 640 is 0x0280 and is stored as 0x80, 0x02.
void put_le16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A 640x480 24-bit Targa of the 3D library's screen read, its rows as the
// read gives them.
bool write_screen_targa(const std::string& path) {
    // An 18-byte header with the pixels straight after it. The vector starts zeroed, so header
    // fields not set below are 0.
    std::vector<uint8_t> file(18 + static_cast<size_t>(render_screen_bytes));
    // Type 2 is uncompressed true colour.
    file[2] = 2;
    put_le16(file, 12, 640);
    put_le16(file, 14, 480);
    file[16] = 24;
    read_screen_3d(file.data() + 18);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Buffered bytes may fail to reach the disk as late as the close, so its result counts too.
    // The file is closed even after a short write.
    return std::fclose(f) == 0 && written;
}

void capture_frame() {
    // The interval is tested before the remainder is taken, which keeps a zero from being divided
    // by. An interval of 3 captures renders 300, 303, 306 and so on.
    if (g_capture_on == 0 || g_capture_frames_left == 0 || g_capture_interval <= 0 ||
        g_render_counter % g_capture_interval != 0)
        return;
    const bool targa = render_3d_on != 0;
    const std::string path = capture_file_name(g_render_counter, targa);
    // Without the Movies folder the frame is not written; the count goes on.
    if (targa)
        (void)write_screen_targa(path);
    else
        (void)frame_buffer_object.save_frame(path.c_str());
    // Only a positive count runs down; when it reaches 0, capture switches itself off.
    if (g_capture_frames_left > 0 && --g_capture_frames_left == 0) g_capture_on = 0;
}

// Through the 3D library the sky is laid down as a picture of the frame's
// size, drawn into a scratch frame as the software renderer draws it.
void draw_sky_3d() {
    if (render_camera == nullptr) return;
    const int32_t w = frame_buffer_object.width();
    const int32_t h = frame_buffer_object.height();
    const int32_t pitch = frame_buffer_object.pitch();
    // The scratch frame holds pitch times height bytes, so a pitch below the width could not hold
    // its rows.
    if (w <= 0 || h <= 0 || pitch < w) return;
    // Static, so that the storage is reused from frame to frame; assign still clears it each time.
    static std::vector<uint8_t> scratch;
    scratch.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
    sky_object.draw(*render_camera, scratch.data());
    draw_bitmap_3d(scratch.data(), 0, 0, w, h, pitch, -1);
}

// The room walk from the camera's room, under the frame's light scheme.
void draw_rooms() {
    room* start = camera_object.current_room;
    if (start == nullptr) return;
    light_scheme scheme;
    // The scheme lives on this stack frame, so the global must be null again before returning or
    // it would point at a dead object.
    current_light_scheme = &scheme;
    int32_t deferred = 0;
    start->draw(nullptr, nullptr, &deferred, nullptr);
    current_light_scheme = nullptr;
}

// Every cast fighter standing in a room casts the shadow the game picks for it.
void draw_shadows(game& g) {
    for (const auto& f : g.cast.actors) {
        if (f == nullptr || f->active == 0 || f->room() == nullptr) continue;
        // Despite its name the call returns a shadow, chosen from the settings and the actor.
        blob_shadow* shadow = g.actor_colour_table(f.get());
        if (shadow == nullptr) continue;
        // Built anew for each fighter and frame, because the caster looks up the floor and nearby
        // rooms once, at the fighter's present position.
        frame_shadow_caster caster(*f, g.environment);
        shadow->render(caster);
    }
}

// Writes made straight to g_mono afterwards go on from where this text ends; show_diagnostics
// relies on that for its rates.
void write_monitor(int32_t column, int32_t row, const char* text) {
    g_mono.column = column;
    g_mono.row = row;
    g_mono.write(text);
}

// The text output locks the screen for itself: a frame drawn straight into
// the locked device surface lets go of it around the text and takes it again
// after, with the frame's pointers renewed.
template <class write_text>
void with_screen_unlocked(write_text&& write) {
    pixel_buffer* screen_buffer = g_screen.pixel_buffer.get();
    // The frame lies in the device surface only if the draw target and the frame buffer share the
    // same non-null pixels in a buffer of kind 2. In other cases there is no lock to release.
    const bool held = screen_buffer != nullptr && screen_buffer->kind == 2 && g_draw_target != nullptr &&
                      g_draw_target->pixels != nullptr && g_draw_target->pixels == frame_buffer_object.pixels;
    if (!held) {
        write();
        return;
    }
    screen_buffer->unlock();
    write();
    // A new lock may give another address. Both pointers are renewed, or later drawing such as the
    // messages would go to the old one.
    uint8_t* top = screen_buffer->lock();
    g_draw_target->pixels = top;
    frame_buffer_object.pixels = top;
}

// The development layout shows where the level's triggers lie.
void draw_trigger_sets(game& g) {
    for (const auto& set : g.environment.trigger_sets) {
        if (set == nullptr) continue;
        set->prepare_view(camera_object);
        set->draw(camera_object, 0);
    }
}

void draw_collision_debug(game& g) {
    // Stops at the first actor with the chosen number.
    for (const auto& f : g.cast.actors)
        if (f != nullptr && f->number == g_debug_path_actor) {
            f->draw_debug_path();
            break;
        }
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        const projectile* p = g_projectiles.entries[static_cast<size_t>(i)];
        // A projectile at rest has no flight to predict, so only active ones in motion are shown.
        if (p == nullptr || p->active == 0 || p->in_motion == 0) continue;
        capsule flight{};
        p->predict_segment(flight);
        draw_debug_shape(flight, colour_yellow);
    }
}

void draw_blade_samples(game& g) {
    for (int32_t i = 0; i < g_weapons.count; ++i)
        if (weapon* w = g_weapons.entries[static_cast<size_t>(i)]) w->sample_blade();
    // Weapons held in the arms of active fighters are reached through the fighters, apart from the
    // weapon list above.
    for (const auto& f : g.cast.actors) {
        if (f == nullptr || f->active == 0) continue;
        for (arm_control& arm : f->arm_controls)
            if (arm.current_weapon != nullptr) arm.current_weapon->sample_blade();
    }
}

// The AI brain of the fighter in cast slot 1, which show_brains follows
// outside network play; null when there is none.
ai_brain* shown_brain(game& g) {
    if (show_brains == 0 || network_running() != 0) return nullptr;
    const fighter* f = g.cast.actors[1].get();
    // An empty slot, a fighter without a brain and a brain of another kind all give null.
    return f != nullptr ? dynamic_cast<ai_brain*>(f->brain) : nullptr;
}

// The shade table and a texture map through its preview shade, drawn over
// the top left of the frame. The selected level and colour (0, 0) and the
// preview level are fixed; the pick in the colours nearest the selected
// entry is kept from frame to frame and written back into the table.
void draw_shade_table_view(game& g) {
    constexpr int32_t selected_level = 0, selected_colour = 0, preview_level = 7, marker = 1;
    frame_buffer& fb = frame_buffer_object;
    // The view uses fixed places. Its lowest and rightmost part, the texture of at most 300 by 100
    // at (20, 100), ends exactly at 320 by 200.
    if (fb.width() < 320 || fb.height() < 200) return;
    auto& shades = palette_manager_object.shade_table;
    auto block = [&fb](int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) fb.put_pixel(x + i, y + j, colour);
    };
    for (int32_t y = 0; y < 120; ++y) fb.clear_row(y);
    // The table is drawn one pixel per entry: the colour runs across and the shade level down.
    for (size_t l = 0; l < shades.size(); ++l)
        for (int32_t c = 0; c < 256; ++c) fb.put_pixel(c, static_cast<int32_t>(l), shades[l][static_cast<size_t>(c)]);
    std::array<uint8_t, 256> nearest{};
    palette_manager_object.rank_colours(nearest, selected_colour, selected_level);
    // A reference into the live table, so the assignment below changes how the level is shaded
    // from then on.
    uint8_t& entry = shades[selected_level][selected_colour];
    // The first view starts from the place of the present entry among the ranked colours, which
    // leaves the table as it was.
    if (g_tmap_view_pick == -1)
        g_tmap_view_pick = static_cast<int32_t>(std::find(nearest.begin(), nearest.end(), entry) - nearest.begin());
    // If the entry was not found, the search gives 256, and this brings it back to the last index,
    // 255. It also bounds a pick changed elsewhere.
    g_tmap_view_pick = std::clamp(g_tmap_view_pick, 0, 255);
    entry = nearest[static_cast<size_t>(g_tmap_view_pick)];
    for (int32_t l = 0; l < 8; ++l)
        for (int32_t k = 0; k < 16; ++k) {
            // The grid starts at the multiple of 8 at or below the selected colour; with colour 0
            // it shows 0 to 15.
            const int32_t c = (selected_colour & ~7) + k;
            // The marker is 12 wide and starts 2 pixels further left than the 8-wide swatch drawn
            // over it, so 2 pixels of it show on either side.
            if (c == selected_colour && l == selected_level) block(16 * k + 8, 8 * l + 10, 12, 8, marker);
            block(16 * k + 10, 8 * l + 10, 8, 8, shades[static_cast<size_t>(l)][static_cast<size_t>(c)]);
        }
    for (int32_t i = 0; i < 16; ++i) block(8 * i + 10, 75, 8, 8, nearest[static_cast<size_t>(i)]);
    // Only the first 16 ranked colours have a swatch, so a later pick gets no underline. The
    // swatches cover rows 75 to 82 and the line lies on row 83.
    if (g_tmap_view_pick < 16) block(8 * g_tmap_view_pick + 10, 83, 8, 1, marker);
    char text[32];
    std::snprintf(text, sizeof text, "slot: %d  ", nearest[static_cast<size_t>(g_tmap_view_pick)]);
    write_monitor(60, 5, text);
    if (g.shown_tmap < 0 || g.shown_tmap >= tmap_list.count()) return;
    const tmap* map = tmap_list[g.shown_tmap];
    if (map == nullptr || map->texture == nullptr || map->level_pixels[0] == nullptr) return;
    const int32_t w = std::min(map->texture->width, 300);
    const int32_t h = std::min(map->texture->height, 100);
    for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u) {
            const uint8_t shown = shades[preview_level][static_cast<size_t>(map->texel(u, v) & 255)];
            // A shaded value of 0 is not drawn and leaves the picture below visible.
            if (shown != 0) fb.put_pixel(20 + u, 100 + v, shown);
        }
}

}  // namespace

// Looks up the rooms around the fighter and the floor beneath it once, so that the queries made
// while rendering the shadow agree with each other.
frame_shadow_caster::frame_shadow_caster(fighter& f, envir& world) : fighter_shadow_caster(f), fighter_(f) {
    room* r = f.room();
    if (r == nullptr) return;
    room_count_ = r->get_room_and_neighbours(rooms_.data());
    const vec3 at = f.position_;
    polygon* floor = nullptr;
    const float y = world.floor_height_and_polygon(at.x, at.y, at.z, 0, floor, r);
    // A floor above the fighter's position cannot take its shadow. It is dropped, and the height
    // and normal then come from the fighter instead.
    if (y != no_floor && y <= at.y) {
        ground_ = y;
        floor_ = floor;
    }
}

float frame_shadow_caster::ground_height() const { return ground_ != no_floor ? ground_ : fighter_.floor_height(); }

const vec3* frame_shadow_caster::floor_normal() const {
    // Falls back on the same condition as ground_height, so that height and normal describe the
    // same floor.
    if (ground_ == no_floor) return fighter_shadow_caster::floor_normal();
    return floor_ != nullptr && floor_->normals != nullptr ? &floor_->normals->world_normal : nullptr;
}

void frame_shadow_caster::room_lights(int32_t i, std::vector<shadow_light>& out) const {
    // Cleared first, so a bad index or a room without lights gives an empty list and not the
    // lights of the room asked for before.
    out.clear();
    if (i < 0 || i >= room_count_ || rooms_[static_cast<size_t>(i)] == nullptr) return;
    const light_sphere_list* lights = rooms_[static_cast<size_t>(i)]->light_spheres.get();
    if (lights == nullptr) return;
    for (int32_t k = 0; k < lights->count(); ++k) out.push_back({1, 1.0f, lights->sphere(k).centre});
}

std::string capture_file_name(int32_t render_counter, bool targa) {
    char name[64];
    // The counter is padded to five digits: render 42 with the prefix "shot" gives
    // Movies/shot00042.BMP.
    std::snprintf(name, sizeof name, "Movies/%s%05d.%s", game_config_object.capture_prefix.data(), render_counter,
                  targa ? "TGA" : "BMP");
    std::string root = g_data_root;
    for (char& c : root)
        if (c == '\\') c = '/';
    // No separator is added, so the data root has to end with one.
    return root + name;
}

// The choice narrows step by step: no actor uses the object setting, an actor marked blob-only
// gets kind 0, and the others follow the hero's or the general setting. A setting outside 0 to 2
// falls back to kind 0.
blob_shadow* game::actor_colour_table(const actor* a) const {
    std::array<blob_shadow*, 3>& kinds = shadow_kinds();
    if (a == nullptr) return kinds[game_config_object.detailed_object_shadows != 0 ? 1 : 0];
    if (a->blob_shadow_only != 0) return kinds[0];
    const int32_t kind = a == cast.hero() ? game_config_object.hero_shadow : game_config_object.others_shadow;
    return kind >= 0 && kind < 3 ? kinds[static_cast<size_t>(kind)] : kinds[0];
}

// Scene parts come first and flat overlays later, since what is drawn later covers what is there.
// Warm-up and hidden frames skip the drawing but still reach the counter and the diagnostics.
void game::render_frame() {
    profiler::start(full_render_section);
    if (g_render_counter > g_warm_up_frames && g_scene_hidden == 0) {
        profiler::begin_total(render_total);
        positional_sound::update_all();
        frame_buffer_object.next_frame_depth();
        palette_manager_object.update_frame();
        // Fetched again each frame, because the target's pixels can move or be missing. Without
        // pixels the picture is drawn only when the 3D library is on.
        frame_buffer_object.pixels = g_draw_target != nullptr ? g_draw_target->pixels : nullptr;
        render_camera = &camera_object;
        if (frame_buffer_object.pixels != nullptr || render_3d_on != 0) {
            frame_buffer_object.draw_background();
            if (render_3d_on != 0) draw_sky_3d();
            begin_raster_frame();
            // Last frame's vertices are dropped before the rooms are drawn.
            vertex_bank_object.reset();
            draw_rooms();
            draw_shadows(*this);
            if (game_config_object.layout != 0) draw_trigger_sets(*this);
            if (g_debug_info != 0)
                for (int32_t i = 0; i < environment.crushers.count(); ++i) environment.crushers.at(i)->debug_draw();
            draw_debug_markers();
            if (g_show_collisions != 0) draw_collision_debug(*this);
            // Looked up once for two uses: the target line belongs to the scene, while the label
            // has to wait until the frame is complete.
            ai_brain* brain_shown = shown_brain(*this);
            if (brain_shown != nullptr) brain_shown->draw_target_line();
            if (g_show_blades != 0) draw_blade_samples(*this);
            if (game_config_object.overlays_key != 0 || game_config_object.overlays_brain != 0) draw_overlays();
            cast.draw_hero_meter();
            if ((game_config_object.compass_key != 0 || game_config_object.compass_brain != 0) &&
                level_compass != nullptr) {
                level_compass->draw(camera_object);
                level_compass->update();
            }
            frame_buffer_object.clear_row(view_bottom);
            frame_buffer_object.clear_column(view_right);
            if (show_tmap != 0) draw_shade_table_view(*this);
            // Doubling comes after the 320 by 200 drawing and before the label, the messages and
            // the actor dump, which are therefore not doubled.
            if (game_config_object.pixel_double != 0) g_screen.double_320x200(frame_buffer_object.pixels);
            if (brain_shown != nullptr) with_screen_unlocked([brain_shown] { brain_shown->draw_state_label(); });
            g_message_queue.show_next();
            with_screen_unlocked([this] { dump_actors(); });
            // Last, so that a captured frame contains the messages and the debug text.
            capture_frame();
        }
        profiler::end_total(render_total);
    }
    // Counted even when nothing was drawn; otherwise the warm-up would never end.
    ++g_render_counter;
    // Closes the span opened by the previous render and at once opens the next, so the total
    // covers everything between two renders.
    profiler::end_total(between_renders_total);
    profiler::begin_total(between_renders_total);
    profiler::stop(full_render_section);
    show_diagnostics();
}

std::array<std::string, 2> actor_dump_lines(int32_t slot, fighter& f) {
    vec3 p{};
    f.get_position(p);
    const room* r = f.room();
    char line[200];
    std::snprintf(line, sizeof line, "Actor %d:(%.0f,%.0f,%.0f) in %s.", slot, static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z), r != nullptr ? r->name.data() : "No Room");
    // The first line is copied out here, because the buffer is used again for the second.
    std::array<std::string, 2> lines{line, ""};
    const char* path = f.body_path.data();
    // Only the part after the last backslash is printed, or the whole path if it has none.
    const char* slash = std::strrchr(path, '\\');
    const char* drives = "Player";
    if (f.brain != nullptr && f.brain->type == brain::ai_type) {
        const int32_t objective = f.brain->get_objective();
        // An objective outside the name table, or one without a name there, is printed as a
        // question mark.
        drives = objective >= 0 && objective < static_cast<int32_t>(ai_objective_names.size()) &&
                         ai_objective_names[static_cast<size_t>(objective)] != nullptr
                     ? ai_objective_names[static_cast<size_t>(objective)]
                     : "?";
    }
    std::snprintf(line, sizeof line, "         %s, Brain: %s", slash != nullptr ? slash + 1 : path, drives);
    lines[1] = line;
    return lines;
}

void game::dump_actors() {
    if (g_debug_info == 0) return;
    int32_t row = 1;
    for (int32_t i = 0; i < ::cast::capacity; ++i) {
        fighter* f = cast.actors[static_cast<size_t>(i)].get();
        if (f == nullptr || f->active == 0) continue;
        const uint8_t white = static_cast<uint8_t>(colour_white);
        // Fighters no longer alive are listed in light grey.
        text_stream_object.set_color(f->is_alive() != 0 ? white : static_cast<uint8_t>(colour_light_grey));
        const std::array<std::string, 2> lines = actor_dump_lines(i, *f);
        for (int32_t k = 0; k < 2; ++k) {
            text_stream_object.column = 1;
            text_stream_object.row = row + k;
            text_stream_object.put_string(lines[static_cast<size_t>(k)].c_str());
        }
        // Rows advance only for actors shown, so empty slots leave no gaps: the third one listed
        // starts at row 5.
        row += 2;
    }
    // The stream keeps its colour, so white is put back for whatever writes next.
    text_stream_object.set_color(static_cast<uint8_t>(colour_white));
}

void game::show_diagnostics() {
    // The profiler's totals are moved into the sums and zeroed, so that each render is counted
    // once.
    for (size_t i = 0; i < g_total_sums.size(); ++i) {
        g_total_sums[i] += profile_grand_totals[i];
        profile_grand_totals[i] = 0;
    }
    profiler::accumulate();
    if (g_render_counter % 10 == 0) {
        for (size_t i = 0; i < g_total_sums.size(); ++i) {
            g_total_averages[i] = g_total_sums[i] / 10;
            g_total_sums[i] = 0;
        }
        profiler::print(10);
        profiler::clear_totals();
    }
    char text[128];
    for (int32_t i = 0; i < 8; ++i) {
        // The trailing blanks wipe digits left over from a longer number.
        std::snprintf(text, sizeof text, "%u  \n", g_total_averages[static_cast<size_t>(i)]);
        write_monitor(0, i, text);
    }
    // The frame's event counters: the sound's play requests; the other
    // seven have no counting part in this program.
    for (int32_t i = 0; i < 8; ++i) {
        std::snprintf(text, sizeof text, "%d  \n", i == 0 ? g_play_requests : 0);
        write_monitor(12, i, text);
    }
    g_play_requests = 0;
    // TODO: the cheat console's status block (console_record::print) comes
    // with the console.
    const uint32_t now = host::time_ms();
    // The first call only sets the reference; elapsed is then 0 and no rate is shown.
    if (!g_rates.taken) g_rates = {true, now, g_render_counter, g_frame_counter};
    // Unsigned subtraction stays right when the millisecond clock wraps round to 0.
    const uint32_t elapsed = now - g_rates.time;
    std::snprintf(text, sizeof text, "%d  ", g_render_counter);
    write_monitor(30, 0, text);
    float render_rate = 0.0f;
    float step_rate = 0.0f;
    if (elapsed > rate_period_ms) {
        // For example, 90 renders in 3600 ms give 25 a second.
        render_rate = static_cast<float>(g_render_counter - g_rates.renders) / static_cast<float>(elapsed) * 1000.0f;
        std::snprintf(text, sizeof text, "%f RFPS   ", static_cast<double>(render_rate));
        g_mono.write(text);
    }
    std::snprintf(text, sizeof text, "%d  ", g_frame_counter);
    write_monitor(30, 1, text);
    if (elapsed > rate_period_ms) {
        step_rate = static_cast<float>(g_frame_counter - g_rates.steps) / static_cast<float>(elapsed) * 1000.0f;
        std::snprintf(text, sizeof text, "%f PFPS   ", static_cast<double>(step_rate));
        g_mono.write(text);
        // Renewed only after both rates are worked out, since each needs the old reference.
        g_rates = {true, now, g_render_counter, g_frame_counter};
        // The box changes only when new rates exist, so its text stands for about three seconds at
        // a time.
        if (g_rate_box != nullptr && (g_rate_box->flags & window::hidden) == 0) {
            const float ping = g_net_transport != nullptr ? static_cast<float>(g_net_transport->mean_ping()) : 0.0f;
            std::snprintf(text, sizeof text, "RFPS: %.1f, PFPS: %.1f, GFPS: %.1f, Ping: %.1f",
                          static_cast<double>(render_rate), static_cast<double>(step_rate),
                          static_cast<double>(frame_rate), static_cast<double>(ping));
            g_rate_box->set_title(text);
        }
    }
    vec3 c{};
    camera_object.get_position(c);
    std::snprintf(text, sizeof text, "%f  %f  %f  ", static_cast<double>(c.x), static_cast<double>(c.y),
                  static_cast<double>(c.z));
    write_monitor(0, 8, text);
    // Null when there is no hero or it is not a fighter; the hero rows of the monitor are then
    // left alone.
    const fighter* h = dynamic_cast<const fighter*>(cast.hero());
    if (h != nullptr) {
        vec3 p{};
        h->get_position(p);
        std::snprintf(text, sizeof text, "%f  %f  %f  (%f) ", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z), static_cast<double>(h->travel_heading));
        write_monitor(0, 9, text);
        // With ground polygons 12 and 13 this reads p12,13; a missing one is left out.
        std::string refs = "p";
        if (h->ground_polygon != nullptr) refs += std::to_string(h->ground_polygon->number) + ",";
        if (h->ground_polygon_2 != nullptr) refs += std::to_string(h->ground_polygon_2->number);
        refs += "     ";
        write_monitor(0, 10, refs.c_str());
    }
    // A missing hero and a hero outside any room both end up as None.
    const room* hero_room = h != nullptr ? const_cast<fighter*>(h)->room() : nullptr;
    write_monitor(40, 4, "hero_room: ");
    g_mono.write(hero_room != nullptr ? hero_room->name.data() : "None");
}
