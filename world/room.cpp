#include "world/room.h"

#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/rasterizer.h"
#include "render/vertex_bank.h"
#include "world/polygonal_body.h"

int32_t frame_stamp = 0;

int32_t room::get_neighbour_rooms(room** out) const {
    (void)out;
    return 0;
}

void room::draw(const scissor* entry_scissor, entity** deferred, int32_t* deferred_count, const room* from_room) {
    (void)entry_scissor;
    (void)deferred;
    (void)deferred_count;
    (void)from_room;
    const int32_t saved[4] = {clip_window.xmin, clip_window.xmax, clip_window.ymin, clip_window.ymax};
    const camera_view& camera = *render_camera;
    // Entries taken by the rooms drawn before are free again.
    vertex_bank_object.reset();
    if (current_light_scheme != nullptr) current_light_scheme->flat_shade_row = light_level;
    for (polygonal_body* f : fixtures) f->prepare_view(camera);
    // The first layer is drawn without the depth compare unless the room asks.
    raster_depth_tested = always_depth_compared != 0 ? 1 : 0;
    for (polygonal_body* f : fixtures) f->draw(camera, 0);
    raster_depth_tested = 1;
    raster_uniform_light = 1;
    raster_uniform_light = 0;
    set_raster_light_level(1.0f);
    for (polygonal_body* f : translucent_fixtures) {
        f->prepare_view(camera);
        f->draw(camera, 0);
    }
    clip_window.xmin = saved[0];
    clip_window.xmax = saved[1];
    clip_window.ymin = saved[2];
    clip_window.ymax = saved[3];
}
