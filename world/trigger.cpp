#include "world/trigger.h"

#include <string>

#include "base/errors.h"
#include "base/name_compare.h"
#include "world/level_env.h"
#include "world/off_file.h"

trigger_set::trigger_set(const char* file_name, float x, float y, float z) {
    open_trigger_set(file_name);
    bindings.assign(vertices.size(), nullptr);
    reset();
    set_position(x, y, z);
    update_world();
    for (polygon& p : polygons) p.compute_world_centroid();
}

trigger_set::~trigger_set() = default;

void trigger_set::open_trigger_set(const char* file_name) {
    name = file_name;
    off_file file;
    if (file.read(file_name) == 0) throw file_error(std::string("Couldn't open trigger set ") + file_name);
    vertices.assign(static_cast<size_t>(file.vertex_count()), body_vertex{});
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i].model = file.vertices[i];
    number_vertices();
    vertex_count = file.vertex_count();
    polygon_count = file.trigger_count();
    const auto count = static_cast<size_t>(file.trigger_count());
    polygons.assign(count, polygon{});
    normals.assign(count, polygon_normals{});
    triggers.assign(count, trigger{});
    for (size_t k = 0; k < count; ++k) {
        const int32_t face = file.trigger_face(static_cast<int32_t>(k));
        const int32_t n = file.face_corner_count(face);
        const int32_t* corners = file.face_vertices(face);
        polygon& p = polygons[k];
        p.set_vertex_count(n);
        p.body = this;
        for (int32_t j = 0; j < n; ++j) p.set_vertex(j, &vertices[static_cast<size_t>(corners[j])], nullptr);
        p.compute_model_normal(static_cast<int32_t>(k), normals.data());
        p.compute_centroid();
        trigger& t = triggers[k];
        t.poly = &p;
        const off_type& type = file.trigger_type(static_cast<int32_t>(k));
        // Type names are at most 127 characters; a trigger keeps 31.
        if (!copy_name(t.name, type.name.data()))
            throw file_error(std::string("Trigger name too long in ") + file_name);
        t.mode = type.edge;
        t.who = type.who;
    }
}

void trigger_set::find_trigger(const char* trigger_name, trigger_list& out) {
    for (trigger& t : triggers) {
        if (!equal_no_case(t.name.data(), trigger_name)) continue;
        if (out.count >= out.capacity || out.entries == nullptr) return;
        out.entries[out.count++] = &t;
    }
}
