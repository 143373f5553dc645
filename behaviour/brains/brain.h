#pragma once
// Brains drive an actor's controls. Every actor of a level owns one, made by
// the factory from the type code of the cast file; once per play step the
// actor asks the brain in charge of it to think, and the brain writes the
// actor's drives, height target, arm servo targets and actions through the
// fighter's operations.
#include <cstdint>

class actor;
class button_device;

class brain {
public:
    // Type codes of the factory: the cast file's 1 marks the hero.
    static constexpr int32_t hero_type = 1;
    static constexpr int32_t network_type = 2;
    static constexpr int32_t ai_type = 3;
    static constexpr int32_t player_type = 4;

    brain() = default;
    explicit brain(::actor* driven) : actor(driven) {}
    virtual ~brain() = default;
    brain(const brain&) = delete;
    brain& operator=(const brain&) = delete;

    virtual void think() {}
    virtual void set_actor(::actor* driven) { actor = driven; }
    virtual void reset() {}
    virtual button_device* input_device() { return nullptr; }
    // A player brain's sword mode (0 to 5); -1 for every other brain.
    virtual int32_t control_mode() { return -1; }

    // The id of the objective the actor keeps; 14 (NO_FOCUS) while the actor
    // is not alive.
    int32_t get_objective() const;

    // The factory's code; 0 for a brain built without it.
    int32_t type = 0;
    // Not owned.
    ::actor* actor = nullptr;
    // The frame counter when the brain's actor last clashed or was hit.
    int32_t clash_stamp = 0;
};

// A new brain owned by the caller: 1 and 2 network player brains, 3 an AI
// brain of the AI info code (reset once), 4 a player brain on the machine's
// keyboard, mouse and joystick. Any other code gives a base brain of that
// type, which leaves the actor's controls alone.
brain* create_brain(int32_t type, int32_t ai_info_code, ::actor* driven);
