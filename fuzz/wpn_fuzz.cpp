// The weapon reader on any bytes after a "WPN " header tag; a weapon that
// loads is sampled and strikes. A broken file may only throw file_error.
#include <cstdint>
#include <memory>

#include "actors/limb.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"
#include "world/polygonal_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    static limb hand;
    static const bool bodied = [] {
        hand.set_single_body(std::make_unique<polygonal_body>(), impact_material(), 10);
        return true;
    }();
    (void)bodied;
    fuzz::write_scratch_file("fuzz.WPN", data, size, "WPN ");
    try {
        weapon w;
        if (w.read("fuzz.WPN", nullptr, 0)) {
            w.holder_limb = &hand;
            w.update_blade();
            hand.body->position = {1, 2, 3};
            w.update_blade();
            w.hit_damage(0.5f, -1.0f, 0.0f, nullptr);
        }
    } catch (const file_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    return 0;
}
