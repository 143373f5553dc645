// Sounds a script plays in the world: one that starts and is left to play,
// one that keeps its thread until it has ended, and one heard inside a chain
// of regions for as long as its thread lives. The first two play through the
// thread's own sound, so that stopping the thread can stop it.
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"

namespace {

// Bits of the optional sixth parameter.
constexpr uint32_t load_looping_bit = 1;
constexpr uint32_t force_bit = 2;
constexpr uint32_t load_streamed_bit = 4;

event_thread* thread() { return current_event_thread; }

// A sound that is not in the data set is a fault of the script: told with
// the statement's place rather than as the sound file's own error.
sample_ref load_sample(const char* keyword, const std::string& name, int32_t stream, int32_t options) {
    try {
        return find_or_load_sample(name.c_str(), stream, options);
    } catch (const file_error& error) {
        raise_event_parsing_error(std::string(keyword) + ": no sound " + name + " (" + error.what() + ")");
    }
}

// instant_sound("name", <position>, volume, loop, curve [, [bits]]): starts
// the sound and goes on; killing the thread later leaves it playing.
class instant_sound_event : public registered_event<instant_sound_event> {
public:
    using registered_event::registered_event;
    instant_sound_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p,
                        const char* class_keyword = "instant_sound")
        : registered_event(event_id, next_event, event_flags),
          keyword(class_keyword),
          name(p[0].get_string()),
          position(p[1].get_position()),
          volume(truncate_to_int(p[2].get_float())),
          loop(truncate_to_int(p[3].get_float())),
          curve(truncate_to_int(p[4].get_float())) {
        const uint32_t bits = p[5].kind == event_parameter::bit_string ? p[5].get_bits() : 0u;
        force = (bits & force_bit) != 0 ? 1 : 0;
        sample = load_sample(keyword, name, (bits & load_looping_bit) != 0 ? 1 : 0,
                             (bits & load_streamed_bit) != 0 ? 1 : 0);
    }

    void enter() override {
        script_log << keyword << ": " << name << "\n";
        if (event_thread* t = thread()) {
            t->sound = positional_sound(sample, sound_position_of(position), curve);
            t->sound.play(volume, loop, 1.0f, force);
        }
    }
    // The sound plays on in the sound system; the thread lets go of it.
    void run() override {
        if (event_thread* t = thread()) t->sound = positional_sound();
        finish(false);
    }
    void abort() override {
        if (event_thread* t = thread()) {
            if (t->sound.is_playing() != 0) t->sound.stop();
            t->sound = positional_sound();
        }
    }

    const char* keyword = "instant_sound";
    std::string name;
    sample_ref sample;
    script_position position;
    int32_t volume = 0;
    int32_t loop = 0;
    int32_t curve = 0;
    int32_t force = 0;
};

// continuous_sound: as instant_sound, but the thread waits until the sound
// has ended (a looping one until the thread is killed, which stops it).
class continuous_sound_event : public instant_sound_event {
public:
    explicit continuous_sound_event(const char* class_keyword) : instant_sound_event(class_keyword) {}
    continuous_sound_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : instant_sound_event(event_id, next_event, event_flags, p, "continuous_sound") {}
    event* create(int32_t event_id, event* next_event, uint32_t event_flags,
                  const event_parameters& parameters) const override {
        return new continuous_sound_event(event_id, next_event, event_flags, parameters);
    }

    void run() override {
        event_thread* t = thread();
        if (t != nullptr && t->sound.is_playing() != 0) return;
        if (t != nullptr) t->sound = positional_sound();
        finish(false);
    }
};

// regional_sound_event("name", <position>, volume, loop, curve, then pairs of
// <centre>, radius): heard inside the regions; the thread stays in the event
// until it is killed, which stops the sound.
class regional_sound_event : public registered_event<regional_sound_event> {
public:
    using registered_event::registered_event;
    regional_sound_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(p[0].get_string()),
          position(p[1].get_position()),
          volume(truncate_to_int(p[2].get_float())),
          loop(truncate_to_int(p[3].get_float())),
          curve(truncate_to_int(p[4].get_float())) {
        sample = load_sample("regional_sound_event", name, 0, 1);
        // A pair needs two places: a centre in the last place has no radius.
        for (int32_t i = 5; i + 1 < event_parameter_capacity; i += 2) {
            const event_parameter& centre = p[static_cast<std::size_t>(i)];
            if (centre.kind != event_parameter::position) break;
            regions.push_back({centre.get_position(), p[static_cast<std::size_t>(i) + 1].get_float()});
        }
    }

    void enter() override {
        script_log << "regional_sound_event: " << name << "\n";
        // The chain is built from the end, each node holding the next.
        sound_region_chain chain;
        for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
            auto node = std::make_shared<sound_region_node>();
            node->position = sound_position_of(it->centre);
            node->radius = it->radius;
            node->next = chain;
            chain = node;
        }
        regional_sound sound(sample, sound_position_of(position), curve, chain);
        channel = sound.play(volume, loop, 1.0f, force);
    }
    void run() override {}
    void abort() override {
        if (channel.is_playing() != 0) channel.stop();
        if (event_thread* t = thread()) t->sound = positional_sound();
    }

    struct region {
        script_position centre;
        float radius = 0.0f;
    };
    std::vector<region> regions;
    sound_handle channel{};
    sample_ref sample;
    std::string name;
    script_position position;
    int32_t volume = 0;
    int32_t loop = 0;
    int32_t curve = 0;
    int32_t force = 1;
};

}  // namespace

void register_sound_events() {
    static const instant_sound_event instant_sound_prototype("instant_sound");
    static const continuous_sound_event continuous_sound_prototype("continuous_sound");
    static const regional_sound_event regional_sound_prototype("regional_sound_event");
}
