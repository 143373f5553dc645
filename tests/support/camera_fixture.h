#pragma once
// The camera over the sample level: its attributes read from the sample
// set's "misc\camera.att", the level's environment as the reference in use
// with a cast of its own, and fighters placed by hand (no physics).
#include <memory>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/math/vec3.h"
#include "tests/support/level_fixture.h"
#include "world/floor.h"

namespace test_support {

// The sample set's camera attribute file, as text.
std::string sample_camera_attributes();

// A fighter without models: the sixteen limbs of a fighter's tree, whole,
// but no bodies; its vertical extent runs from leg_length below its position
// to height above that, and its view cylinder values are the loader's
// defaults for a figure of that height.
std::unique_ptr<fighter> bare_subject(float leg_length, float height);

// Puts the fighter at the point (its position, the waist), facing the
// heading (256ths of a turn) and moving with the velocity (per second), and
// runs its state update as a step would; a body with models is posed there;
// the room is found from near_room.
void place_subject(fighter& f, const vec3& position, float heading, const vec3& velocity, room* near_room);

class camera_level_test : public sample_level_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Into the cast's first empty slot (slot 0 is the hero).
    fighter& add(std::unique_ptr<fighter> f);
    // One of the sample set's fighters ("the_hero", "orc") loaded by the
    // cast from the data set beside the build; kind 1 makes it the hero,
    // kind 3 (an AI brain, which reads no player moves) leaves slot 0 the
    // hero.
    fighter& load(const char* folder, int32_t brain_kind);
    // Out of its room and the cast.
    void remove(fighter& f);

    environment_reference& reference() { return *g_environment_reference; }

    cast cast_;
};

}  // namespace test_support
