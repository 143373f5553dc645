#pragma once
// The golden scenes of the renderer (see golden_scenes.cpp).
#include <cstdint>
#include <vector>

#include "tests/support/render_fixture.h"

namespace test_support {

inline constexpr int32_t golden_frame_width = 160;
inline constexpr int32_t golden_frame_height = 120;

struct golden_scene {
    const char* name;
    void (*draw)(render_frame&);
    uint64_t hash;  // of the software frame
};
const std::vector<golden_scene>& golden_scenes();

// Before each scene: the renderer's settings the scenes start from; after
// it: the ones a scene may change.
void reset_golden_scene_state();
void end_golden_scene();

}  // namespace test_support
