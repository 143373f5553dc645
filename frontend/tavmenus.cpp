#include "frontend/tavmenus.h"

#include "frontend/slide_pages.h"

page* g_first_page = &publisher_logo_slide;
