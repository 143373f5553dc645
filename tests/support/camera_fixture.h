#pragma once
// The camera over the sample level: its attributes read from the sample
// set's "misc\camera.att", the level's environment as the reference in use,
// and fighters placed by hand (no physics) as the cast it frames.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/math/vec3.h"
#include "tests/support/level_fixture.h"
#include "world/floor.h"

namespace test_support {

// The sample set's camera attribute file, as text.
std::string sample_camera_attributes();

// A fighter without a body: its vertical extent runs from leg_length below
// its position to height above that, and its view cylinder values are the
// loader's defaults for a figure of that height.
std::unique_ptr<fighter> bare_subject(float leg_length, float height);
// One of the sample set's fighters ("the_hero", "orc"), read from the data
// set beside the build as the second data root.
std::unique_ptr<fighter> sample_subject(const char* folder);

// Puts the fighter at the point (its position, the waist), facing the
// heading (256ths of a turn) and moving with the velocity (per second); a
// body is posed there; the room is found from near_room.
void place_subject(fighter& f, const vec3& position, float heading, const vec3& velocity, room* near_room);

class camera_level_test : public sample_level_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture keeps the fighter until the level goes.
    fighter& keep(std::unique_ptr<fighter> f);
    // The hero first (cast slot 0), then the others in order.
    void set_cast(fighter* hero, std::initializer_list<fighter*> others);

    environment_reference& reference() { return *g_environment_reference; }

    std::vector<std::unique_ptr<fighter>> subjects_;
};

}  // namespace test_support
