#include "events/camera_events.h"

#include <string>

#include "base/name_compare.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_attributes.h"
#include "behaviour/camera/zanko_camera.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "world/moving_object.h"
#include "world/room.h"

malor_destination_table malor_destinations;

bool malor_destination_table::add(const script_position& destination) {
    if (count >= capacity) return false;
    destinations[static_cast<std::size_t>(count++)] = destination;
    return true;
}

namespace {

// The attribute's index; any other name stops the load.
int32_t attribute_index(const event_parameter& p, const char* fault) {
    const int32_t index = find_camera_attribute(p.get_string());
    if (index < 0) raise_event_parsing_error(fault);
    return index;
}

// zanko_cam_set_pos(<position>): where the scripted camera goes; kept
// unresolved, so a position relative to an entity keeps following it.
class zanko_cam_set_pos_event : public registered_event<zanko_cam_set_pos_event> {
public:
    using registered_event::registered_event;
    zanko_cam_set_pos_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), position(p[0].get_position()) {}

    void run() override {
        const vec3& at = position.point();
        script_log << "zanko_cam_set_pos:  " << static_cast<double>(at.x) << " " << static_cast<double>(at.y) << " "
                   << static_cast<double>(at.z);
        if (zanko_camera_object != nullptr) zanko_camera_object->position_parameter = position;
        finish(false);
    }

    script_position position;
};

// zanko_cam_set_focus(<position>): what the scripted camera turns to look at.
class zanko_cam_set_focus_event : public registered_event<zanko_cam_set_focus_event> {
public:
    using registered_event::registered_event;
    zanko_cam_set_focus_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), focus(p[0].get_position()) {}

    void enter() override { script_log << "zanko_cam_set_focus"; }
    void run() override {
        if (zanko_camera_object != nullptr) zanko_camera_object->set_focus(focus);
        finish(false);
    }

    script_position focus;
};

// camera_malor(<position>, <focus>): the camera is there at once, in the room
// of the floor below, facing the focus. The scripted camera holds the view;
// any other intelligence takes over again from there at its next step.
class camera_malor_event : public registered_event<camera_malor_event> {
public:
    using registered_event::registered_event;
    camera_malor_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          position(p[0].get_position()),
          focus(p[1].get_position()) {}

    void enter() override {
        const vec3 p = position.resolve();
        const vec3 f = focus.resolve();
        camera& cam = camera_object;
        cam.position = p;
        cam.move_body();
        // A point outside every room keeps the room the camera is in.
        if (game_object != nullptr) {
            if (polygon* floor = game_object->environment.find_floor_polygon(p.x, p.y, p.z, nullptr, 0)) {
                if (room* r = moving_world().room_of(*floor)) cam.set_room(r);
            }
        }
        if (cam.intelligence != nullptr && equal_no_case(cam.intelligence->name, "zanko") &&
            zanko_camera_object != nullptr) {
            zanko_camera_object->set_focus_now(focus);
            zanko_camera_object->position_parameter = position;
        } else {
            cam.look_at(f);
        }
    }
    void run() override {
        script_log << "Camera Malor \n";
        finish(false);
    }

    script_position position;
    script_position focus;
};

// add_malor_dest(<position>): one more place for the console's teleport; the
// 33rd and later are ignored.
class add_malor_dest_event : public registered_event<add_malor_dest_event> {
public:
    using registered_event::registered_event;
    add_malor_dest_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), destination(p[0].get_position()) {}

    void enter() override { malor_destinations.add(destination); }
    void run() override { finish(false); }

    script_position destination;
};

// modify_camera_attribute("NAME", value): from the next camera step on, until
// a reset or the next level's load.
class modify_camera_attribute_event : public registered_event<modify_camera_attribute_event> {
public:
    using registered_event::registered_event;
    modify_camera_attribute_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                  const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          attribute(attribute_index(p[0], "modify_camera_attribute:  invalid attribute name")),
          value(p[1].get_float()) {}

    void run() override {
        script_log << "Modify camera attribute.\n";
        camera_object.attributes[static_cast<std::size_t>(attribute)].current = value;
        finish(false);
    }

    int32_t attribute = 0;
    float value = 0.0f;
};

class reset_camera_attribute_event : public registered_event<reset_camera_attribute_event> {
public:
    using registered_event::registered_event;
    reset_camera_attribute_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                 const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          attribute(attribute_index(p[0], "reset_camera_attribute:  invalid attribute name")) {}

    void run() override {
        script_log << "Reset camera attribute.\n";
        camera_attribute& a = camera_object.attributes[static_cast<std::size_t>(attribute)];
        a.current = a.default_value;
        finish(false);
    }

    int32_t attribute = 0;
};

// jiggle_camera(seconds, half period, amplitude): the view jumps up and down
// by the amplitude. The phase grows by the whole time spent in the event at
// every step, so the jumps come faster and faster.
class jiggle_camera_event : public registered_event<jiggle_camera_event> {
public:
    using registered_event::registered_event;
    jiggle_camera_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          duration(p[0].get_float()),
          half_period(p[1].get_float()),
          amplitude(p[2].get_float()) {}

    void run() override {
        const float t = current_event_thread != nullptr ? current_event_thread->time_in_event : duration;
        if (t >= duration) {
            camera_object.shake_offset = {};
            finish(false);
            return;
        }
        phase += t;
        if (phase >= half_period) {
            sign = -sign;
            phase -= half_period;
        }
        camera_object.shake_offset = {0.0f, static_cast<float>(sign) * amplitude, 0.0f};
    }

    float duration = 0.0f;
    float half_period = 0.0f;
    float amplitude = 0.0f;
    float phase = 0.0f;
    int32_t sign = 1;
};

}  // namespace

void register_camera_events() {
    static const zanko_cam_set_pos_event zanko_cam_set_pos_prototype("zanko_cam_set_pos");
    static const zanko_cam_set_focus_event zanko_cam_set_focus_prototype("zanko_cam_set_focus");
    static const camera_malor_event camera_malor_prototype("camera_malor");
    static const add_malor_dest_event add_malor_dest_prototype("add_malor_dest");
    static const modify_camera_attribute_event modify_camera_attribute_prototype("modify_camera_attribute");
    static const reset_camera_attribute_event reset_camera_attribute_prototype("reset_camera_attribute");
    static const jiggle_camera_event jiggle_camera_prototype("jiggle_camera");
}
