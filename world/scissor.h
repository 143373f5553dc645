#pragma once
// Scissors: one-sided portal polygons through which one room sees into the
// next. A scissor set is one model file of portals (each face two scissors,
// one per room, with opposite normals) and of camera or light volumes that
// it hands to rooms and fixtures.
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/vec3.h"
#include "render/camera_view.h"
#include "render/vertex_bank.h"
#include "world/polygonal_body.h"

class room;
class envir;
class off_file;
class scissor_set;

class scissor {
public:
    // Tag 6, kind 3, the radius about the model centroid.
    void bind(polygon* p);
    // View space, depth range, facing test and near clip at -0.25: flag
    // 0x4 of the polygon tells whether the portal faces the camera in range.
    void prepare(const camera_view& camera);
    // Screen positions of the current vertex list; depth values kept.
    void project(const camera_view& camera);
    void screen_bounds();
    // 0 when the rectangle misses the clip window (left as it was); else it
    // is narrowed to the overlap and the answer is 1.
    int32_t clip_to_window();
    float distance_to(const vec3& point) const;

    polygon* poly = nullptr;
    scissor_set* set = nullptr;
    room* own_room = nullptr;
    room* other_room = nullptr;
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    float minimum_depth = 0.0f, maximum_depth = 0.0f;
    float radius = 0.0f;
};

class scissor_set : public polygonal_body {
public:
    // kind 1: camera volumes; 2: light volumes.
    scissor_set(envir& world, const char* name, float x, float y, float z, int32_t kind);
    ~scissor_set() override;

    void open_scissor_set(const char* file_name, int32_t kind);

    std::string name;
    int32_t scissor_count = 0;
    std::vector<scissor> scissors;
    // The view records of the set's vertices, made by scissor::prepare.
    std::vector<screen_vertex> view_records;
    envir& world;
};

// The volumes of a read model file to the rooms and fixtures they name.
void read_camera_volumes(envir& world, off_file& file, int32_t kind);
