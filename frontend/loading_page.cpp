#include "frontend/loading_page.h"

loading_page::loading_page(int32_t page_mode) : page("mainmenu\\loading.bmp"), mode(page_mode) {}

loading_page quest_loading_page(1);
std::array<char, 260> level_caption{};
