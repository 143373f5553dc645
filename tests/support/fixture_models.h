#pragma once
// Small typed .off models for the fixture, crusher and moving-object tests,
// designed in world coordinates (the writer mirrors them into the file's
// frame, the reader mirrors them back).
#include <string>
#include <vector>

#include "base/math/vec3.h"
#include "tools/writers/off_writer.h"

namespace test_support {

// A square of side `size` in the plane y = height, from (0, h, 0) to
// (size, h, size), facing up; its type carries the options given.
writers::typed_off flat_plate_model(float size, float height, const std::string& options = "none");

// Adds a quad in world drawing order (its normal is (b - a) x (c - a)) with a
// type of its own name and options.
void add_quad(writers::typed_off& model, const std::string& type, const std::vector<vec3>& corners,
              const std::string& options = "none", bool flag_c = false);

}  // namespace test_support
