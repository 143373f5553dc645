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
// instant_sound, continuous_sound, regional_sound_event.
void register_sound_events();
// color_oscillator, color_cycler, palette_fader, palette_washer.
void register_palette_effects();
// reset_rooms, create_rooms, add_to_room, add_current_to_room,
// light_source_set, set_light_level, use_transfer_points_in_room,
// scissor_separate, set_camera_to_room, set_camera_miny, level_name.
void register_room_events();
// zanko_cam_set_pos, zanko_cam_set_focus, camera_malor, add_malor_dest,
// modify_camera_attribute, reset_camera_attribute, jiggle_camera.
void register_camera_events();
// music, add_speaker, speaker_say, speaker_cancel, speaker_cancel_all.
void register_speech_events();
// maybe, save_game, post_message, set_control_scheme, lock_control_scheme,
// control_scheme_compare, difficulty_level_compare, break_point,
// set_max_kills, score_slot, difficulty_multiplier, difficulty_bounds,
// set_ok_to_pick_up_limbs.
void register_game_control_events();
// set_fixture_visibility, change_fixture_room, set_fixture_rot,
// attach_fixture_to_fixture, detach_fixture, attach_trig_set_to_fixture,
// fixture_set_recalc_lighting, fixture_sleep, set_fixture_fall_radius,
// fixture_auto_leveling, fixture_deactivate.
void register_fixture_events();
// fixture_translate, fixture_rotate, fixture_rotate_about_axis,
// fixture_pendulum, fixture_bob, stop_bobbing, fixture_fall,
// fixture_point_at.
void register_fixture_motion_events();
// make_breakable, make_unbreakable, make_breakable_pair, make_obstacle,
// destroy_breakable, box_broken, set_who_can_break, add_crushing_sphere,
// set_bound_on_crusher.
void register_breakable_events();
// load_animation, play_animation, loop_animation, stop_loop_animation,
// allow_severing_animation, do_port_lever, attach_animation_to_fixture,
// polygon_set_anim.
void register_animation_events();
// sprite_activate, sprite_cone, rigid_activate, entity_deactivate,
// particle_spray.
void register_sprite_events();
// set_trigger, add_start_position, add_tentacle, rescale_tentacle,
// default_state_tentacle, set_tentacle_furled, infinite_monsters,
// enable_fogging, disable_fogging, set_brightness_mod.
void register_world_setup_events();
// floor_puzzle.
void register_floor_puzzle_event();
