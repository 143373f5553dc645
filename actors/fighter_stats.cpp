// The stats file "%s.sta" beside a fighter's other files.
#include <algorithm>
#include <cstring>

#include "actors/fighter.h"
#include "base/token_file.h"

void fighter::read_stats(const char* file_name) {
    token_file file(stats_version);
    file.open(file_name);
    actor_attributes& a = *attributes;
    a.owner = this;
    // The display name is the rest of its line, cut to the field.
    char line[token_file::line_size]{};
    file.read_line(line);
    a.name = {};
    std::memcpy(a.name.data(), line, std::min(std::strlen(line), a.name.size() - 1));
    float hit_points_read = 0.0f;
    file.read_float(hit_points_read);
    file.read_float(a.value(RIGHT_HANDED));
    const float right_handed = a.value(RIGHT_HANDED);
    // The weapon hand's keywords follow the handedness just read.
    a.bind_all(1);
    a.hit_points = a.max_hit_points = hit_points_read;
    a.value(RIGHT_HANDED) = right_handed;
    file.read_float(a.value(MASS));
    a.armour_lead = 0.0f;
    file.read_int(ai_info_code);
    for (int32_t slot = 0; slot < limb_slot_count; ++slot) {
        limb* l = limb_table[static_cast<size_t>(slot)];
        if (l == nullptr) continue;
        const auto s = static_cast<size_t>(slot);
        file.read_float(a.limb_armour[s]);
        file.read_float(a.limb_hit_points[s]);
        a.limb_max_hit_points[s] = a.limb_hit_points[s];
        file.read_int(l->severable);
    }
    file.close();
}
