// The menu pictures: slider parts, dialog frame, scroll arrows, torn edge
// stencils and the mouse arrow, all in the menu palette.
#include "tools/make_sample_data/generators.h"
#include "tools/writers/menu_art.h"

void write_sample_menu_pictures(const sample_paths& paths) { writers::write_menu_art(paths.data); }

TALVANE_SAMPLE_GENERATOR(330, write_sample_menu_pictures);
