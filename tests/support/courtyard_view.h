#pragma once
// The sample level's courtyard drawn by the software rasterizer through the
// room walk on the game's palette, with the sample set's fighters: the
// frames the actor tests compare by hash.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "actors/cast.h"
#include "tests/support/level_fixture.h"
#include "tests/support/render_fixture.h"
#include "world/floor.h"

class fighter;
struct camera_view;

namespace test_support {

// What a frame draws around the room walk: `under` first (without it the
// frame is filled with dark slate), `over` after it.
struct frame_layers {
    std::function<void()> under;
    std::function<void()> over;
};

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
    // holds the camera; 640 wide at the game's pixel scale of 2.
    std::vector<uint8_t> draw(const vec3& camera_position, const std::array<int32_t, 3>& camera_angles,
                              std::initializer_list<fighter*> fighters, int32_t frame_width = width,
                              int32_t frame_height = height, const frame_layers& layers = {});

    std::array<uint8_t, 768> palette{};

private:
    std::unique_ptr<render_frame> frame_;
    camera_view* saved_camera_ = nullptr;
};

// The view with a cast of sample fighters: the fighters find the world
// through `reference_`, the registry lives in memory, and the cast and what
// its fights left (blood sprays, loose objects) go before the level, as at
// the game's end.
class courtyard_cast_test : public courtyard_view_test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes `reference_` the game's own world reference until the test ends
    // (for what looks the world up through it, as the fight does).
    void use_as_the_game_reference();

    environment_reference reference_{0, nullptr};
    cast cast_;

private:
    bool reference_in_use_ = false;
    environment_reference* saved_reference_ = nullptr;
};

// A fighter of the sample set built as the cast builds it, up to its stats.
std::unique_ptr<fighter> load_sample_fighter(const char* name, int32_t number);

}  // namespace test_support
