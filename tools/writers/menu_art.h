#pragma once
// The menu pictures of the sample set, of the project's own design, in the
// menu palette: slider parts, the dialog frame, the scroll arrows, the torn
// edge stencils and the mouse arrow. s is the menu scale (1 or 2).
#include <cstdint>
#include <array>
#include <filesystem>
#include <vector>

#include "tools/writers/bmp_writer.h"

namespace writers {

bmp_picture bar_cap_picture(bool left, int32_t s);
bmp_picture bar_stop_picture(int32_t s);
bmp_picture slider_thumb_picture(int32_t s);
bmp_picture dialog_frame_picture(int32_t s);
// state: 0 normal, 1 focus, 2 pressed, 3 disabled.
bmp_picture scroll_arrow_picture(bool up, int32_t state, int32_t s);
// As wide as the screen: 0 leaves the page, 1 darkens it.
bmp_picture tatter_picture(int32_t s);
bmp_picture arrow_picture();

// The palette of the front end's pages: the menu palette where the shared
// menu pictures and fonts use it, with ramps of green, red, blue, flesh,
// purple, teal and gold in the entries they leave free, so that painted
// backgrounds and the fighters' portraits find their colours.
std::array<uint8_t, 768> front_end_palette();
// The entries front_end_palette() changes from the menu palette.
const std::vector<int32_t>& front_end_free_entries();

// Every one of them under the data folder: options\barcapl0.bmp ...,
// options\scrlup10.bmp ..., stencils\tatter1.bmp, mainmenu\arrow.bmp.
void write_menu_art(const std::filesystem::path& data_folder);

}  // namespace writers
