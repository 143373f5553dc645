/*
 * Owns the parts of a level: rooms, fixtures, waters, trigger and scissor sets, breakables and
 * start positions. Loading adds parts through the add and register methods, lookups find them by
 * name without regard to case, and update_fixtures moves them on. Polygon numbers, fixture slots
 * and names are kept in step by add_fixture, and the floor search depends on those numbers. Much
 * of the state is raw pointers between these lists, so clear takes them apart in a fixed order.
 */
#include "world/level_env.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "behaviour/ai/focus_brain.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "world/breakable.h"
#include "world/entity.h"
#include "world/fixture.h"
#include "world/fixture_links.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"
#include "world/scissor.h"
#include "world/trigger.h"
#include "world/water_surface.h"

namespace {

// Does not return, so callers carry on without checking for space again.
[[noreturn]] void list_full(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "Too many %s in envir\n", what);
    fatal_error(text);
}

}  // namespace

namespace {

room* across_scissor(room* from, const vec3& a, const vec3& b) { return room::room_across_scissor(from, a, b); }
// Forgets the room after leaving it, so a second call does nothing.
void leave_room(fixture& f) {
    if (f.body_room != nullptr) f.body_room->remove_fixture(&f);
    f.body_room = nullptr;
}
void join_room(fixture& f, room* r) {
    if (r != nullptr) r->add_fixture(&f);
}
// A room counts as unseen once its stamp is more than one frame old: at frame 100 a stamp of 99 is
// still seen and 98 is not. A null room is reported as not unseen.
int32_t room_unseen(const room* r) { return r != nullptr && frame_stamp - r->frame_stamp > 1 ? 1 : 0; }
void fixture_moved(room* r) {
    if (r != nullptr && r->layer_count > 0) r->fixture_moved = 1;
}
// Passes a null room, so all rooms of the level are searched, and accepts floors that are not
// walkable.
float floor_below(const vec3& p) {
    environment_reference* ref = g_environment_reference;
    return ref != nullptr ? ref->floor_height(p.x, p.y, p.z, 0, nullptr) : no_floor;
}

}  // namespace

envir::envir() : rooms(room_capacity) {
    // The program-wide lists the level's parts leave when they go (the
    // entity map of its fixtures, the list of live water surfaces) are made
    // before the level, so that they are destroyed after it: a level held in
    // static storage is taken apart at exit while both are still there.
    entity_map();
    water_surface_count();
    shard_sets::table();
    // Fixtures reach the rooms and the floor through these links.
    g_fixture_links = {&across_scissor, &leave_room, &join_room, &room_unseen, &fixture_moved, &floor_below};
    install_sprite_world_hooks();
    clear();
}

// The two globals are let go only if they still point at this level, because another level may
// have taken them over since.
envir::~envir() {
    clear();
    if (g_environment_reference != nullptr && g_environment_reference->world == this)
        g_environment_reference->world = nullptr;
    if (g_level_crushers == &crushers) g_level_crushers = nullptr;
}

void envir::clear() {
    // Sprites outlive a level's rooms (the game deletes them); none may be
    // left in a room that is reset here.
    release_sprites_from_rooms(rooms);
    crushers.clear();
    // Breakables first: their flying pieces leave the rooms.
    breakables.clear();
    fixture_boxes.clear();
    // The AI's list holds plain pointers to rooms and fixtures, so it is emptied before those are
    // reset or freed.
    g_ai_breakables = {};
    scissor_sets.clear();
    trigger_sets.clear();
    waters.clear();
    // Cuts each fixture's link to its room first, so that no fixture still names a room once the
    // rooms have been reset.
    for (auto& f : fixtures) f->body_room = nullptr;
    for (room& r : rooms) r.reset();
    // The rooms go first: a fixture leaving them looks at its room.
    fixtures.clear();
    fixture_names.clear();
    fixture_home_positions.clear();
    // The grids and the polygon table point into the polygons of the fixtures just freed, so
    // neither may be kept past this call.
    room_grids.clear();
    polygon_table.clear();
    start_positions.clear();
    for (light_scheme& l : light_schemes) l.reset();
    light_scheme_count = 0;
    zones = {};
    zone_count = 0;
    room_count = 0;
    object_count = 0;
    sky_name.fill('\0');
    second_name.fill('\0');
    // An unused hint could still point at this level's polygons, and the next floor search would
    // read it.
    floor_hint_list = nullptr;
    floor_hint_count = 0;
    floor_flag = -1;
    shard_sets::free_all();
}

// Builds a fixture and gives it the next slot. The lists of names, home positions and fixtures are
// parallel and must grow together; the slot number is also the index passed to the fixture.
fixture* envir::add_fixture(const char* model_path, const char* colour_folder, const char* level_folder, float x,
                           float y, float z) {
    (void)colour_folder;
    if (fixture_count() >= fixture_capacity) list_full("fixtures");
    // The fixture's crushing faces join this level's list.
    g_level_crushers = &crushers;
    auto made = std::make_unique<fixture>(model_path, "", level_folder, x, y, z, fixture_count());
    if (polygon_table.size() + made->polygons.size() > static_cast<size_t>(polygon_capacity)) list_full("polygons");
    // Numbers run on across fixtures: if the first has 200 polygons they get 0 to 199, and the
    // next fixture starts at 200. The floor search indexes its scratch arrays with them, hence the
    // capacity check before this loop. Moving the unique_ptr later does not move the fixture, so
    // the stored pointers stay valid.
    for (polygon& p : made->polygons) {
        p.number = static_cast<int32_t>(polygon_table.size());
        polygon_table.push_back(&p);
    }
    made->set_polygon_tag(1);
    // A name registered just before belongs to this slot; others stay empty.
    if (fixture_names.size() <= fixtures.size()) fixture_names.emplace_back();
    fixture_home_positions.push_back(made->polygonal_body::position);
    fixtures.push_back(std::move(made));
    return fixtures.back().get();
}

// Must be called just before the add_fixture it names. A duplicate or an overlong name is fatal.
void envir::register_fixture_name(const char* name) {
    for (size_t i = fixture_names.size(); i-- > 0;) {
        if (equal_no_case(fixture_names[i].name.data(), name)) {
            char text[160];
            std::snprintf(text, sizeof text, "Fixture name not unique: %.100s\n", name);
            fatal_error(text);
        }
    }
    fixture_name record;
    if (!copy_name(record.name, name)) {
        char text[160];
        std::snprintf(text, sizeof text, "Fixture name too long: %.100s\n", name);
        fatal_error(text);
    }
    // Cuts off a name that no fixture claimed, so the new one lands at the index the next fixture
    // will get. Registering twice in a row thus keeps the second name.
    fixture_names.resize(fixtures.size());
    fixture_names.push_back(record);
}

water_surface* envir::add_water(const char* model, const char* palette, const char* folder, float x, float y,
                                float z) {
    if (water_count() >= water_capacity) list_full("water surfaces");
    waters.push_back(std::make_unique<water_surface>(model, palette, folder, x, y, z));
    return waters.back().get();
}

void envir::update_waters() {
    for (auto& w : waters) w->update_world();
}

// Gives each water surface the room of the fixture it lies on, found by a floor search at the
// centre of its bounds. Without a floor there, or if the polygon's body is not a rigid body, the
// home room becomes null.
void envir::place_waters() {
    for (auto& w : waters) {
        vec3 low{}, high{};
        w->world_min(low);
        w->world_max(high);
        const vec3 centre = (low + high) * 0.5f;
        // From above the crests, so that the surface's own height is below.
        polygon* floor = find_floor_polygon(centre.x, high.y + 10.0f, centre.z, nullptr, 0);
        const auto* owner = floor != nullptr ? dynamic_cast<const rigid_body*>(floor->body) : nullptr;
        w->home_room = owner != nullptr ? owner->rigid_body::room : nullptr;
    }
}

trigger_set* envir::add_trigger_set(const char* file_path, float x, float y, float z) {
    if (trigger_set_count() >= trigger_set_capacity) list_full("trigger sets");
    trigger_sets.push_back(std::make_unique<trigger_set>(file_path, x, y, z));
    return trigger_sets.back().get();
}

scissor_set* envir::add_scissor_set(const char* file_path, float x, float y, float z, int32_t kind) {
    if (scissor_set_count() >= scissor_set_capacity) list_full("scissor sets");
    scissor_sets.push_back(std::make_unique<scissor_set>(*this, file_path, x, y, z, kind));
    return scissor_sets.back().get();
}

// Returns the room of that name or takes the next free one. The rooms are allocated in full by the
// constructor and not grown here, so pointers handed out earlier stay valid.
room* envir::find_or_add_room(const char* name) {
    if (room* r = get_room(name, 1)) return r;
    if (room_count >= room_capacity) list_full("rooms");
    room& r = rooms[static_cast<size_t>(room_count)];
    r.reset();
    if (!copy_name(r.name, name)) {
        char text[160];
        std::snprintf(text, sizeof text, "Room name too long: %.100s\n", name);
        fatal_error(text);
    }
    // Counted only after the name has been copied, so lookups do not see a half-made room.
    r.index = room_count++;
    return &r;
}

void envir::add_start_position(const vec3& point) {
    if (start_positions.size() >= static_cast<size_t>(start_position_capacity)) list_full("start positions");
    start_positions.push_back(point);
}

// Names marked as copies are passed over, so a lookup reaches the fixture whose record has copy 0.
// An unknown name gives null when quiet is set and is fatal otherwise; get_trigset and get_room
// follow the same rule.
fixture* envir::get_fixture(const char* name, int32_t quiet) {
    for (size_t i = 0; i < fixtures.size() && i < fixture_names.size(); ++i)
        if (fixture_names[i].copy == 0 && equal_no_case(fixture_names[i].name.data(), name)) return fixtures[i].get();
    if (quiet != 0) return nullptr;
    char text[200];
    std::snprintf(text, sizeof text, "Bad Fixture name passed to envir::get_fixture(): %.100s(%i)\n", name, 0);
    fatal_error(text);
}

trigger_set* envir::get_trigset(const char* name, int32_t quiet) {
    for (auto& t : trigger_sets)
        if (equal_no_case(t->name, name)) return t.get();
    if (quiet != 0) return nullptr;
    char text[200];
    std::snprintf(text, sizeof text, "Bad Trigset name passed to envir::get_trigset(): %.100s\n", name);
    fatal_error(text);
}

room* envir::get_room(const char* name, int32_t quiet) {
    for (int32_t i = 0; i < room_count; ++i)
        if (equal_no_case(rooms[static_cast<size_t>(i)].name.data(), name)) return &rooms[static_cast<size_t>(i)];
    if (quiet != 0) return nullptr;
    char text[200];
    std::snprintf(text, sizeof text, "Bad room name passed to envir::get_room(): %.100s\n", name);
    fatal_error(text);
}

void envir::get_trigger(const char* name, trigger_list& out) {
    // Each set may add to the list, so matches from several sets come back together. The count
    // tested next includes anything that was in the list on entry.
    for (auto& t : trigger_sets) t->find_trigger(name, out);
    if (out.count > 0) return;
    char text[200];
    std::snprintf(text, sizeof text, "Bad Trigger name passed to envir::get_trigger(): %.100s\n", name);
    fatal_error(text);
}

vec3& envir::get_start_position(vec3& out, int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(start_positions.size())) {
        // Constructing the parse error is the fatal stop.
        fatal_error("Event parsing error: Too few start positions.");
    }
    out = start_positions[static_cast<size_t>(index)];
    return out;
}

// Gives the origin when the level has no start positions. On equal distances the earlier one wins.
vec3& envir::nearest_start_position(vec3& out, const vec3& point) const {
    out = {};
    float best = 0.0f;
    for (size_t i = 0; i < start_positions.size(); ++i) {
        const float d = vec3::length(start_positions[i] - point);
        if (i == 0 || d < best) {
            best = d;
            out = start_positions[i];
        }
    }
    return out;
}

// Rebuilds both tables on each call. Positions in them equal the room index and the fixture slot,
// and the entries are plain pointers that clear makes stale.
level_tables envir::save_tables() {
    saved_room_table_.clear();
    for (int32_t i = 0; i < room_count && i < static_cast<int32_t>(rooms.size()); ++i)
        saved_room_table_.push_back(&rooms[static_cast<size_t>(i)]);
    saved_fixture_table_.clear();
    for (const auto& f : fixtures) saved_fixture_table_.push_back(f.get());
    return level_tables{saved_room_table_, saved_fixture_table_};
}

int32_t envir::add_crusher(const crusher& c) { return crushers.add(c) ? 1 : 0; }

namespace {

// The AI sees the level's breakables through its own list: where each
// stands (no room once broken), its fixture and its size.
void show_breakables_to_the_ai(const std::vector<std::unique_ptr<breakable>>& list) {
    const size_t n = std::min(list.size(), static_cast<size_t>(ai_breakable_list::capacity));
    g_ai_breakables.count = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) g_ai_breakables.items[i] = {list[i]->room(), list[i]->body, list[i]->radius};
}

}  // namespace

breakable* envir::add_breakable(const char* set_name) {
    if (breakable_count() >= breakable_capacity) list_full("breakables");
    breakables.push_back(std::make_unique<breakable>(set_name));
    show_breakables_to_the_ai(breakables);
    return breakables.back().get();
}

int32_t envir::add_breakable_fixture(fixture* f, const char* set_name) {
    // Refuses with 0 where add_breakable would stop the program, and does so one short of the
    // capacity: a limit of 10 would refuse from the ninth on. add_fixture_box_for does the same.
    if (breakable_count() >= breakable_capacity - 1) return 0;
    auto made = std::make_unique<breakable>(set_name);
    made->make(f);
    breakables.push_back(std::move(made));
    show_breakables_to_the_ai(breakables);
    return 1;
}

fixture_box* envir::add_fixture_box() {
    if (fixture_box_count() >= fixture_box_capacity) list_full("fixture boxes");
    fixture_boxes.push_back(std::make_unique<fixture_box>());
    return fixture_boxes.back().get();
}

int32_t envir::add_fixture_box_for(fixture* f) {
    if (fixture_box_count() >= fixture_box_capacity - 1) return 0;
    fixture_boxes.push_back(std::make_unique<fixture_box>());
    fixture_boxes.back()->set(f);
    return 1;
}

void envir::reset_breakables() {
    for (auto& b : breakables) b->stop_burst();
}

void envir::match_breakables_to_fixtures() {
    // Whether a breakable is whole is worked out from its fixture: one that stands in a room is
    // intact, one without a room is broken. This comes before the AI's list is refreshed, so that
    // both agree.
    for (auto& b : breakables)
        if (b->body != nullptr) b->intact = b->body->body_room != nullptr ? 1 : 0;
    show_breakables_to_the_ai(breakables);
}

// The order matters: crushers run after fixtures and breakables have been updated, and following a
// parent is a separate pass, so a fixture listed ahead of its parent still sees where the parent
// ended up this frame.
void envir::update_fixtures() {
    for (auto& f : fixtures) f->update();
    for (auto& b : breakables) b->update();
    crushers.update_all();
    for (auto& f : fixtures) f->follow_parent();
    if (!breakables.empty()) show_breakables_to_the_ai(breakables);
}

void envir::refresh_fixtures() {
    for (auto& f : fixtures) f->tick_motion_countdown();
}

// Breadth-first search for the scissor of room a that begins a route to b through the fewest
// rooms. Gives null if either room is null, if both are the same or if no route exists. The marks
// live in the rooms themselves, so two searches cannot be interleaved.
scissor* envir::first_scissor_toward(room* a, room* b) {
    if (a == nullptr || b == nullptr || a == b) return nullptr;
    for (int32_t i = 0; i < room_count; ++i) rooms[static_cast<size_t>(i)].search_mark = 0;
    struct entry {
        room* r;
        scissor* first;
    };
    // A room is marked when it is queued, so it is queued once: the first
    // path found is the same and the queue never holds more than the rooms.
    std::array<entry, room_capacity> queue{};
    size_t head = 0, tail = 0;
    queue[tail++] = {a, nullptr};
    a->search_mark = 1;
    while (head < tail) {
        const entry e = queue[head++];
        for (scissor* s : e.r->scissors) {
            room* n = s->other_room;
            if (n == nullptr || n->search_mark != 0) continue;
            // Each entry carries the scissor by which its route left a. Going from a through s1 to
            // c and through s2 to b, c is queued with s1, and s1 is what comes back when b is
            // reached.
            scissor* first = e.first != nullptr ? e.first : s;
            if (n == b) return first;
            n->search_mark = 1;
            if (tail < queue.size()) queue[tail++] = {n, first};
        }
    }
    return nullptr;
}

// The number given by add_fixture, which is also the polygon's index in polygon_table.
int32_t envir::polygon_id(const polygon& p) const { return p.number; }
