#include "tests/support/camera_fixture.h"

#include <cstring>

#include "actors/attributes.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "game/game.h"
#include "tests/support/play_state.h"
#include "world/room.h"

namespace test_support {

std::string sample_camera_attributes() {
    return read_file(std::filesystem::path(TALVANE_SOURCE_DIR) / "sample_data" / "misc" / "camera.att");
}

namespace {

// A limb of the skeleton: no bodies, the given slot, linked to its parent.
limb* add_limb(limb* parent, int32_t slot, std::unique_ptr<limb>* root) {
    auto l = std::make_unique<limb>();
    l->id = slot;
    l->parent = parent;
    limb* made = l.get();
    if (parent == nullptr) {
        *root = std::move(l);
    } else {
        parent->set_child(parent->child_count, std::move(l));
        ++parent->child_count;
    }
    return made;
}

}  // namespace

std::unique_ptr<fighter> bare_subject(float leg_length, float height) {
    auto f = std::make_unique<fighter>();
    f->reset_state();
    f->leg_length = leg_length;
    f->full_height = height;
    // The sixteen limbs every fighter has, in a fighter's tree, with the hit
    // points a stats file gives: the footing and the neck are sound, so the
    // state update keeps it alive.
    limb* waist = add_limb(nullptr, limb_row::waist, &f->limb_tree);
    for (const int32_t thigh : {limb_row::right_thigh, limb_row::left_thigh})
        add_limb(add_limb(add_limb(waist, thigh, nullptr), thigh + 1, nullptr), thigh + 2, nullptr);
    limb* torso = add_limb(waist, limb_row::torso, nullptr);
    for (const int32_t bicep : {limb_row::right_bicep, limb_row::left_bicep})
        add_limb(add_limb(add_limb(torso, bicep, nullptr), bicep + 1, nullptr), bicep + 2, nullptr);
    add_limb(add_limb(torso, limb_row::neck, nullptr), limb_row::head, nullptr);
    f->refresh_limb_table();
    f->attributes->hit_points = f->attributes->max_hit_points = 100.0f;
    for (int32_t slot = 0; slot < 16; ++slot) {
        f->attributes->limb_hit_points[static_cast<size_t>(slot)] = 50.0f;
        f->attributes->limb_max_hit_points[static_cast<size_t>(slot)] = 50.0f;
    }
    f->attributes->alive = 1;
    f->attributes->value(RIGHT_HANDED) = 1.0f;
    // The loader's view cylinder of a figure of that height.
    actor_attributes& a = *f->attributes;
    a.value(VCYLINDER_YADJUST) = 0.0f;
    a.value(VCYLINDER_MIN_HEIGHT) = height;
    a.value(VCYLINDER_MAX_HEIGHT) = height;
    a.value(VCYLINDER_RADIUS) = height * 0.5f;
    a.value(VCYLINDER_YMIDFACTOR) = 0.65f;
    return f;
}

void place_subject(fighter& f, const vec3& position, float heading, const vec3& velocity, room* near_room) {
    f.previous_position = f.position_;
    f.position_ = position;
    f.velocity = velocity;
    f.travel_heading = heading;
    // The body turns by minus the heading, as the physics step turns it (the
    // fighter's state update leaves the orientation to that step).
    int32_t whole = static_cast<int32_t>(heading) % 256;
    if (whole < 0) whole += 256;
    f.angles = {(256 - whole) % 256, 0, 0};
    f.orientation_.set_y_rotation(-whole);
    f.update_state();
    // A skeleton without bodies keeps the extent of its measures.
    if (f.limb_tree != nullptr && f.limb_tree->body != nullptr) {
        f.pose_limbs();
        f.update_limb_transforms();
        f.limb_tree->update_world_centres();
        f.first_update = 0;
    }
    room* r = near_room != nullptr ? room::resolve_room_of_point(near_room, position) : nullptr;
    if (r != f.room()) f.set_room(r);
}

void camera_level_test::SetUp() {
    sample_level_test::SetUp();
    write_data("misc/camera.att", sample_camera_attributes());
    reference().cast = &cast_;
    camera_object.reset();
    camera_object.read_attributes("misc\\camera.att");
    camera_object.reset_attributes();
}

void camera_level_test::TearDown() {
    camera_object.reset();
    camera_object.make_current(camera::plom_index);
    for (camera_attribute& a : camera_object.attributes) a = {};
    current_terrain_folder.clear();
    for (auto& a : cast_.actors)
        if (a != nullptr) a->set_room(nullptr);
    cast_.clear();
    reference().cast = nullptr;
    sample_level_test::TearDown();
}

fighter& camera_level_test::add(std::unique_ptr<fighter> f) {
    size_t slot = 0;
    while (cast_.actors[slot] != nullptr) ++slot;
    cast_.actors[slot] = std::move(f);
    cast_.count_actors();
    return *cast_.actors[slot];
}

fighter& camera_level_test::load(const char* folder, int32_t brain_kind) {
    use_built_data_as_second_root();
    return *cast_.load(folder, brain_kind, &reference(), cast_placement{});
}

void camera_level_test::remove(fighter& f) {
    f.set_room(nullptr);
    for (auto& a : cast_.actors)
        if (a.get() == &f) {
            if (cast_.hero_override == a.get()) cast_.hero_override = nullptr;
            a.reset();
        }
    cast_.count_actors();
}

}  // namespace test_support
