// "misc\alpha.bin": the translucency, shade and highlight tables that pages
// without page flag 8 reload when their palette changes, built by the palette
// manager's own builders. They hold for one palette only: until the menus'
// backgrounds exist it is the publisher logo's.
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/palette_manager.h"
#include "tools/make_sample_data/generators.h"

namespace {

constexpr size_t k_colour_table_at = 54;
constexpr size_t k_bmp_header_size = 1078;

// The 6-bit palette of a BMP file's colour table (blue, green, red, reserved).
rgb_palette palette_of_bmp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < k_bmp_header_size) throw std::runtime_error("cannot read the palette of " + path.string());
    rgb_palette palette;
    palette.clear();
    for (int32_t i = 0; i < 256; ++i) {
        const size_t at = k_colour_table_at + 4 * static_cast<size_t>(i);
        palette.set_color(i, static_cast<uint8_t>(bytes[at + 2] / 4), static_cast<uint8_t>(bytes[at + 1] / 4),
                          static_cast<uint8_t>(bytes[at] / 4));
    }
    return palette;
}

}  // namespace

void write_sample_tables(const sample_paths& paths) {
    palette_manager_object.base = palette_of_bmp(paths.data / "mainmenu" / "qvlogo.bmp");
    palette_manager_object.build_translucency_tables();
    palette_manager_object.build_shade_tables();
    const std::string bytes = palette_manager_object.tables_to_bytes();
    std::filesystem::create_directories(paths.data / "misc");
    std::ofstream out(paths.data / "misc" / "alpha.bin", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write misc/alpha.bin");
}

TALVANE_SAMPLE_GENERATOR(200, write_sample_tables);
