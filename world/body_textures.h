#pragma once
// What the bodies ask of their placed textures beyond loading them
// (create_tmap): a colour variant for a copy, the dissolve of a fade and
// touching the texels before play.
#include <cstdint>

struct tmap;

// A new placed texture on the colour variant of the same texture, in the
// texture list.
// TODO: texture_color_variant of the texture loader (shared texels, the
// variant's palette); until then the copy owns a copy of the texels.
tmap* body_texture_variant(const tmap* source, int32_t colour);
// Marks the texture transparent-keyed and clears phase `step` of every group
// of `steps` texels.
// TODO: tmap::dissolve_step of the texture loader.
void dissolve_body_texture(tmap* map, int32_t step, int32_t steps);
// Reads one byte in every 4096 of the texels.
// TODO: texture::touch_pages of the texture loader.
void touch_body_texture(const tmap* map);
