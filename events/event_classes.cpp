/*
 * Makes the prototypes family by family; each takes the next class number as it is constructed, so
 * moving a call here renumbers the classes of the families around it.
 */
#include "events/event_classes.h"

void register_event_classes() {
    register_flow_events();
    register_scene_events();
    register_item_events();
    register_sound_events();
    register_palette_effects();
    register_room_events();
    register_camera_events();
    register_speech_events();
    register_game_control_events();
    register_fixture_events();
    register_fixture_motion_events();
    register_breakable_events();
    register_animation_events();
    register_sprite_events();
    register_world_setup_events();
    register_floor_puzzle_event();
}
