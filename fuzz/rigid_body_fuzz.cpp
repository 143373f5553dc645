// A body built from any model file that passes the token reader's header
// check (a wrong tag is a fatal stop by design), in either layout, with limb
// caps collected; then placed, lit by a room's spheres, copied, rescaled and
// measured. A broken file may only throw file_error, and leaves no body in
// the registry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

bool same_without_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool has_off_header(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char tag[6]{};
    int version = 0;
    const int read = std::fscanf(file, "%5s %d", tag, &version);
    std::fclose(file);
    return read >= 1 && same_without_case(tag, "OFF");
}

volatile float sink = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool rooted = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return true;
    }();
    (void)rooted;
    const std::string path = fuzz::write_scratch_file("fuzz.off", data, size);
    if (!has_off_header(path)) return 0;
    const int32_t registered = rigid_body_registry.count();
    try {
        polygonal_body body("fuzz.off", "", "", 1, {1, 2, 3}, 0);
        room r;
        r.light_spheres = std::make_unique<light_sphere_list>();
        r.light_spheres->add_chain({0, 0, 0}, 5, {50, 0, 0}, 10);
        body.room = &r;
        body.orientation.set(10, 20, 30);
        body.set_position(1, 2, 3);
        body.set_scale(1, 2, 1);
        body.update_world();
        body.update_world_centroids();
        body.compute_lighting(1);
        body.hide_tagged_polygons();
        body.show_polygons_of(13);
        polygonal_body copy(body, 2);
        copy.rescale(2);
        copy.move_pivot_to_origin();
        copy.recompute_normals();
        vec3 out{};
        sink = sink + copy.local_max(out).x + body.world_min(out).y + body.min_world_y() + copy.mass + body.radius;
    } catch (const file_error&) {
    }
    if (rigid_body_registry.count() != registered) std::abort();
    return 0;
}
