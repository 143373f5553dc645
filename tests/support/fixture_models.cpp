/*
 * Builds small .off models one quad at a time; add_quad puts its face on the surface "plain"
 * without creating it, so the model must already hold that surface.
 */
#include "tests/support/fixture_models.h"

namespace test_support {

writers::typed_off flat_plate_model(float size, float height, const std::string& options) {
    writers::typed_off model;
    {
        writers::off_surface_text plain;
        plain.name = "plain";
        model.surfaces.push_back(plain);
    }
    // With this corner order, (b - a) x (c - a) is (0, size * size, 0), so the plate faces up.
    add_quad(model, "floor", {{0.0f, height, 0.0f}, {0.0f, height, size}, {size, height, size}, {size, height, 0.0f}},
             options, true);
    return model;
}

void add_quad(writers::typed_off& model, const std::string& type, const std::vector<vec3>& corners,
              const std::string& options, bool flag_c) {
    model.types.push_back(writers::off_standard_type(type, false, false, flag_c, false, "compute", 0, 0, {}, options));
    std::vector<int32_t> indices;
    for (const vec3& corner : corners) indices.push_back(model.add_world_vertex(corner));
    model.add_world_face(type, "plain", indices);
}

}  // namespace test_support
