/*
 * Sets up a water body from a model, runs its waves at each world update and draws it for a
 * camera. Constructor and destructor keep a shared list of live surfaces, which the free functions
 * read by index.
 */
#include "world/water_surface.h"

#include <algorithm>
#include <vector>

#include "base/global.h"

namespace {

std::vector<water_surface*>& live_surfaces() {
    static std::vector<water_surface*> list;
    return list;
}

}  // namespace

water_surface::water_surface(const char* model, const char* palette, const char* folder, float x, float y, float z)
    : polygonal_body(model, palette, folder, 0, {}, 0) {
    set_position(x, y, z);
    // Named in full because this class's own version only runs the waves; the body is updated once
    // before they start from it.
    polygonal_body::update_world();
    waves.start(*this, orientation, position);
    live_surfaces().push_back(this);
}

water_surface::~water_surface() {
    auto& list = live_surfaces();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void water_surface::update_world() { waves.update(*this, position); }

void water_surface::draw_surface(const camera_view& camera) {
    prepare_view(camera);
    // The whole surface beyond the far plane or behind the near one.
    if (minimum_depth > -5.0f || maximum_depth < -9600.0f) return;
    draw_water_faces(*this, polygons, view_cache, needs_clipping != 0, camera, project_vertex_list);
}

int32_t water_surface_count() { return static_cast<int32_t>(live_surfaces().size()); }

water_surface* water_surface_at(int32_t index) {
    const auto& list = live_surfaces();
    // Erasing a surface shifts the later ones down, so an index holds only until one is destroyed.
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}
