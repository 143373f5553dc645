#pragma once
// What the front-end page tests share: the menu files with small one-colour
// stand-ins for the pictures a page opens, and the memory display on a
// virtual clock.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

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

}  // namespace test_support
