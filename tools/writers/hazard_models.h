#pragma once
// Writers of a level's hazards for the sample data and the tests: the rope
// model "ROPES\ROPE1.OFF" (a braided line hanging from its top, whose lower
// ring the rope stretches to its length) and the tentacle "tent\" (a chain
// of tapering segments with a clutching tip, as an .act version 4 with its
// .mas and models, and its stats file).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/writers/actor_writer.h"
#include "tools/writers/off_writer.h"

namespace writers::hazards {

inline constexpr const char* rope_folder = "ROPES";
inline constexpr const char* rope_model = "ROPE1";
// The picture (in the rope folder) the rope's sides are textured with.
inline constexpr const char* rope_texture = "rope";
inline constexpr float rope_radius = 3.0f;
inline constexpr float rope_model_length = 100.0f;

// The line: eight sides from y = 0 down to y = -rope_model_length. An empty
// texture name leaves it untextured.
typed_off rope_file(const std::string& texture);

inline constexpr const char* tentacle_name = "tent";
inline constexpr const char* tentacle_texture = "tent_skin";
// One segment of the chain, root first: its limb row, its length and the
// radius at its start and at its end.
struct segment_shape {
    const char* limb;
    float length;
    float radius_start;
    float radius_end;
};
const std::vector<segment_shape>& tentacle_segments();
float tentacle_length();

// The chain's body (segment k's model "seg<k>.off", every joint on the
// y axis), with the stems of sounds given.
act_file tentacle_body(const std::vector<segment_shape>& shapes, const std::array<std::string, 7>& sounds);
// Segment k in the body frame: the joint at its base, eight sides tapering
// up the y axis; a segment that ends in radius 0 is a pointed tip.
typed_off tentacle_segment_file(const std::vector<segment_shape>& shapes, size_t k, const std::string& texture);

struct tentacle_stats {
    std::string name = "Pit Tentacle";
    float stiffness = 120.0f;
    float mass = 80.0f;
    float armour = 2.0f;
    std::string text() const;
};

// Writes "ROPES\ROPE1.OFF" under the data folder.
bool write_rope(const std::filesystem::path& data_folder, const std::string& texture);
// Writes "<name>\<name>.act", ".mas", ".sta" and the segment models.
bool write_tentacle(const std::filesystem::path& data_folder, const std::string& name, const std::string& texture,
                    const tentacle_stats& stats, const std::array<std::string, 7>& sounds,
                    const std::vector<segment_shape>& shapes = tentacle_segments());

}  // namespace writers::hazards
