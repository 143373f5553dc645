#include "world/level_env.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "world/off_file.h"
#include "world/polygonal_body.h"
#include "world/scissor.h"
#include "world/trigger.h"

namespace {

[[noreturn]] void list_full(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "Too many %s in envir\n", what);
    fatal_error(text);
}

// The direction the stand-in lighting comes from: high, from the front left.
const vec3 model_light_direction{-0.45f, 0.8f, 0.4f};

// The polygons of a model's standard faces, flat, in the palette colour
// nearest to their surface's colour, lit once from a fixed direction.
// TODO: the rigid body builds fixtures from their model (textures, model
// flags, shading words, lighting by the light schemes); until it does, this
// is the one place a fixture's geometry is made.
std::unique_ptr<polygonal_body> build_model_body(const char* model_path) {
    off_file file;
    if (file.read(model_path) == 0) throw file_error(std::string("Couldn't open model ") + model_path);
    auto body = std::make_unique<polygonal_body>();
    body->vertices.assign(static_cast<size_t>(file.vertex_count()), body_vertex{});
    for (size_t i = 0; i < body->vertices.size(); ++i) body->vertices[i].model = file.vertices[i];
    body->number_vertices();
    const auto count = static_cast<size_t>(file.standard_count());
    body->polygons.assign(count, polygon{});
    body->normals.assign(count, polygon_normals{});
    vec3 light = model_light_direction;
    light.normalize();
    for (size_t k = 0; k < count; ++k) {
        const auto kk = static_cast<int32_t>(k);
        const int32_t face = file.standard_face(kk);
        const int32_t n = file.face_corner_count(face);
        const int32_t* corners = file.face_vertices(face);
        polygon& p = body->polygons[k];
        p.set_vertex_count(n);
        p.body = body.get();
        for (int32_t j = 0; j < n; ++j) p.set_vertex(j, &body->vertices[static_cast<size_t>(corners[j])], nullptr);
        p.compute_model_normal(kk, body->normals.data());
        p.compute_centroid();
        const off_surface& s = file.surfaces[static_cast<size_t>(file.face_surface_index(face))];
        p.colour = palette_manager_object.base.nearest_color(static_cast<float>(s.red) / 4.0f,
                                                             static_cast<float>(s.green) / 4.0f,
                                                             static_cast<float>(s.blue) / 4.0f, true);
        const float lit = 0.45f + 0.5f * std::fmax(0.0f, vec3::dot(body->normals[k].model_normal, light));
        for (size_t j = 0; j < polygon::slot_count; ++j) p.lights[j] = lit;
        p.update_shade_step();
        const off_options& o = file.standard_option_fields(kk);
        if (file.standard_is_river(kk) != 0) p.flags |= floor_flags::river;
        if (o.nohero != 0) p.flags |= floor_flags::nohero;
        if (o.translucent != 0) p.flags |= polygon::flag_translucent;
        if (o.camclip != 0) p.flags |= floor_flags::camclip;
        if (o.nocamclip != 0) p.flags |= floor_flags::nocamclip;
    }
    return body;
}

}  // namespace

envir::envir() : rooms(room_capacity) { clear(); }

envir::~envir() { clear(); }

void envir::clear() {
    scissor_sets.clear();
    trigger_sets.clear();
    for (room& r : rooms) r.reset();
    fixtures.clear();
    fixture_names.clear();
    fixture_terrain_flags.clear();
    fixture_home_positions.clear();
    fixture_rooms.clear();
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
    floor_hint_list = nullptr;
    floor_hint_count = 0;
    floor_flag = -1;
}

polygonal_body* envir::add_fixture(const char* model_path, const char* colour_folder, const char* level_folder,
                                   float x, float y, float z) {
    (void)colour_folder;
    (void)level_folder;
    if (fixture_count() >= fixture_capacity) list_full("fixtures");
    std::unique_ptr<polygonal_body> body = build_model_body(model_path);
    if (polygon_table.size() + body->polygons.size() > static_cast<size_t>(polygon_capacity)) list_full("polygons");
    body->set_position(x, y, z);
    body->update_world();
    for (polygon& p : body->polygons) {
        p.compute_world_centroid();
        p.number = static_cast<int32_t>(polygon_table.size());
        polygon_table.push_back(&p);
    }
    body->set_polygon_tag(1);
    // A name registered just before belongs to this slot; others stay empty.
    if (fixture_names.size() <= fixtures.size()) fixture_names.emplace_back();
    fixture_terrain_flags.push_back(0);
    fixture_home_positions.push_back(body->position);
    fixture_rooms.push_back(nullptr);
    fixtures.push_back(std::move(body));
    return fixtures.back().get();
}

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
    fixture_names.resize(fixtures.size());
    fixture_names.push_back(record);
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
    r.index = room_count++;
    return &r;
}

void envir::add_start_position(const vec3& point) {
    if (start_positions.size() >= static_cast<size_t>(start_position_capacity)) list_full("start positions");
    start_positions.push_back(point);
}

polygonal_body* envir::get_fixture(const char* name, int32_t quiet) {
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

void envir::update_fixtures() {}

void envir::refresh_fixtures() {}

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
            scissor* first = e.first != nullptr ? e.first : s;
            if (n == b) return first;
            n->search_mark = 1;
            if (tail < queue.size()) queue[tail++] = {n, first};
        }
    }
    return nullptr;
}

int32_t envir::polygon_id(const polygon& p) const { return p.number; }
