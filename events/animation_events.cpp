// Events that play the level's recorded animations (.vue) on its levers,
// gates and machinery: load one under a name, play it once (holding the
// thread until it ends), loop it, stop the loop, attach it to a fixture,
// allow severing while it plays, play the lever pull for whoever pulled a
// lever, and set the texture animation of one polygon of a fixture.
#include <cstdint>
#include <memory>
#include <string>

#include "actors/actor.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/fixture_event.h"
#include "events/script_log.h"
#include "render/polygon.h"
#include "render/texture.h"
#include "world/animation.h"
#include "world/fixture.h"

namespace {

constexpr std::size_t animation_name_limit = 79;

// The animation of that name, any case; a name that names none stops the
// thread's script where the statement stands.
animation& named_animation(const std::string& name, const char* keyword) {
    animation* a = the_animation_list().find(name.c_str());
    if (a == nullptr) raise_event_parsing_error(std::string(keyword) + ":  invalid parameter");
    return *a;
}

// load_animation("file", "name", kind)
class load_animation_event : public registered_event<load_animation_event> {
public:
    using registered_event::registered_event;
    load_animation_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags | restore_quiet),
          file(bounded_string(p[0], animation_name_limit, "load_animation", "file name")),
          name(bounded_string(p[1], animation_name_limit, "load_animation", "animation name")),
          kind(truncate_to_int(p[2].get_float())) {}

    void enter() override {
        auto made = std::make_unique<animation>();
        made->load(file.c_str(), name.c_str(), kind);
        the_animation_list().add(std::move(made), 0);
    }
    void run() override {
        script_log << "load_animation: " << file << "\n";
        finish(false);
    }

    std::string file;
    std::string name;
    int32_t kind = 0;
};

// play_animation("name"): the thread waits until the animation has ended.
class play_animation_event : public registered_event<play_animation_event> {
public:
    using registered_event::registered_event;
    play_animation_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(bounded_string(p[0], animation_name_limit, "play_animation", "animation name")) {}

    void enter() override {
        played = &named_animation(name, "play_animation");
        played->play();
        script_log << "play_animation: " << name << "\n";
    }
    void run() override {
        if (played == nullptr || played->playing == 0) finish(false);
    }

    std::string name;
    animation* played = nullptr;
};

// loop_animation("name", first frame, last frame)
class loop_animation_event : public registered_event<loop_animation_event> {
public:
    using registered_event::registered_event;
    loop_animation_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(bounded_string(p[0], animation_name_limit, "loop_animation", "animation name")),
          first(truncate_to_int(p[1].get_float())),
          last(truncate_to_int(p[2].get_float())) {}

    void enter() override {
        looped = &named_animation(name, "loop_animation");
        looped->set_loop(first, last);
        script_log << "loop_animation: " << name << "Frame " << first << "-" << last << "\n";
    }
    void run() override { finish(false); }

    std::string name;
    animation* looped = nullptr;
    int32_t first = 0;
    int32_t last = 0;
};

class stop_loop_animation_event : public registered_event<stop_loop_animation_event> {
public:
    using registered_event::registered_event;
    stop_loop_animation_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(bounded_string(p[0], animation_name_limit, "stop_loop_animation", "animation name")) {}

    void enter() override {
        stopped = &named_animation(name, "stop_loop_animation");
        stopped->stop_loop();
        script_log << "stop_loop_animation: " << name << "\n";
    }
    void run() override { finish(false); }

    std::string name;
    animation* stopped = nullptr;
};

// allow_severing_animation("name", allow): limbs may be cut off while it
// plays.
class allow_severing_animation_event : public registered_event<allow_severing_animation_event> {
public:
    using registered_event::registered_event;
    allow_severing_animation_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                   const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          allow(truncate_to_int(p[1].get_float())),
          name(bounded_string(p[0], animation_name_limit, "allow_severing_animation", "animation name")) {}

    void enter() override {
        allowed = &named_animation(name, "allow_severing_animation");
        allowed->allow_severing = allow;
        script_log << "allow_severing_animation: " << name << "\n";
    }
    void run() override { finish(false); }

    int32_t allow = 0;
    std::string name;
    animation* allowed = nullptr;
};

// do_port_lever(): in the block a lever's trigger launches; plays the pull
// of the actor that pulled it and holds the thread until the pull is over.
class do_port_lever_event : public registered_event<do_port_lever_event> {
public:
    using registered_event::registered_event;
    do_port_lever_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}

    void enter() override {
        const auto* puller =
            current_event_thread != nullptr ? dynamic_cast<const actor*>(current_event_thread->activator) : nullptr;
        if (puller == nullptr) raise_event_parsing_error("do_port_lever:  invalid parameter");
        // Actor 1 pulls as a kobold does; every other fighter as the hero
        // does, so that the third and fourth players of a match can pull a
        // lever too.
        const char* name = puller->number == 1 ? "kobold_switch_pull" : "hero_switch_pull";
        pull = &named_animation(name, "do_port_lever");
        pull->play();
        script_log << "do_port_lever: " << name << "\n";
    }
    void run() override {
        if (pull == nullptr || pull->playing == 0) finish(false);
    }

    animation* pull = nullptr;
};

// attach_animation_to_fixture($fixture, "name"): the animation moves with
// the fixture from now on.
class attach_animation_to_fixture_event : public registered_fixture_event<attach_animation_to_fixture_event> {
public:
    using registered_event::registered_event;
    attach_animation_to_fixture_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                      const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          name(bounded_string(p[1], animation_name_limit, "attach_animation_to_fixture", "animation name")) {}

    void enter() override {
        attached = the_animation_list().find(name.c_str());
        if (attached == nullptr || bound_fixture == nullptr)
            raise_event_parsing_error("attach_animation_to_fixture:  invalid parameter");
        attached->attach_body(bound_fixture);
        script_log << "attach_animation_to_fixture: " << name << "\n";
    }
    void run() override { finish(false); }

    std::string name;
    animation* attached = nullptr;
};

// polygon_set_anim($fixture, polygon, frame, run, step): the polygon's
// texture shows the frame and, while run is positive, steps on by step.
class polygon_set_anim_event : public registered_fixture_event<polygon_set_anim_event> {
public:
    using registered_event::registered_event;
    polygon_set_anim_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          polygon_index(truncate_to_int(p[1].get_float())),
          run_switch(truncate_to_int(p[3].get_float())),
          frame(truncate_to_int(p[2].get_float())),
          step(truncate_to_int(p[4].get_float())) {
        if (polygon_index < 0 || polygon_index >= static_cast<int32_t>(bound_fixture->polygons.size()))
            raise_event_parsing_error("polygon_set_anim:  invalid polygon index " + std::to_string(polygon_index));
        face = &bound_fixture->polygons[static_cast<std::size_t>(polygon_index)];
    }

    void bind_names() override {
        fixture_event::bind_names();
        const auto count = static_cast<int32_t>(bound_fixture->polygons.size());
        face = polygon_index < count ? &bound_fixture->polygons[static_cast<std::size_t>(polygon_index)] : nullptr;
    }

    void run() override {
        script_log << "polygon_set_anim: " << polygon_index << "\n";
        if (face != nullptr && face->tmap != nullptr) {
            tmap& map = *face->tmap;
            map.rate = run_switch;
            map.take_frame(frame);
            map.frame_step = step;
        }
        finish(false);
    }

    int32_t polygon_index = 0;
    polygon* face = nullptr;
    int32_t run_switch = 0;
    int32_t frame = 0;
    int32_t step = 0;
};

}  // namespace

void register_animation_events() {
    static const load_animation_event load_animation_prototype("load_animation");
    static const play_animation_event play_animation_prototype("play_animation");
    static const loop_animation_event loop_animation_prototype("loop_animation");
    static const stop_loop_animation_event stop_loop_animation_prototype("stop_loop_animation");
    static const allow_severing_animation_event allow_severing_prototype("allow_severing_animation");
    static const do_port_lever_event do_port_lever_prototype("do_port_lever");
    static const attach_animation_to_fixture_event attach_animation_prototype("attach_animation_to_fixture");
    static const polygon_set_anim_event polygon_set_anim_prototype("polygon_set_anim");
}
