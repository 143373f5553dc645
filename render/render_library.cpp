#include "render/render_library.h"

int32_t render_3d_on = 0;

void draw_textured_polygon_3d(polygon&, int32_t) {}
void draw_shaded_polygon_3d(polygon&, int32_t) {}
void draw_translucent_polygon_3d(polygon&) {}
void set_render_translucency(int32_t, float, int32_t) {}
void set_fog(int32_t, uint32_t, int32_t) {}
void draw_point_3d(int32_t, int32_t, float, uint32_t) {}
void draw_line_3d(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void fill_rect_3d(int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, float) {}
