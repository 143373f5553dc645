// The fighter's idle, death and looping animations.
#include <string>

#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/global.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/animation.h"

namespace {

constexpr std::array<const char*, fighter::death_animation_count> death_animation_names{
    "getup_f.vue", "getup_b.vue", "crshdeth.vue", "firedeth.vue"};

// The AI objective of standing still.
constexpr int32_t wait_still_objective = 1;

}  // namespace

void fighter::load_death_animations() {
    for (size_t i = 0; i < death_animation_names.size(); ++i) {
        const std::string file = std::string(directory.data()) + death_animation_names[i];
        // TODO: the second place under the data path prefix, and the
        // small-machine rule (only the hero's in a single-player game).
        if (data_file_exists(file.c_str()) == 0) continue;
        auto a = std::make_unique<animation>();
        a->load(file.c_str(), death_animation_names[i], 1);
        a->bind_to_actor(this);
        if (i >= 2) a->hold_end = 1;
        death_animations[i] = the_animation_list().add(std::move(a), 1);
    }
}

bool fighter::play_death_animation(int32_t kind) {
    if (kind < 0 || kind >= death_animation_count) return false;
    animation* a = death_animations[static_cast<size_t>(kind)];
    if (a == nullptr) return false;
    a->play();
    return true;
}

bool fighter::add_idle_animation(const char* name, float rate) {
    animation* a = the_animation_list().find(name);
    if (a == nullptr || idle_count >= idle_animation_capacity) return false;
    a->bind_to_actor(this);
    idle_animations[static_cast<size_t>(idle_count)] = a;
    idle_rates[static_cast<size_t>(idle_count)] = rate;
    ++idle_count;
    return true;
}

void fighter::remove_idle_animations() {
    for (int32_t i = 0; i < idle_count; ++i) the_animation_list().remove(idle_animations[static_cast<size_t>(i)]);
    idle_animations.fill(nullptr);
    idle_count = 0;
}

void fighter::maybe_play_idle_animation() {
    for (int32_t i = 0; i < idle_count; ++i) {
        if (active == 0 || external_animation != 0 || brain == nullptr || brain->type != brain::ai_type ||
            brain->get_objective() != wait_still_objective)
            return;
        // A rate above the frame rate would make the chance's divisor zero:
        // such an animation starts every frame.
        const float rate = idle_rates[static_cast<size_t>(i)];
        const int32_t n = rate > 0.0f ? static_cast<int32_t>(static_cast<float>(g_frames_per_second) / rate) : 0;
        if (rate > 0.0f && (n <= 1 || runtime_rand() % n == 0)) {
            idle_animations[static_cast<size_t>(i)]->play();
            return;
        }
    }
}

animation* fighter::loop_animation_step() {
    if (looping == 0 || active == 0) return nullptr;
    if (external_animation == 0) {
        // TODO: the current move script replayed up to its current frame;
        // a non-null answer only says that one was replayed.
        return nullptr;
    }
    animation* a = the_animation_list().find_for_actor(this);
    if (a != nullptr) a->step_back();
    return a;
}

void fighter::release_animations() {
    animation_list& list = the_animation_list();
    list.stop_for_actor(this);
    for (animation*& a : death_animations) {
        if (a != nullptr) list.remove(a);
        a = nullptr;
    }
    // The idle animations belong to the script that loaded them; they only
    // forget this fighter.
    for (int32_t i = 0; i < list.count(); ++i) list.at(i)->unbind_actor(this);
    idle_animations.fill(nullptr);
    idle_count = 0;
}
