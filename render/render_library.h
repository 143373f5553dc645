#pragma once
// The front end of the 3D rendering library: with 3D hardware on, the fills
// and the frame buffer's points, lines and rectangles hand their geometry to
// it instead of drawing into the software buffers.
#include <cstdint>

class polygon;

// Set once the library's device is open.
extern int32_t render_3d_on;

// TODO: the library itself (choice, device, textures, palette, vertices) is
// not built yet; until then these draw nothing and render_3d_on stays 0.
void draw_textured_polygon_3d(polygon& poly, int32_t reload);
void draw_shaded_polygon_3d(polygon& poly, int32_t colour_index);
void draw_translucent_polygon_3d(polygon& poly);
void set_render_translucency(int32_t on, float opacity, int32_t force);
void set_fog(int32_t mode, uint32_t colour, int32_t force);
void draw_point_3d(int32_t x, int32_t y, float depth, uint32_t colour);
void draw_line_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour_index);
void fill_rect_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t keep_blend, float z);
