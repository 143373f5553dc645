// The texture loader: which file a name loads from, where the reduced levels
// come from, the representative colour, halving, 16-bit colour, animation
// ticks, colour variants, the lists and the logs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "host/process.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/iff_writer.h"
#include "tools/writers/tga_writer.h"
#include "tools/writers/txm_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// Texels that tell the files apart: `tag` in the high bits, the position in
// the low ones, never 0.
bytes pattern(int32_t w, int32_t h, int32_t tag) {
    bytes out(static_cast<size_t>(w * h));
    for (int32_t i = 0; i < w * h; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(((tag & 7) << 5) | 1 | (i % 31));
    return out;
}

class texture_loader_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::install_test_palette();
        saved_config_ = game_config_object;
        game_config_object.physical_memory = 64u << 20;
        game_config_object.low_memory = 0;
        game_config_object.antialias_mips = 0;
        colour_mode_16 = 0;
    }
    void TearDown() override {
        while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
        free_all_textures();
        set_texture_log(nullptr);
        game_config_object = saved_config_;
        colour_mode_16 = 0;
        data_set_test::TearDown();
    }

    void write(const std::string& name, const bytes& b) { write_data(name, std::string(b.begin(), b.end())); }
    void bmp(const std::string& name, int32_t w, int32_t h, const bytes& pixels) {
        writers::bmp_picture p;
        p.width = w;
        p.height = h;
        p.pixels = pixels;
        write(name, writers::bmp_bytes(p));
    }
    void iff(const std::string& name, int32_t w, int32_t h, const bytes& pixels) {
        writers::iff_picture p;
        p.width = w;
        p.height = h;
        p.pixels = pixels;
        p.cmap.assign(768, 0);
        write(name, writers::iff_bytes(p));
    }
    // Frames of level 0 with their levels (each level tagged tag + k) or without.
    void txm(const std::string& name, int32_t w, int32_t h, int32_t frames, bool levels, int32_t kind, int32_t tag) {
        writers::txm_texture t;
        t.width = w;
        t.height = h;
        t.levels = levels;
        t.animation_kind = kind;
        for (int32_t f = 0; f < frames; ++f) {
            bytes frame;
            for (int32_t k = 0; k < (levels ? 4 : 1); ++k) {
                const bytes level = pattern(w >> k, h >> k, tag + k + f);
                frame.insert(frame.end(), level.begin(), level.end());
            }
            t.frames.push_back(frame);
        }
        write(name, writers::txm_bytes(t));
    }

    game_config saved_config_;
};

bytes level_of(const tmap& map, int32_t level) {
    const texture& t = *map.texture;
    const uint8_t* p = map.level_pixels[static_cast<size_t>(level)];
    return bytes(p, p + t.level_size(level) * static_cast<size_t>(t.texel_size));
}

// What the loader computes when no file gives a reduced level: the texel at
// (2x, 2y) of the level above, at full brightness.
bytes sampled(const bytes& from, int32_t w, int32_t h) {
    bytes out;
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x)
            out.push_back(palette_manager_object.shade_table[31][from[static_cast<size_t>(2 * y * w + 2 * x)]]);
    return out;
}

TEST_F(texture_loader_test, a_name_loads_from_the_first_file_in_the_preference_order) {
    struct preference_case {
        const char* files;  // b: .ban, t: .txm, m: .bmp, i: .iff
        const char* asked;
        int32_t expected_tag;  // the tag of the file that must be read
    };
    // Tags: ban frame 1, txm 2, bmp 3, iff 4.
    const preference_case cases[] = {
        {"tm", "tex.bmp", 2}, {"m", "tex.bmp", 3}, {"i", "tex.bmp", 4}, {"mi", "tex.iff", 3},
        {"btm", "tex.bmp", 1}, {"ti", "tex.iff", 2}, {"t", "tex.bmp", 2}, {"m", "TEX.txm", 3},
    };
    int32_t n = 0;
    for (const preference_case& c : cases) {
        const std::string folder = "p" + std::to_string(n++) + "\\";
        const std::string os_folder = folder.substr(0, folder.size() - 1) + "/";
        const std::string files = c.files;
        if (files.find('b') != std::string::npos) {
            bmp(os_folder + "f0.bmp", 16, 16, pattern(16, 16, 1));
            bmp(os_folder + "f1.bmp", 16, 16, pattern(16, 16, 1));
            writers::ban_description d;
            d.frames = {"f0", "f1"};
            write_data(os_folder + "tex.ban", writers::ban_text(d));
        }
        if (files.find('t') != std::string::npos) txm(os_folder + "tex.txm", 16, 16, 1, false, 0, 2);
        if (files.find('m') != std::string::npos) bmp(os_folder + "tex.bmp", 16, 16, pattern(16, 16, 3));
        if (files.find('i') != std::string::npos) iff(os_folder + "tex.iff", 16, 16, pattern(16, 16, 4));
        const std::string asked = folder + c.asked;
        tmap* map = create_tmap_from_texture(asked.c_str(), "");
        ASSERT_NE(map, nullptr) << c.files;
        EXPECT_EQ(level_of(*map, 0), pattern(16, 16, c.expected_tag)) << c.files << " asked " << c.asked;
        EXPECT_EQ(map->texture->animation_kind, c.expected_tag == 1 ? 4 : 0) << c.files;
        EXPECT_STREQ(map->texture->name.data(), asked.c_str());
    }
    // None of them: the data layer's missing-file error, naming the .txm.
    try {
        create_tmap_from_texture("none\\tex.bmp", "");
        ADD_FAILURE() << "a missing texture loaded";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("tex.txm"), std::string::npos) << e.what();
    }
}

TEST_F(texture_loader_test, names_differing_in_case_share_one_texture) {
    bmp("stone.bmp", 16, 16, pattern(16, 16, 3));
    tmap* a = create_tmap("Stone.bmp", "misc\\pal172.col", {64, 64, 64}, {8, 0, 0}, 1, 1, 0);
    tmap* b = create_tmap("STONE.BMP", "misc\\pal172.col", {32, 32, 32}, {0, 0, 0}, 2, 1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(a->texture->reference_count, 2);
    EXPECT_EQ(texture_cache.count(), 1);
    EXPECT_EQ(tmap_list.count(), 2);
    EXPECT_EQ(get_tmap(1), b);
    // Placement: x of the origin negated, the level scale from the axis' two extents.
    EXPECT_EQ(a->origin.x, -8.0f);
    EXPECT_FLOAT_EQ(a->level_scale, 64.0f / 16.0f / 60.0f);
    EXPECT_EQ(animated_tmap_list.count(), 0);
}

TEST_F(texture_loader_test, reduced_levels_come_from_their_source_in_order) {
    const bytes base = pattern(16, 16, 3);
    // Files of the reduced levels, tagged apart from what sampling gives.
    auto write_levels = [&](const std::string& stem, int32_t w) {
        for (int32_t k = 1; k <= 3; ++k) bmp(stem + ".bm" + std::to_string(k + 1), w >> k, w >> k, pattern(w >> k, w >> k, 5 + k));
    };

    // A .txm with levels: from the file.
    txm("t.txm", 16, 16, 1, true, 0, 2);
    tmap* from_txm = create_tmap_from_texture("t.txm", "");
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(level_of(*from_txm, k), pattern(16 >> k, 16 >> k, 2 + k)) << k;

    // A .bmp with its .bm2 to .bm4: copied from them.
    bmp("b.bmp", 16, 16, base);
    write_levels("b", 16);
    tmap* from_files = create_tmap_from_texture("b.bmp", "");
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(level_of(*from_files, k), pattern(16 >> k, 16 >> k, 5 + k)) << k;

    // An .iff with them too.
    iff("i.iff", 16, 16, base);
    write_levels("i", 16);
    EXPECT_EQ(level_of(*create_tmap_from_texture("i.iff", ""), 2), pattern(4, 4, 7));

    // No level files, or one of the wrong size: sampled.
    bmp("s.bmp", 16, 16, base);
    bmp("w.bmp", 16, 16, base);
    write_levels("w", 16);
    bmp("w.bm3", 8, 8, pattern(8, 8, 1));
    for (const char* name : {"s.bmp", "w.bmp"}) {
        tmap* map = create_tmap_from_texture(name, "");
        bytes above = base;
        for (int32_t k = 1; k <= 3; ++k) {
            const bytes expected = sampled(above, 16 >> (k - 1), 16 >> (k - 1));
            EXPECT_EQ(level_of(*map, k), expected) << name << " level " << k;
            above = expected;
        }
    }

    // An animated bitmap: its .bm2 to .bm4 frames when all exist, else sampled.
    for (const char* stem : {"a0", "a1"}) bmp(std::string(stem) + ".bmp", 16, 16, base);
    write_levels("a0", 16);
    write_levels("a1", 16);
    writers::ban_description d;
    d.frames = {"a0", "a1"};
    write_data("anim.ban", writers::ban_text(d));
    tmap* animated = create_tmap_from_texture("anim.bmp", "");
    EXPECT_EQ(level_of(*animated, 3), pattern(2, 2, 8));
    for (const char* stem : {"c0", "c1"}) bmp(std::string(stem) + ".bmp", 16, 16, base);
    write_levels("c0", 16);
    d.frames = {"c0", "c1"};
    write_data("half.ban", writers::ban_text(d));
    tmap* half = create_tmap_from_texture("half.bmp", "");
    EXPECT_EQ(level_of(*half, 1), sampled(base, 16, 16));
}

// Sampling takes the full-brightness row of the shade table. Bright texels
// tell it from the row below (in mid-dark ones the two rows agree).
TEST_F(texture_loader_test, sampled_levels_keep_bright_texels_at_full_brightness) {
    const palette_manager& pm = palette_manager_object;
    bytes bright;
    for (int32_t c = 192; c < 256; ++c)
        if (pm.shade_table[30][static_cast<size_t>(c)] != pm.shade_table[31][static_cast<size_t>(c)])
            bright.push_back(static_cast<uint8_t>(c));
    ASSERT_GE(bright.size(), 16u);
    bytes base(16 * 16);
    for (size_t i = 0; i < base.size(); ++i) base[i] = bright[(i * 7) % bright.size()];
    bmp("bright.bmp", 16, 16, base);
    tmap* map = create_tmap_from_texture("bright.bmp", "");
    ASSERT_NE(map, nullptr);
    const bytes level1 = level_of(*map, 1);
    EXPECT_EQ(level1, sampled(base, 16, 16));
    bytes one_row_down;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            one_row_down.push_back(pm.shade_table[30][base[static_cast<size_t>(2 * y * 16 + 2 * x)]]);
    EXPECT_NE(level1, one_row_down);
    EXPECT_EQ(level_of(*map, 2), sampled(level1, 8, 8));
}

TEST_F(texture_loader_test, the_anti_alias_option_averages_the_levels_and_writes_them_out) {
    game_config_object.antialias_mips = 1;
    // One 2x2 block with a single solid texel: averaged to 0 there.
    bytes base = pattern(16, 16, 3);
    base[0] = 0;
    base[1] = 0;
    base[16] = 0;
    bmp("aa.bmp", 16, 16, base);
    bmp("aa.bm2", 8, 8, pattern(8, 8, 6));  // there already: neither read nor replaced
    tmap* map = create_tmap_from_texture("aa.bmp", "");
    const bytes level1 = level_of(*map, 1);
    EXPECT_EQ(level1[0], 0);
    const palette_manager& pm = palette_manager_object;
    EXPECT_EQ(level1[1], pm.average_colour(base[2], base[3], base[18], base[19], true));
    EXPECT_TRUE(std::filesystem::exists(data_ / "aa.bm3"));
    EXPECT_TRUE(std::filesystem::exists(data_ / "aa.bm4"));
    EXPECT_EQ(test_support::read_file(data_ / "aa.bm2"), [&] {
        writers::bmp_picture p;
        p.width = p.height = 8;
        p.pixels = pattern(8, 8, 6);
        const bytes b = writers::bmp_bytes(p);
        return std::string(b.begin(), b.end());
    }());
}

TEST_F(texture_loader_test, the_representative_colour_is_the_commonest_of_level_3) {
    struct colour_case {
        bytes level3;  // 2 x 2 of a 16 x 16 texture
        int32_t expected;
    };
    const colour_case cases[] = {
        {{9, 9, 4, 0}, 9},     // the commonest
        {{7, 5, 0, 0}, 5},     // a tie: the lowest index
        {{0, 0, 0, 200}, 200},  // 0 never counts
        {{0, 0, 0, 0}, 1},
    };
    int32_t n = 0;
    for (const colour_case& c : cases) {
        const std::string name = "r" + std::to_string(n++);
        txm(name + ".txm", 16, 16, 1, true, 0, 2);
        // Level 3 is the file's last 4 bytes.
        std::string file = test_support::read_file(data_ / (name + ".txm"));
        std::memcpy(file.data() + file.size() - 4, c.level3.data(), 4);
        write_data(name + ".txm", file);
        tmap* map = create_tmap_from_texture((name + ".txm").c_str(), "");
        EXPECT_EQ(map->texture->representative_colour, c.expected) << name;
    }
}

TEST_F(texture_loader_test, small_memory_halves_textures_of_16_or_more) {
    txm("big.txm", 16, 16, 2, true, 3, 2);
    txm("small.txm", 8, 8, 1, true, 0, 2);
    struct memory_case {
        uint32_t memory;
        int32_t low_memory_option;
        bool halved;
    };
    const memory_case cases[] = {{16u << 20, 0, true}, {0x1400000, 0, false}, {64u << 20, 1, true}};
    for (const memory_case& c : cases) {
        free_all_textures();
        while (tmap_list.count() > 0) delete_tmap(tmap_list[0]);
        game_config_object.physical_memory = c.memory;
        game_config_object.low_memory = c.low_memory_option;
        tmap* big = create_tmap_from_texture("big.txm", "");
        const texture& t = *big->texture;
        if (!c.halved) {
            EXPECT_EQ(t.width, 16);
            continue;
        }
        EXPECT_EQ(t.width, 8);
        EXPECT_EQ(t.height, 8);
        EXPECT_EQ(t.width8, 1);
        for (int32_t f = 0; f < 2; ++f) {
            big->take_frame(f);
            // Old levels 1 to 3 are the new 0 to 2 (frame f's levels are tagged 2 + k + f).
            for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(level_of(*big, k), pattern(16 >> (k + 1), 16 >> (k + 1), 3 + k + f)) << k;
            // The new level 3 is the old level 3's texel (0, 0).
            EXPECT_EQ(level_of(*big, 3), bytes{pattern(2, 2, 5 + f)[0]});
        }
        EXPECT_EQ(create_tmap_from_texture("small.txm", "")->texture->width, 8);
    }
    // With nothing recorded at start-up the host's figure counts.
    host::use_memory_process(true);
    host::memory_process_state().total_memory = 16u << 20;
    game_config_object.physical_memory = 0;
    game_config_object.low_memory = 0;
    EXPECT_EQ(texture_physical_memory(), 16u << 20);
    host::use_memory_process(false);
}

TEST_F(texture_loader_test, sixteen_bit_colour_prefers_the_targa_and_widens_every_level) {
    colour_mode_16 = 1;
    palette_manager_object.recompute(0, 256);
    // A Targa beside the .bmp: read as true colour.
    bmp("t16.bmp", 8, 8, pattern(8, 8, 3));
    writers::tga_picture tga{8, 8, bytes(8 * 8 * 3, 0)};
    for (size_t i = 0; i < 64; ++i) tga.bgr[3 * i + 2] = static_cast<uint8_t>(8 * (i % 32));  // red
    write("t16.tga", writers::tga_bytes(tga));
    tmap* from_tga = create_tmap_from_texture("t16.bmp", "");
    EXPECT_EQ(from_tga->texel_size, 2);
    EXPECT_EQ(from_tga->texel(5, 0), (5 % 32) << 10);
    EXPECT_EQ(from_tga->texel(3, 1), ((8 + 3) % 32) << 10);
    const bytes tga_level1 = level_of(*from_tga, 1);
    EXPECT_EQ(tga_level1[2] | (tga_level1[3] << 8), 2 << 10);  // level 0's texel (2, 0)

    // Without one, the 8-bit picture through the 16-bit colours, levels in
    // places of their own.
    const bytes base = pattern(16, 16, 3);
    bmp("w16.bmp", 16, 16, base);
    tmap* widened = create_tmap_from_texture("w16.bmp", "");
    const texture& t = *widened->texture;
    EXPECT_EQ(t.texel_size, 2);
    const auto& colour16 = palette_manager_object.colour16;
    EXPECT_EQ(widened->texel(7, 3), colour16[base[3 * 16 + 7]]);
    EXPECT_EQ(t.levels[1][0], t.levels[0][0] + 2 * 256);
    const bytes level1 = level_of(*widened, 1);
    const bytes expected8 = sampled(base, 16, 16);
    for (size_t i = 0; i < expected8.size(); ++i)
        ASSERT_EQ(level1[2 * i] | (level1[2 * i + 1] << 8), colour16[expected8[i]]) << i;

    // Halving works on the 16-bit levels as well.
    game_config_object.low_memory = 1;
    bmp("h16.bmp", 16, 16, base);
    tmap* small = create_tmap_from_texture("h16.bmp", "");
    EXPECT_EQ(small->texture->width, 8);
    EXPECT_EQ(level_of(*small, 0), level1);
}

TEST_F(texture_loader_test, animation_kinds_step_frames_on_the_ticks_of_play) {
    struct animation_case {
        int32_t kind;
        int32_t frames;
        int32_t rate;  // of the .ban (kind 4)
        int32_t start;
        std::vector<int32_t> shown;  // after each tick
    };
    const animation_case cases[] = {
        {1, 3, 0, 0, {0, 1, 1, 2, 2, 0}},
        {1, 4, 0, -1, {3, 0, 0}},
        {3, 3, 0, 0, {1, 2, 0, 1}},
        {0, 3, 0, 0, {0, 0}},
        // 6 frames a second: a frame every 3 ticks.
        {4, 3, 6, 0, {0, 0, 1, 1, 1, 2, 2, 2, 0}},
        // Faster than the ticks: a frame every tick.
        {4, 2, 30, 0, {1, 0, 1}},
    };
    int32_t n = 0;
    for (const animation_case& c : cases) {
        const std::string name = "k" + std::to_string(n++);
        if (c.kind == 4) {
            writers::ban_description d;
            d.rate = c.rate;
            for (int32_t f = 0; f < c.frames; ++f) {
                bmp(name + "f" + std::to_string(f) + ".bmp", 8, 8, pattern(8, 8, f));
                d.frames.push_back(name + "f" + std::to_string(f));
            }
            write_data(name + ".ban", writers::ban_text(d));
        } else {
            txm(name + ".txm", 8, 8, c.frames, true, c.kind, 0);
        }
        tmap* map = create_tmap_from_texture((name + ".bmp").c_str(), "");
        ASSERT_EQ(map->texture->animation_kind, c.kind);
        EXPECT_EQ(animated_tmap_list.count(), c.kind != 0 ? 1 : 0) << name;
        map->select_image(c.start);
        std::vector<int32_t> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            map->animate();
            shown.push_back(map->current_frame);
            ASSERT_EQ(map->current_pixels, map->texture->levels[0][static_cast<size_t>(map->current_frame)]);
            ASSERT_EQ(map->level_pixels[3], map->texture->levels[3][static_cast<size_t>(map->current_frame)]);
        }
        EXPECT_EQ(shown, c.shown) << name;
        while (tmap_list.count() > 0) delete_tmap(tmap_list[0]);
        EXPECT_EQ(animated_tmap_list.count(), 0);
    }
}

TEST_F(texture_loader_test, kind_2_scrolls_the_two_frames_as_one_strip) {
    // 8 x 8, frame 0 all 10 + run, frame 1 all 20 + run, so each run is a
    // strip of eight 1x and eight 2x texels.
    writers::txm_texture t;
    t.width = t.height = 8;
    t.animation_kind = 2;
    for (int32_t f = 0; f < 2; ++f) {
        bytes frame;
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t i = 0; i < (8 >> k) * (8 >> k); ++i)
                frame.push_back(static_cast<uint8_t>(10 * (f + 1) + (k == 0 ? i % 8 : 100 + i % 8)));
        t.frames.push_back(frame);
    }
    write("scroll.txm", writers::txm_bytes(t));
    tmap* map = create_tmap_from_texture("scroll.txm", "");
    const bytes before0 = level_of(*map, 0);
    set_texture_scroll(5);
    animate_textures();
    EXPECT_EQ(map->animation_counter, 1);
    animate_textures();  // below 4: nothing moves
    const texture& tex = *map->texture;
    // Run 0 of level 0: the last four of frame 1's run come first.
    const bytes run0(tex.levels[0][0], tex.levels[0][0] + 8);
    EXPECT_EQ(run0, (bytes{24, 25, 26, 27, 10, 11, 12, 13}));
    const bytes run1(tex.levels[0][1], tex.levels[0][1] + 8);
    EXPECT_EQ(run1, (bytes{14, 15, 16, 17, 20, 21, 22, 23}));
    // Level 1 by half as much.
    const bytes level1_run0(tex.levels[1][0], tex.levels[1][0] + 4);
    EXPECT_EQ(level1_run0, (bytes{122, 123, 110, 111}));
    // Back again.
    set_texture_scroll(-4);
    animate_textures();
    EXPECT_EQ(level_of(*map, 0), before0);
    EXPECT_EQ(map->animation_counter, 0);
}

TEST_F(texture_loader_test, colour_variants_load_their_own_picture_or_share) {
    bmp("lvl/body.bmp", 16, 16, pattern(16, 16, 3));
    bmp("lvl/color2/body.bmp", 16, 16, pattern(16, 16, 5));
    bmp("lvl/color3/body.bmp", 16, 16, pattern(16, 16, 6));
    tmap* plain = create_tmap("lvl\\body.bmp", "", {16, 16, 16}, {1, 2, 3}, 2, 1, 0);
    tmap* red = texture_color_variant(nullptr, plain, 2);
    EXPECT_STREQ(red->texture->name.data(), "lvl\\color2\\body.bmp");
    EXPECT_EQ(red->texture->colour_variant, 2);
    EXPECT_EQ(level_of(*red, 0), pattern(16, 16, 5));
    EXPECT_EQ(red->origin.x, plain->origin.x);
    // A variant of a variant looks beside the plain texture.
    tmap* blue = texture_color_variant(nullptr, red, 3);
    EXPECT_STREQ(blue->texture->name.data(), "lvl\\color3\\body.bmp");
    // No file of its own: the source's texture, one more reference.
    tmap* none = texture_color_variant(nullptr, plain, 7);
    EXPECT_EQ(none->texture, plain->texture);
    EXPECT_EQ(none->current_pixels, plain->current_pixels);
    EXPECT_EQ(plain->texture->reference_count, 2);
    EXPECT_EQ(tmap_list.count(), 4);
}

TEST_F(texture_loader_test, damaged_or_unfit_files_are_refused_naming_them) {
    bmp("odd.bmp", 12, 12, pattern(12, 12, 3));
    bmp("tiny.bmp", 4, 4, pattern(4, 4, 3));
    writers::ban_description many;
    for (int32_t f = 0; f < 33; ++f) many.frames.push_back("fr");
    bmp("fr.bmp", 8, 8, pattern(8, 8, 1));
    write_data("many.ban", writers::ban_text(many));
    write_data("zero.ban", "nframes = 2\ntrcol = 0\nrate = 0\nrepeat = true\nfr\nfr\n");
    txm("nonpow.txm", 8, 8, 1, false, 0, 1);
    std::string file = test_support::read_file(data_ / "nonpow.txm");
    file[4] = 24;  // width 24
    write_data("nonpow.txm", file);
    for (const char* asked : {"odd.bmp", "tiny.bmp", "many.bmp", "zero.bmp", "nonpow.txm"}) {
        const std::string stem = std::string(asked).substr(0, std::string(asked).find('.'));
        try {
            create_tmap_from_texture(asked, "");
            ADD_FAILURE() << asked << " loaded";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find(stem), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(texture_cache.count(), 0);
    EXPECT_EQ(tmap_list.count(), 0);
    EXPECT_THROW(create_tmap_from_texture(std::string(61, 'a').c_str(), ""), file_error);
}

TEST_F(texture_loader_test, a_full_tmap_list_refuses_new_tmaps) {
    bmp("c.bmp", 8, 8, pattern(8, 8, 3));
    tmap* first = create_tmap_from_texture("c.bmp", "");
    while (!tmap_list.full()) ASSERT_NE(create_empty_tmap(8, 8, 1), nullptr);
    EXPECT_EQ(create_tmap("c.bmp", "", {8, 8, 8}, {0, 0, 0}, 0, 1, 0), nullptr);
    EXPECT_EQ(create_tmap_from_texture("c.bmp", ""), nullptr);
    EXPECT_EQ(texture_color_variant(nullptr, first, 1), nullptr);
    EXPECT_EQ(create_empty_tmap(8, 8, 1), nullptr);
    EXPECT_EQ(first->texture->reference_count, 1);
}

TEST_F(texture_loader_test, freeing_the_textures_leaves_no_tmap_pointing_at_them) {
    bmp("f.bmp", 8, 8, pattern(8, 8, 3));
    tmap* map = create_tmap_from_texture("f.bmp", "");
    tmap* blank = create_empty_tmap(8, 8, 1);
    free_all_textures();
    EXPECT_EQ(texture_cache.count(), 0);
    EXPECT_EQ(map->texture, nullptr);
    EXPECT_EQ(map->texel(1, 1), 0);
    // Its own texture goes with the tmap, not with the cache.
    EXPECT_NE(blank->texture, nullptr);
    // Loading again makes a new texture.
    EXPECT_NE(create_tmap_from_texture("f.bmp", "")->texture, nullptr);
    EXPECT_EQ(texture_cache.count(), 1);
}

TEST_F(texture_loader_test, perforate_zeroes_one_texel_a_step_moving_on_diagonally) {
    bmp("p.bmp", 8, 8, pattern(8, 8, 3));
    tmap* map = create_tmap_from_texture("p.bmp", "");
    EXPECT_EQ(map->texture->transparent, 0);
    // A start past the step wraps rather than reaching past the level.
    map->perforate(9, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(map->texel(x, y) == 0, x == (y + 1) % 8) << x << "," << y;
    EXPECT_EQ(map->texture->transparent, 1);
    EXPECT_EQ(map->texel(-1, 0), map->texel(7, 0));
    EXPECT_EQ(map->texel(10, 0), map->texel(2, 0));
}

TEST_F(texture_loader_test, diagnostic_files_log_each_new_texture) {
    // The lists of opened files go to the working folder: this test's own.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    g_diag_files = 1;
    token_file log(-1);
    log.open_mode("TMAPS.TXT", "w");
    set_texture_log(&log);
    txm("a.txm", 16, 16, 2, true, 3, 1);
    bmp("b.bmp", 8, 8, pattern(8, 8, 3));
    create_tmap_from_texture("a.txm", "");
    create_tmap_from_texture("b.bmp", "");
    create_tmap_from_texture("A.TXM", "");  // cached: no line
    log.close();
    g_diag_files = 0;
    std::filesystem::current_path(cwd);
    EXPECT_EQ(test_support::read_file(data_ / "TMAPS.TXT"),
              "new texture.  size: 1428  total size: 1428 name: a.txm\n"
              "new texture.  size: 833  total size: 2261 name: b.bmp\n");
    const std::string listed = test_support::read_file(folder_.path() / "bitmaps.txt");
    EXPECT_NE(listed.find("a.txm\n"), std::string::npos) << listed;
}

}  // namespace
