#pragma once
// What the front-end page tests share: the menu files with small one-colour
// stand-ins for the pictures a page opens, and the memory display on a
// virtual clock.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/static_array.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "host/video.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tools/writers/bmp_writer.h"

namespace test_support {

inline void write_menu_page_files(const std::filesystem::path& data, std::initializer_list<const char*> pictures) {
    write_menu_files(data);
    writers::bmp_picture p;
    p.width = 24;
    p.height = 16;
    p.pixels.assign(24 * 16, 5);
    const std::vector<uint8_t> bytes = writers::bmp_bytes(p);
    for (const char* file : pictures) write_file(data / file, std::string(bytes.begin(), bytes.end()));
}

inline void start_menu_display(uint32_t clock_ms) {
    init_color_matching();
    palette_manager_object.base.clear();
    host::use_virtual_clock(clock_ms);
    host::use_memory_video();
}

// The generated sample set (built beside the tests) as the second data
// root, and the lists of an arena over it as the sample "misc\ACTORS.LST"
// has them (orcs in 1 and 2, the hero in 3, where a new set-up puts him), and
// the courtyard unless a test names another terrain folder.
struct sample_arena {
    explicit sample_arena(const char* terrain_folder = "courtyard") {
        const std::string built = std::string(TALVANE_BINARY_DIR) + "/data/";
        g_source_data_root.fill('\0');
        std::strncpy(g_source_data_root.data(), built.c_str(), g_source_data_root.size() - 1);
        set_source_data_root();
        for (const char* c : {"None", "Orc", "Orc", "Hero"}) characters.add(c);
        for (const char* c : {"None", "orc\\orc.act", "orc\\orc.act", "the_hero\\the_hero.act"})
            character_files.add(c);
        for (const char* c : {"None", "orc", "orc", "the_hero"}) character_bases.add(c);
        terrains.add("Castle Courtyard");
        terrain_files.add(terrain_folder);
        g_melee_name_lists = {&characters, &terrains, &character_files, &character_bases, &terrain_files};
    }
    ~sample_arena() { g_melee_name_lists = {}; }
    sample_arena(const sample_arena&) = delete;
    sample_arena& operator=(const sample_arena&) = delete;

    static_array<std::string> characters{8};
    static_array<std::string> character_files{8};
    static_array<std::string> character_bases{8};
    static_array<std::string> terrains{8};
    static_array<std::string> terrain_files{8};
};

}  // namespace test_support
