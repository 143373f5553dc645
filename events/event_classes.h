#pragma once
// The one list of the event classes: every family's prototypes are made here,
// in a fixed order, the first time a keyword is looked up.
void register_event_classes();

// Flow control and conditions: if_else, not, nop, delay, begin_thread,
// kill_thread, set_flag, toggle_flag, test_flag, reset_flags, setting_compare.
void register_flow_events();
// camera_set_intelligence, load_scene.
void register_scene_events();
// associate_projectile_to_actor, actor_add_missile_pack,
// actor_launch_missile_pack.
void register_item_events();
