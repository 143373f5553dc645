#pragma once
// The sample level's courtyard drawn by the software rasterizer through the
// room walk on the game's palette, with the sample set's fighters: the
// frames the actor tests compare by hash.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "tests/support/level_fixture.h"
#include "tests/support/render_fixture.h"

class fighter;
struct camera_view;

namespace test_support {

class courtyard_view_test : public sample_level_test {
protected:
    static constexpr int32_t width = 320;
    static constexpr int32_t height = 240;

    void SetUp() override;
    void TearDown() override;

    // The flagstones, walls and the pool's water in the game's colours, as
    // the level's own textures would show them.
    void colour_the_level();
    // The frame seen from the camera with the fighters in the room that
    // holds the camera.
    std::vector<uint8_t> draw(const vec3& camera_position, const std::array<int32_t, 3>& camera_angles,
                              std::initializer_list<fighter*> fighters, int32_t frame_width = width,
                              int32_t frame_height = height);

    std::array<uint8_t, 768> palette{};

private:
    std::unique_ptr<render_frame> frame_;
    camera_view* saved_camera_ = nullptr;
};

// A fighter of the sample set built as the cast builds it, up to its stats.
std::unique_ptr<fighter> load_sample_fighter(const char* name, int32_t number);

}  // namespace test_support
