// Sprites in the world: the sample level's sprite list read through the
// terrain file, a sprite falling onto the courtyard's floor, one crossing the
// gate into the hall, their save records, and an environment let go of.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/files.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "tools/writers/ter_writer.h"
#include "world/level_env.h"
#include "world/moving_object.h"
#include "world/room.h"

namespace {

namespace level = writers::sample_level;
constexpr uint32_t moving = 1u << moving_object::flag_moving;
constexpr uint32_t weightless = 1u << moving_object::flag_weightless;

class sprite_world_test : public test_support::sample_level_test {
protected:
    static bool listed(room* r, const sprite& s) {
        return std::any_of(r->entities.begin(), r->entities.end(),
                           [&](entity* e) { return static_cast<void*>(e) == s.base; });
    }
    // A sprite of the level's banner texture, not one of the list's.
    static sprite* make(const vec3& at, const vec3& velocity, uint32_t flags) {
        tmap* map = create_tmap("courtyard\\banner.txm", "", {20, 20, 20}, {}, 2, 1, 0);
        return new sprite(map, 20.0f, 20.0f, 0.0f, at, &velocity, flags, -1);
    }
    std::string save_bytes(const sprite& s) {
        const std::string path = (folder_.path() / "sprite.sav").string();
        {
            host::file_stream out;
            EXPECT_TRUE(out.open(path, "wb"));
            s.save(out);
        }
        return test_support::read_file(path);
    }
    void restore_bytes(sprite& s, const std::string& bytes) {
        const std::string path = (folder_.path() / "sprite.sav").string();
        test_support::write_file(path, bytes);
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        s.restore(in);
    }
};

TEST_F(sprite_world_test, the_sprite_list_of_the_level_stands_in_its_rooms) {
    const auto& placed = level::sprites();
    ASSERT_EQ(sprite_list.count(), static_cast<int32_t>(placed.size()));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].name);
        const sprite& s = *sprite_list[static_cast<int32_t>(i)];
        EXPECT_NEAR(s.position.x, placed[i].position.x, 1e-3f);
        EXPECT_NEAR(s.position.y, placed[i].position.y, 1e-3f);
        EXPECT_NEAR(s.position.z, placed[i].position.z, 1e-3f);
        EXPECT_FLOAT_EQ(s.width, placed[i].width);
        EXPECT_FLOAT_EQ(s.height, placed[i].height);
        EXPECT_EQ(s.room_found, 1);
        ASSERT_NE(s.map, nullptr);
        ASSERT_NE(s.map->texture, nullptr);
        // The pictures are the generated banner and torch.
        EXPECT_EQ(s.map->texture->width, std::string(placed[i].texture) == "banner" ? 32 : 16);
        room* expected = placed[i].position.z < level::gate_z ? arena() : hall();
        EXPECT_EQ(s.room, expected);
        EXPECT_TRUE(listed(expected, s));
    }
    // Clearing the level takes them out of its rooms; they stay until the
    // game deletes them.
    world.clear();
    for (int32_t i = 0; i < sprite_list.count(); ++i) EXPECT_EQ(sprite_list[i]->room, nullptr);
}

TEST_F(sprite_world_test, a_dropped_sprite_comes_to_rest_on_the_courtyard_floor) {
    sprite* s = make({-400, 200, -400}, {}, moving);
    ASSERT_NE(s->active, 0);
    // Its maker finds its room, as the sprite file reader does.
    sprite_hooks.update_room(*s);
    ASSERT_EQ(s->room, arena());
    int32_t steps = 0;
    while (s->flags.test_bit(moving_object::flag_moving) != 0 && steps < 500) {
        update_sprites();
        ++steps;
    }
    EXPECT_LT(steps, 500) << "it came to rest";
    EXPECT_EQ(s->velocity, vec3{});
    // Resting on the floor within its radius (its width).
    EXPECT_GE(s->position.y, 0.0f);
    EXPECT_LT(s->position.y, s->size);
    EXPECT_EQ(s->room, arena());
    EXPECT_TRUE(listed(arena(), *s));
    // At rest it stays.
    const vec3 resting = s->position;
    update_sprites();
    EXPECT_EQ(s->position, resting);
}

TEST_F(sprite_world_test, a_sprite_flying_through_the_gate_crosses_into_the_hall_and_saves_its_room) {
    // 20 units a step straight north, 100 above the ground.
    sprite* s = make({0, 100, 500}, {0, 0, 20.0f * 23.4f}, moving | weightless);
    sprite_hooks.update_room(*s);
    ASSERT_EQ(s->room, arena());
    for (int32_t i = 0; i < 10; ++i) update_sprites();
    EXPECT_NEAR(s->position.z, 700.0f, 1e-2f);
    EXPECT_EQ(s->room, hall());
    EXPECT_TRUE(listed(hall(), *s));
    EXPECT_FALSE(listed(arena(), *s));

    s->on_screen = 1;
    s->room_found = 1;
    const std::string bytes = save_bytes(*s);
    ASSERT_EQ(bytes.size(), 164u + 24u + 32u);
    // The room as its index in the level's table.
    EXPECT_EQ(static_cast<uint8_t>(bytes[160]), hall()->index);
    EXPECT_EQ(bytes.substr(188, 20), std::string("courtyard\\banner.txm"));

    auto* restored = new sprite();
    restore_bytes(*restored, bytes);
    EXPECT_EQ(restored->room, hall());
    EXPECT_TRUE(listed(hall(), *restored));
    EXPECT_EQ(restored->position, s->position);
    EXPECT_EQ(restored->velocity, s->velocity);
    EXPECT_EQ(restored->flags.bits(), s->flags.bits());
    EXPECT_EQ(restored->room_found, 1);
    // Saved again it gives the same bytes.
    EXPECT_EQ(save_bytes(*restored), bytes);
    delete restored;

    // A room index outside the level's table is refused before anything changes.
    std::string bad = bytes;
    bad[160] = 9;
    sprite other;
    try {
        restore_bytes(other, bad);
        ADD_FAILURE() << "a room index of 9 was taken";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Save file corrupt.");
    }
    EXPECT_EQ(other.room, nullptr);
}

}  // namespace
