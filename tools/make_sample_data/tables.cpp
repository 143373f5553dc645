// "misc\alpha.bin": the translucency, shade and highlight tables that pages
// without page flag 8 reload when their palette changes, built by the palette
// manager's own builders. Such pages are the menus, so they are built for the
// front end's palette, the menu palette with more colours.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "render/palette_manager.h"
#include "tools/make_sample_data/generators.h"
#include "tools/writers/menu_art.h"

namespace {

rgb_palette menu_rgb_palette() {
    const std::array<uint8_t, 768> p = writers::front_end_palette();
    rgb_palette palette;
    palette.clear();
    for (int32_t i = 0; i < 256; ++i)
        palette.set_color(i, p[static_cast<size_t>(3 * i)], p[static_cast<size_t>(3 * i + 1)],
                          p[static_cast<size_t>(3 * i + 2)]);
    return palette;
}

}  // namespace

void write_sample_tables(const sample_paths& paths) {
    palette_manager_object.base = menu_rgb_palette();
    palette_manager_object.build_translucency_tables();
    palette_manager_object.build_shade_tables();
    const std::string bytes = palette_manager_object.tables_to_bytes();
    std::filesystem::create_directories(paths.data / "misc");
    std::ofstream out(paths.data / "misc" / "alpha.bin", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write misc/alpha.bin");
}

TALVANE_SAMPLE_GENERATOR(200, write_sample_tables);
