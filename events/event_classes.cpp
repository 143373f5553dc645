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
}
