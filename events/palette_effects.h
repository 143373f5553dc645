#pragma once
// Palette effects: events that change palette colours over time. A range that
// pulses in brightness (lava, tent cloth), a range that cycles (running
// water, lights), and fades and washes of the whole screen through the game's
// tint. They read the palette manager's adjusted palette and write its shown
// one; the pulsing and cycling ones never finish and keep their threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/oscillator.h"
#include "events/event.h"

class palette_manager;

// The console's no-fade switch: fades and washes complete at once.
extern int32_t g_palette_fading_off;

// The family's base: the manager and the range low..high (0 <= low <= high
// <= 255), read from parameters 0 and 1 of every statement of the family.
class palette_sfx : public event {
public:
    explicit palette_sfx(const char* keyword) : event(keyword) {}
    palette_sfx(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& parameters);
    // A loader's own effect: the range as given.
    palette_sfx(palette_manager& owner, int32_t first, int32_t last, int32_t event_id, uint32_t event_flags);

    palette_manager* manager = nullptr;
    int32_t low = 0;
    int32_t high = 0;
};

template <typename derived>
using registered_palette_sfx = registered_event<derived, palette_sfx>;

// color_oscillator(low, high, frequency, amplitude, offset, phase [, period]):
// the brightness of each colour of the range follows the wave, sampled along
// the range, so the wave travels along it. Without a period the wave is one
// of time alone.
class color_oscillator : public registered_palette_sfx<color_oscillator> {
public:
    using registered_event::registered_event;
    color_oscillator(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& parameters);
    // The loaders' effect: it carries the id of "startup", so that the
    // "startup" launch starts it with the scripts' own blocks when the loader
    // puts it into the event table.
    color_oscillator(palette_manager& owner, int32_t first, int32_t last, uint32_t event_flags, float frequency,
                     float period, float amplitude, float offset, float phase);

    // Advances the wave by the thread's time since the last run.
    void run() override;

    std::unique_ptr<oscillator> wave;
};

// The effects the actor loader makes for the actors of a level (a later
// earth actor's glow, which its heat drives): outside the event table, which
// the scripts and the terrain fill, and ended with the level.
extern std::vector<std::unique_ptr<color_oscillator>> palette_effects;
void free_palette_effects();
