#include "events/palette_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "events/event_classes.h"
#include "events/event_thread.h"
#include "game/game.h"
#include "render/palette_manager.h"

int32_t g_palette_fading_off = 0;
std::vector<std::unique_ptr<color_oscillator>> palette_effects;

void free_palette_effects() { palette_effects.clear(); }

namespace {

// The frame's tint is the level and the wash colour of the game's state.
palette_tint game_tint() {
    palette_tint tint;
    if (game_object == nullptr || game_object->state == nullptr) return tint;
    const game_state& state = *game_object->state;
    tint.percent = state.fade_percent;
    tint.r = state.fade_colour[0];
    tint.g = state.fade_colour[1];
    tint.b = state.fade_colour[2];
    return tint;
}
const bool g_tint_from_game = (set_palette_tint_source(&game_tint), true);

// Of one colour step, the time a cycler's step may come early by.
constexpr float step_tolerance = 1e-4f;

// Events run inside the runner, which always has a thread current.
float& time_in_event() {
    static float none = 0.0f;
    return current_event_thread != nullptr ? current_event_thread->time_in_event : none;
}

game_state* level_state() { return game_object != nullptr ? game_object->state.get() : nullptr; }

// "fade_in" or the first seven characters of "fade_out" (likewise "wash_").
int32_t direction_of(const char* text, const char* in, const char* out, const char* fault) {
    if (std::strncmp(text, in, 7) == 0) return 1;
    if (std::strncmp(text, out, 7) == 0) return 0;
    raise_event_parsing_error(fault);
}

// One step of a fade or a wash: the game's level t / d of the way there (100
// once the time is over, or at once with the no-fade switch), turned round
// for a fade out. False with the last step, in which the effect finishes.
bool fade_step(palette_sfx& effect, float duration, int32_t direction) {
    const float t = time_in_event();
    const bool going = t < duration && g_palette_fading_off == 0;
    float level = going ? t / duration * 100.0f : 100.0f;
    if (!going) effect.finish(false);
    if (direction == 0) level = 100.0f - level;
    if (game_state* state = level_state()) state->fade_percent = level;
    effect.manager->mark_dirty(0, 256);
    return going;
}

class color_cycler : public registered_palette_sfx<color_cycler> {
public:
    using registered_event::registered_event;
    color_cycler(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), speed(p[2].get_float()) {}

    // Whole one-colour steps as the time reaches them; the rest of the time
    // carries over, so the steps follow the clock exactly.
    void run() override {
        float& t = time_in_event();
        if (speed == 0.0f) {
            t = 0.0f;
            return;
        }
        const int32_t n = high - low + 1;
        const float interval = 1.0f / (std::fabs(speed) * static_cast<float>(n));
        // The step's 1/18 s is rounded into the float time, which can fall a
        // hair short of a whole interval (0.124999985 for 1/8 s): a step
        // within a ten-thousandth of its time is due, so that a cycle of one
        // second is back in place after eighteen steps, as it is after 18 x
        // 60 of them.
        const float due = t / interval + step_tolerance;
        if (due < 1.0f) return;
        int32_t k = truncate_to_int(due);
        t = std::max(t - static_cast<float>(k) * interval, 0.0f);
        k %= n;
        if (k == 0) return;
        rotate_palette_range(*manager, low, high, speed > 0.0f ? k : -k);
    }

    float speed = 0.0f;
};

// palette_fader(low, high, "fade_in" | "fade_out", seconds): the game's
// palette level from 0 to 100 percent or back. A fade out leaves the screen
// dark until another fade or wash sets the level.
class palette_fader : public registered_palette_sfx<palette_fader> {
public:
    using registered_event::registered_event;
    palette_fader(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          direction(direction_of(p[2].get_string(), "fade_in", "fade_out", "palette_fader:  fade direction invalid")),
          duration(p[3].get_float()) {}

    void run() override { fade_step(*this, duration, direction); }

    int32_t direction = 1;
    float duration = 0.0f;
};

// palette_washer(low, high, "wash_in" | "wash_out", seconds, r, g, b): the
// screen from the wash colour to its own colours, or into the colour, which
// then stays.
class palette_washer : public registered_palette_sfx<palette_washer> {
public:
    using registered_event::registered_event;
    palette_washer(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          direction(direction_of(p[2].get_string(), "wash_in", "wash_out", "palette_washer:  wash direction invalid")),
          duration(p[3].get_float()),
          red(truncate_to_int(p[4].get_float())),
          green(truncate_to_int(p[5].get_float())),
          blue(truncate_to_int(p[6].get_float())) {}

    void run() override {
        const bool going = fade_step(*this, duration, direction);
        game_state* state = level_state();
        if (state == nullptr) return;
        if (going)
            state->fade_colour = {red, green, blue};
        else if (direction == 1)
            state->fade_colour = {0, 0, 0};
    }

    int32_t direction = 1;
    float duration = 0.0f;
    int32_t red = 0, green = 0, blue = 0;
};

}  // namespace

palette_sfx::palette_sfx(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
    : event(event_id, next_event, event_flags),
      manager(&palette_manager_object),
      low(truncate_to_int(p[0].get_float())),
      high(truncate_to_int(p[1].get_float())) {
    if (high < low) raise_event_parsing_error("palette_sfx: high must be >= low");
    if (high >= 256) raise_event_parsing_error("palette_sfx: must be < 256");
    // A range below entry 0 would be written before the palette.
    if (low < 0) raise_event_parsing_error("palette_sfx: low must be >= 0");
}

palette_sfx::palette_sfx(palette_manager& owner, int32_t first, int32_t last, int32_t event_id, uint32_t event_flags)
    : event(event_id, nullptr, event_flags), manager(&owner), low(first), high(last) {}

color_oscillator::color_oscillator(int32_t event_id, event* next_event, uint32_t event_flags,
                                   const event_parameters& p)
    : registered_event(event_id, next_event, event_flags, p) {
    const float frequency = p[2].get_float();
    const float amplitude = p[3].get_float();
    const float offset = p[4].get_float();
    const float phase = p[5].get_float();
    if (p[6].kind == event_parameter::number) {
        wave = std::make_unique<oscillator>(frequency, p[6].get_float(), amplitude, offset, phase);
    } else {
        wave = std::make_unique<oscillator_free>(frequency, amplitude, offset, phase);
    }
}

color_oscillator::color_oscillator(palette_manager& owner, int32_t first, int32_t last, uint32_t event_flags,
                                   float frequency, float period, float amplitude, float offset, float phase)
    : registered_event(owner, first, last, intern_event_name("startup"), event_flags),
      wave(std::make_unique<oscillator>(frequency, period, amplitude, offset, phase)) {
    if (const event* prototype = find_event_class("color_oscillator")) class_number = prototype->class_number;
}

void color_oscillator::run() {
    float& t = time_in_event();
    wave->advance(t);
    t = 0.0f;
    pulse_palette_range(*manager, low, high, *wave);
}

void register_palette_effects() {
    static const color_oscillator color_oscillator_prototype("color_oscillator");
    static const color_cycler color_cycler_prototype("color_cycler");
    static const palette_fader palette_fader_prototype("palette_fader");
    static const palette_washer palette_washer_prototype("palette_washer");
}
