// The shadows' own textures: the blob they are generated as, the shadow
// list they register in, and their 3D library handles, made at level load
// and given back with the other textures.
#include "render/shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/registry_key.h"
#include "host/choice_dialog.h"
#include "host/message_box.h"
#include "host/registry_store.h"
#include "host/window.h"
#include "render/render_library.h"
#include "render/texture.h"

namespace {

using host::recording_render;
using positions = std::vector<int32_t>;

TEST(blob_shadow, the_blob_is_dark_in_the_middle_and_clear_beyond_its_radius) {
    const int32_t listed = shadow_list.count();
    const int32_t tmaps_before = tmap_list.count();
    {
        blob_shadow blob(32, 32, 1);
        ASSERT_EQ(shadow_list.count(), listed + 1);
        EXPECT_EQ(shadow_list[listed], &blob);
        ASSERT_NE(blob.current_pixels(), nullptr);
        const uint8_t* texels = blob.current_pixels();
        EXPECT_EQ(texels[16 * 32 + 16], 1);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t v = texels[y * 32 + x];
                const float d = std::hypot(static_cast<float>(x) - 16.0f, static_cast<float>(y) - 16.0f);
                if (d >= 14.0f) EXPECT_EQ(v, 31) << x << "," << y;
                else EXPECT_TRUE(v >= 1 && v <= 16 && v != 2 && v != 3) << x << "," << y << ": " << v;
            }
        // Just inside the radius: 13 / 14 x 16 + 1.
        EXPECT_EQ(texels[16 * 32 + 16 + 13], 15);
        EXPECT_EQ(blob.tmaps[0]->texture->transparent, 1);

        blob_shadow two(128, 128, 2);
        EXPECT_NE(two.tmaps[1], nullptr);
        EXPECT_EQ(two.tmaps[1]->texture->width, 128);
        EXPECT_EQ(tmap_list.count(), tmaps_before + 3);
    }
    // Gone from the list, their textures with them.
    EXPECT_EQ(shadow_list.count(), listed);
    EXPECT_EQ(tmap_list.count(), tmaps_before);
}

TEST(blob_shadow, a_shadow_beyond_the_list_makes_no_textures) {
    std::vector<std::unique_ptr<blob_shadow>> shadows;
    while (!shadow_list.full()) shadows.push_back(std::make_unique<blob_shadow>(32, 32, 1));
    const int32_t tmaps_before = tmap_list.count();
    blob_shadow extra(32, 32, 1);
    EXPECT_EQ(extra.current_pixels(), nullptr);
    EXPECT_EQ(tmap_list.count(), tmaps_before);
}

class shadow_handles_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        host::use_recording_render_libraries();
        recording_render() = host::recording_render_state{};
        host::use_memory_choice_dialogs(true);
        host::use_memory_message_boxes(true);
        host::use_memory_window(true);
        host::memory_window_state() = host::memory_window{};
        reset_render_library();
    }
    void TearDown() override {
        reset_render_library();
        host::use_real_render_libraries();
        host::use_memory_choice_dialogs(false);
        host::use_memory_message_boxes(false);
        host::use_memory_window(false);
    }
    static void open_recorder() {
        user_registry().set_string("RL_DLL_NAME", "Recorder");
        ASSERT_EQ(choose_render_library(), 1);
        ASSERT_EQ(open_render_device(), 1);
        recording_render().calls.clear();
    }
};

TEST_F(shadow_handles_test, level_load_makes_them_and_freeing_the_textures_gives_them_back) {
    blob_shadow blob(32, 32, 1);
    blob_shadow pair(128, 128, 2);
    texture& a = *blob.tmaps[0]->texture;
    texture& b = *pair.tmaps[0]->texture;
    texture& c = *pair.tmaps[1]->texture;

    // The software renderer has no handles to make or give back.
    create_shadow_textures();
    EXPECT_EQ(a.render_handle, 0u);
    free_all_textures();

    open_recorder();
    create_shadow_textures();
    EXPECT_EQ(recording_render().positions(), (positions{16, 16, 16}));
    const std::vector<int64_t> handles{a.render_handle, b.render_handle, c.render_handle};
    for (int64_t h : handles) EXPECT_NE(h, 0);
    create_shadow_textures();
    EXPECT_EQ(recording_render().calls.size(), 3u) << "made once per level";

    recording_render().calls.clear();
    free_all_textures();
    // Each shadow handle given back, then the whole set.
    EXPECT_EQ(recording_render().positions(), (positions{20, 20, 20, 18}));
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(recording_render().calls[i].args, (std::vector<int64_t>{handles[i]}));
    EXPECT_EQ(a.render_handle, 0u);
    EXPECT_EQ(c.render_handle, 0u);
    // The texels stay: the next level makes fresh handles from them.
    EXPECT_EQ(blob.current_pixels()[16 * 32 + 16], 1);
    recording_render().calls.clear();
    create_shadow_textures();
    EXPECT_EQ(recording_render().positions(), (positions{16, 16, 16}));
    EXPECT_EQ(recording_render().calls[0].pixels, blob.current_pixels());
}

}  // namespace
