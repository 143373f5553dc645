#include "actors/actor.h"

#include "base/name_compare.h"
#include "events/script_position.h"
#include "platform/force_feedback.h"
#include "platform/positional_sound.h"
#include "platform/speech.h"

float g_rate_per_second = 23.4f;

actor::~actor() = default;

int32_t actor::is_hero_directory() const {
    return hero != 0 && equal_no_case(folder.data(), "the_hero\\") ? 1 : 0;
}

namespace {

// The services of the layer below that reach actors.
const bool g_actor_services = [] {
    speech_actor_services speech;
    speech.entity_id = [](const actor& a) { return a.entity_id; };
    speech.is_alive = [](const actor& a) { return a.is_alive(); };
    speech.is_hero_directory = [](const actor& a) { return a.is_hero_directory(); };
    speech.folder = [](const actor& a) { return static_cast<const char*>(a.folder.data()); };
    speech.voice = [](actor& a) { return &a.voice; };
    speech.inverse_scale = [](const actor& a) { return a.inverse_scale(); };
    speech.rate_per_second = [] { return g_rate_per_second; };
    set_speech_actor_services(speech);
    set_force_actor_orientation([](const actor& a) { return a.orientation; });
    // Speech places an actor's voice relative to its entity.
    set_sound_position_resolver(&resolve_script_position);
    return true;
}();

}  // namespace
