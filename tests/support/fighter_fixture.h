#pragma once
// A small fighter for the actor tests: sixteen box limbs of a plain body in
// its own folder of a data root, with the shared files a body load reads
// (the impact sound list, "misc\default.att", the gore texture).
#include <filesystem>
#include <memory>
#include <string>

#include "base/math/vec3.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/actor_writer.h"

class fighter;
class weapon;

namespace test_support {

// The body: WAIST at the root (joint at the origin), legs, TORSO with both
// arms, NECK and HEAD; each limb one box model "<limb>.off" of the folder,
// the right hand with a second model "sword_hand.off" current. Boxes meet at
// shared corners, so the skin binds.
writers::act_file box_fighter_body();
// A stats file with one triple per limb (slot order), hit points 10 x slot + 5.
writers::sta_file box_fighter_stats();
// Writes the body, its models with a weapon record each (fists and the
// sword), the stats, an attribute file of the given lines and the shared
// files under the data root.
void write_box_fighter(const std::filesystem::path& data_root, const std::string& folder,
                       const writers::act_file& body, const writers::sta_file& stats,
                       const writers::att_file& attributes);
void write_box_fighter(const std::filesystem::path& data_root, const std::string& folder);
// A move file of one frame that sets one channel, for the move slots a load
// fills.
void write_short_move(const std::filesystem::path& path);
// Builds the fighter from "<folder>\<folder>" as the cast does: the act file
// past its four leading words, reset, body, stats.
std::unique_ptr<fighter> load_box_fighter(const std::string& folder);
// That fighter loaded whole as a fight's member: in slot `number` and on
// team `number`, standing at `at` with its limbs posed and their last
// positions taken, mortal, its sword arm free and with a long reach.
std::unique_ptr<fighter> stand_box_fighter(const std::string& folder, int32_t number, const vec3& at);

// The weapon's blade (and its edge) swept this step over the triangle a, b,
// c in world coordinates.
void set_blade_sweep(weapon& w, const vec3& a, const vec3& b, const vec3& c);
// A speech list ("lst 1") of `count` silent lines, "line0" onward, for a
// speaker whose queued lines a test reads.
std::string silent_speech_list(int32_t count = 20);

// A data root with packs off for the tests that build bodies from files;
// the registry of polygonal bodies is emptied before the test and after it.
class body_data_test : public data_set_test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The box fighter of the folder "box" written under that data root and built
// into `f_`.
class box_fighter_test : public body_data_test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<fighter> f_;
};

}  // namespace test_support
