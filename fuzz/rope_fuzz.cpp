// A rope made from any model bytes after an "OFF " header tag (the version is
// the input's first token), caught by a small fighter, swung, let go and
// swung on alone. A broken model may only throw file_error (or reach a
// model reader's fatal stop), and a rope that swings stays finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "actors/fighter.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"
#include "world/polygonal_body.h"
#include "world/rope.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    static const bool folder = [] {
        std::filesystem::create_directories(fuzz::scratch_folder() + "/ROPES");
        return true;
    }();
    (void)folder;
    fuzz::write_scratch_file("ROPES/FUZZ.OFF", data, size, "OFF ");
    fighter& captive = fuzz::small_fighter();
    captive.position_ = {0.0f, 100.0f, 0.0f};
    captive.velocity = {30.0f, 0.0f, 0.0f};
    captive.pose_limbs();
    captive.update_limb_transforms();
    try {
        rope line;
        line.init(0.0f, 300.0f, 0.0f, 150.0f, 1.0f, 1.0f, "FUZZ");
        captive.start_rope_swing(&line);
        for (int32_t i = 0; i < 20; ++i) captive.rope_step();
        captive.release_rope(captive.position_.x, captive.position_.y, captive.position_.z, 10.0f, 0.0f, 0.0f);
        for (int32_t i = 0; i < 20; ++i) line.swing_step();
        if (!finite(line.grab_point) || !finite(line.position_)) std::abort();
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    captive.drop_holds();
    captive.airborne = 0;
    return 0;
}
