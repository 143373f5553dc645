#pragma once
// The hall's floor lever: a stone plinth with iron cheeks (a still fixture)
// and the handle on its axle (a fixture of its own that "lever.vue" swings),
// and the handle's recorded swing. Shared by the sample level's writer, the
// generator and the tests.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/math/vec3.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/vue_writer.h"

namespace writers::sample_lever {

inline constexpr const char* base_model = "lever_base.off";
inline constexpr const char* handle_model = "lever.off";
inline constexpr const char* animation_file = "lever.vue";
// In world units: the plinth stands on the hall's floor beside the lift; the
// handle turns about the axle through the pivot, along the world's x.
inline constexpr float base_x = 270.0f, base_z = 860.0f;
inline constexpr float pivot_height = 25.0f;
// Frames of the swing, and the handle's lean at the start and the end
// (radians about x: + leans toward +z).
inline constexpr int32_t frame_count = 16;
inline constexpr float rest_lean = 0.61f;
inline constexpr float pulled_lean = -0.61f;

vec3 base_position();
vec3 pivot_position();
// The handle's lean at a frame of the swing: at rest for two frames, pulled
// over with an easing, held at the end.
float lean_at(int32_t frame);
// The two models: the plinth and the handle (drawn leaning at rest).
std::map<std::string, typed_off> models();
// The track of the handle about the pivot, one key a frame.
std::vector<vue_frame> swing();
// "lever.vue" in the level's folder.
bool write_animation(const std::filesystem::path& folder);

}  // namespace writers::sample_lever
