#pragma once
// The sample set's levels played through the game object, offline, in one
// endless melee paced by its steps, with the registry in memory: the fixture
// of the tests that step whole fights and compare them step for step.
#include "tests/support/data_fixture.h"

namespace test_support {

class sample_play_test : public data_set_test {
protected:
    // The data layer on the built sample set, the melee chosen, the
    // default (Arcade) keys.
    void SetUp() override;
    // The game goes, and with it the melee, the play counters and the
    // registry's values; play is paced by the clock again.
    void TearDown() override;
};

}  // namespace test_support
