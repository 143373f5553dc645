// The least of the game object: what making it, starting play, the world's
// step and deleting it do to the wave table, the weather, the environment
// reference and the sprites.
#include "game/game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/sprite.h"
#include "render/water.h"
#include "render/weather.h"
#include "world/moving_object.h"

namespace {

constexpr uint32_t moving = 1u << moving_object::flag_moving;

TEST(game_object, the_play_calls_and_what_deleting_it_keeps) {
    water_wave.fill(0.0f);
    weather_object.count = 0;
    auto g = std::make_unique<game>();
    EXPECT_FLOAT_EQ(water_wave[64], 8.0f * std::sin(64 * 0.02453125f)) << "the wave is built with the game";
    EXPECT_EQ(g_environment_reference, &g->reference);
    EXPECT_EQ(g->reference.world, &g->environment);

    g->start_play();
    EXPECT_EQ(weather_object.count, 100);
    EXPECT_FLOAT_EQ(weather_object.top, 1000.0f);
    EXPECT_FLOAT_EQ(weather_object.bottom, 0.0f);
    weather_object.count = 7;
    g->start_play();
    EXPECT_EQ(weather_object.count, 7) << "once per play period";

    // Sprites move from the twelfth step on; there is no floor, so one in
    // motion falls.
    const vec3 still{};
    auto* falling = new sprite(nullptr, 1, 1, 0, {0, 100, 0}, &still, moving, -1);
    auto* kept = new sprite(nullptr, 1, 1, 0, {}, nullptr, 1u << sprite::flag_kept, -1);
    g_frame_counter = 10;
    g->step_world();
    EXPECT_FLOAT_EQ(falling->position.y, 100.0f);
    g_frame_counter = 11;
    g->step_world();
    EXPECT_LT(falling->position.y, 100.0f);

    // Deleting the game deletes its sprites but the kept one, and nothing it
    // does not own.
    moving_object loose({}, {}, 0, 1.0f, 0, -1);
    g.reset();
    g_frame_counter = 0;
    ASSERT_EQ(sprite_list.count(), 1);
    EXPECT_EQ(sprite_list[0], kept);
    EXPECT_EQ(g_environment_reference, nullptr);
    EXPECT_FLOAT_EQ(loose.radius, 1.0f);
    delete kept;
}

}  // namespace
