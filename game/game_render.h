#pragma once
// What the frame render of play keeps between frames: the frame capture and
// the debug switches the console and the development keys set.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/fighter_overlays.h"
#include "world/floor.h"

class envir;
class fighter;
class room;
class polygon;

// Frame capture: on, frames still to write (-1: until switched off) and the
// interval in rendered frames.
extern int32_t g_capture_on;
extern int32_t g_capture_frames_left;
extern int32_t g_capture_interval;

extern int32_t g_debug_info;
extern int32_t g_show_collisions;
extern int32_t g_debug_path_actor;
// show_brains (the AI's target line and state label) lives with the AI brain.
extern int32_t g_show_blades;
// The shade-table view's pick in its candidate list; -1 until it picks.
extern int32_t g_tmap_view_pick;

// The file a capture of that render counter goes to: "<data root>Movies/"
// with the prefix and the counter, ".TGA" from the 3D library, else ".BMP".
std::string capture_file_name(int32_t render_counter, bool targa);

// The two lines the actor dump of g_debug_info writes for the fighter of
// that cast slot: where it stands, then its file's name and what drives it
// (a player, or the AI's current objective).
std::array<std::string, 2> actor_dump_lines(int32_t slot, fighter& f);

// A fighter as its shadow sees it in this frame. The shadow lies on the
// floor found straight below the fighter's position in its own room, so a
// leap or a fall carries it down onto the floor beneath rather than at the
// height last stood on; the rooms' light volumes stand for the lights the
// room-light shadow falls from, each volume's centre a light of full
// strength, in the fighter's room and the rooms across its scissors.
class frame_shadow_caster : public fighter_shadow_caster {
public:
    frame_shadow_caster(fighter& f, envir& world);
    float ground_height() const override;
    const vec3* floor_normal() const override;
    int32_t light_room_count() const override { return room_count_; }
    void room_lights(int32_t i, std::vector<shadow_light>& out) const override;

private:
    fighter& fighter_;
    // The room first, then its neighbours.
    std::array<room*, 17> rooms_{};
    int32_t room_count_ = 0;
    float ground_ = no_floor;
    polygon* floor_ = nullptr;
};
