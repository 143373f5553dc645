// The sprite file reader on any bytes after an "OFF " header tag (the version
// is the input's first token): the model's textured surfaces become sprites
// of a texture in the data root, which are then projected, cut to the view
// and drawn from two cameras, saved and deleted. A broken file may only
// throw file_error or reach the reader's fatal stop, which is turned into an
// exception here so the run goes on.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz/picture_fuzz.h"
#include "host/files.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tools/writers/bmp_writer.h"
#include "world/moving_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    static memory_bitmap* frame = [] {
        install_sprite_world_hooks();
        writers::bmp_picture p;
        p.width = 16;
        p.height = 8;
        p.pixels.assign(128, 7);
        p.pixels[5] = 0;
        const std::vector<uint8_t> bytes = writers::bmp_bytes(p);
        fuzz::write_scratch_file("t.bmp", bytes.data(), bytes.size());
        auto made = std::make_unique<memory_bitmap>(320, 200, 1);
        memory_bitmap* kept = made.get();
        g_screen.pixel_buffer = std::move(made);
        frame_buffer_object.set_depth_size(320, 200);
        return kept;
    }();
    frame_buffer_object.pixels = frame->pixels;
    view_centre_x = 160;
    view_centre_y = 100;
    view_left = 0;
    view_top = 0;
    view_right = 319;
    view_bottom = 199;
    fuzz::write_scratch_file("fuzz.off", data, size, "OFF ");
    try {
        sprite::read_sprite_file("fuzz.off", "", "");
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    camera_view camera{};
    camera.projection_factor = -200.0f;
    const std::string save = fuzz::scratch_folder() + "/sprites.sav";
    for (int32_t i = 0; i < sprite_list.count(); ++i) {
        sprite& s = *sprite_list[i];
        camera.position = {};
        s.render(camera);
        camera.position = {s.position.x, s.position.y, s.position.z + 6.0f};
        s.render(camera);
        host::file_stream out;
        if (out.open(save, "wb")) s.save(out);
    }
    delete_all_sprites();
    while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
    free_all_textures();
    return 0;
}
