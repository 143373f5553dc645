// A tentacle loaded from any bytes: the first byte chooses which of its two
// files they are, the body (after an "act " tag; the version is the input's
// first token) with the sample chain's stats, or the stats (after a "sta "
// tag) with the sample chain's body. A loaded tentacle then sways, tests
// its grab and recovers for some frames. A broken file may only throw
// file_error (or the body loader's runtime_error), and a tentacle that moves
// stays finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "actors/tentacle.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"
#include "tools/writers/hazard_models.h"
#include "world/polygonal_body.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const std::array<std::string, 7> quiet{"a1", "b1", "c1", "d1", "e", "f", "g"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    namespace hz = writers::hazards;
    static const bool chain = [] {
        const std::filesystem::path root = fuzz::scratch_folder();
        hz::write_tentacle(root, "fz", "", {}, quiet);
        std::filesystem::copy_file(root / "GORE.TXM", root / "fz" / "GORE.TXM");
        std::string mas = "mas 1\n";
        for (int i = 0; i < 64; ++i) mas += "flesh\n";
        fuzz::write_text("fz/fz.mas", mas);
        return true;
    }();
    (void)chain;
    if (size == 0) return 0;
    const bool body = (data[0] & 1) == 0;
    const std::filesystem::path folder = fuzz::scratch_folder() + "/fz";
    const writers::act_file sample_body = hz::tentacle_body(hz::tentacle_segments(), quiet);
    if (body) {
        fuzz::write_scratch_file("fz/fz.act", data + 1, size - 1, "act ");
        fuzz::write_text("fz/fz.sta", hz::tentacle_stats{}.text());
    } else {
        fuzz::write_text("fz/fz.act", sample_body.text());
        fuzz::write_scratch_file("fz/fz.sta", data + 1, size - 1, "sta ");
    }
    try {
        tentacle t(0.0f, 0.0f, 0.0f, nullptr, 0, -1);
        t.load("fz");
        for (int32_t i = 0; i < 12; ++i) {
            t.update();
            t.update_limb_transforms();
            t.grab_test();
            t.hit_reaction({}, {}, 0, 3.0f);
        }
        for (const tentacle_segment* s = t.first_segment; s != nullptr; s = s->next)
            if (s->limb != nullptr && s->limb->body != nullptr && !finite(s->limb->body->position)) std::abort();
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    reset_polygonal_body_registry();
    return 0;
}
