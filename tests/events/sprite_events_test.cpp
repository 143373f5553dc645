// Sprite, particle and loose-object events in the sample courtyard: a
// sprite under its name, the wedge a cone fills run by run, taking a sprite
// out again, and the statements' faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/sprite.h"
#include "tests/events/script_fixture.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"
#include "world/level_env.h"

namespace {

class sprite_events_test : public test_support::level_script_test {
protected:
    // Sprites go before the base deletes the game. The loop ends only because deleting a sprite
    // also takes it out of sprite_list.
    void TearDown() override {
        while (sprite_list.count() > first_sprites) delete sprite_list[sprite_list.count() - 1];
        level_script_test::TearDown();
    }
    void SetUp() override {
        level_script_test::SetUp();
        // Taken after the level is loaded, so sprites already in the list are neither counted by
        // made() nor deleted in TearDown.
        first_sprites = sprite_list.count();
    }

public:
    int32_t made() const { return sprite_list.count() - first_sprites; }
    int32_t first_sprites = 0;
};

TEST_F(sprite_events_test, a_cone_at_growth_a_quarter_ends_on_its_fifth_run_with_a_sprite_per_lattice_point) {
    // The flag is set by the statement after the cone, so it stays 0 until the cone lets its
    // thread go on.
    load("c { sprite_cone($spray, \"courtyard\\banner.bmp\", <4,4,0>, <0,40,0>, <0,0,0>, [0],"
         " <100,40,0>, 0.8, 0.1, 0.25); set_flag(9, 1); }");
    launch("c");
    int runs = 0;
    std::vector<int32_t> counts;
    // The limit of 20 makes a cone that never ends fail the count below instead of hanging the
    // test.
    while (flags().test_bit(9) == 0 && runs < 20) {
        steps(1);
        ++runs;
        counts.push_back(made());
    }
    EXPECT_EQ(runs, 5);
    EXPECT_GT(made(), 10);
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GE(counts[i], counts[i - 1]) << "the front only grows";
    // An axis along the first world axis lays rows across it, in the third.
    bool across = false;
    // The axis runs from <0,40,0> to <100,40,0>, level along x. Every sprite must therefore keep y
    // at 40, and a z other than 0 can only come from the width of the wedge.
    for (int32_t i = first_sprites; i < sprite_list.count(); ++i) {
        const vec3 at = sprite_list[i]->position;
        EXPECT_NEAR(at.y, 40.0f, 1e-3f);
        if (at.z != 0.0f) across = true;
    }
    EXPECT_TRUE(across);
}

TEST_F(sprite_events_test, a_named_sprite_can_be_taken_out_again_and_other_entities_are_left) {
    // The second block tries three kinds of name in turn: the sprite made by the first block, a
    // fixture of the level, and a name nothing bears. Flag 9 is set only if none of them stops the
    // thread.
    load("a { sprite_activate($flare, \"courtyard\\banner.bmp\", <20,30,0>, <0,60,0>, <0,0,0>, [0]); }\n"
         "d { entity_deactivate($flare); entity_deactivate($crate.off); entity_deactivate($nobody); set_flag(9, 1); }");
    launch("a");
    steps(1);
    ASSERT_EQ(made(), 1);
    EXPECT_NE(find_entity(intern_entity_name("flare", 0).index), nullptr);
    EXPECT_EQ(log, "sprite_activate: flare\n");
    launch("d");
    steps(1);
    EXPECT_EQ(made(), 0);
    EXPECT_EQ(flags().test_bit(9), 1);
    fixture* crate = game_object->environment.get_fixture("crate.off", 1);
    EXPECT_NE(crate->room(), nullptr) << "a fixture belongs to the level, not to the statement";
    // Searched for rather than compared whole, since the log still holds the line of the
    // sprite_activate before it.
    EXPECT_NE(log.find("entity_deactivate: crate.off is no sprite or loose object; left as it is.\n"), std::string::npos);
}

TEST_F(sprite_events_test, a_cone_with_no_length_or_density_makes_nothing_and_ends) {
    // The first cone starts and ends at <0,40,0>, so it has no length. The second is 50 long but
    // has 0 where the first has 0.1. One step must carry the thread past both to the flag,
    // although the growth of 0.25 would otherwise take several runs.
    load("c { sprite_cone($s, \"courtyard\\banner.bmp\", <4,4,0>, <0,40,0>, <0,0,0>, [0], <0,40,0>, 0.8, 0.1, 0.25);"
         " sprite_cone($s, \"courtyard\\banner.bmp\", <4,4,0>, <0,40,0>, <0,0,0>, [0], <50,40,0>, 0.8, 0, 0.25);"
         " set_flag(9, 1); }");
    launch("c");
    steps(1);
    EXPECT_EQ(flags().test_bit(9), 1);
    EXPECT_EQ(made(), 0);
}

TEST_F(sprite_events_test, a_picture_that_is_not_there_or_a_bad_material_names_the_statement) {
    // Loading passes with the missing picture; the fault comes when the statement runs, so the
    // error is caught around the step.
    load("a {\nsprite_activate($flare, \"courtyard\\no_such.bmp\", <20,30,0>, <0,60,0>, <0,0,0>, [0]);\n}");
    launch("a");
    const std::string what = error_of([] { steps(1); });
    EXPECT_NE(what.find("test.evt (line 2)"), std::string::npos) << what;
    EXPECT_NE(what.find("no_such"), std::string::npos) << what;
    // The material name is checked while the script is read, so this fault needs no launch.
    EXPECT_EQ(load_error("rigid_activate($rock, \"courtyard\\crate.off\", \"cheese\", <0,0,0>, <0,0,0>, 0, 0, 0, [0])"),
              "test.evt (line 2):  Event parsing error: \nCorrupt material name: cheese");
}

}  // namespace
