#pragma once
// A brain drives one actor's controls: once per play step the actor asks
// the brain in charge of it to think, and the brain writes the fighter's
// drives, height target, arm servo targets and one-shot actions. The
// factory makes one from a small type code when the actor is loaded.
#include <cstdint>

class actor;
class input_device;

class brain {
public:
    // 1 and 2 network players, 3 the AI brain, 4 the local player.
    static constexpr int32_t ai_type = 3;

    brain() = default;
    explicit brain(::actor* driven) : actor(driven) {}
    virtual ~brain() = default;
    brain(const brain&) = delete;
    brain& operator=(const brain&) = delete;

    virtual void think() {}
    virtual void set_actor(::actor* driven) { actor = driven; }
    virtual void reset() {}
    virtual ::input_device* input_device() { return nullptr; }
    // A player brain's sword mode (0 to 5); -1 for every other brain.
    virtual int32_t control_mode() { return -1; }

    // The current objective of the actor's AI brain; 14 while the actor is
    // not alive.
    // TODO: the AI objectives answer this; until then no objective (0).
    int32_t get_objective() const;

    // The factory's type code; 0 for a brain built without the factory.
    int32_t type = 0;
    ::actor* actor = nullptr;
    // The frame counter when the brain's actor last clashed or was hit.
    int32_t clash_stamp = 0;
};

// A new brain of the type: 1 and 2 network player brains, 3 the AI brain
// (reset once, with the code), 4 the local player brain.
// TODO: the player, network player and AI brain classes; until then every
// type gets a base brain that leaves the controls alone.
brain* create_brain(int32_t type, int32_t code, ::actor* driven);
