#include "tests/support/camera_fixture.h"

#include <cstring>

#include "actors/attributes.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_subjects.h"
#include "game/game.h"
#include "tests/support/fighter_fixture.h"
#include "world/room.h"

namespace test_support {

namespace {

// The loader's view cylinder of a figure of that height.
void set_view_cylinder(fighter& f, float height) {
    actor_attributes& a = *f.attributes;
    a.value(VCYLINDER_YADJUST) = 0.0f;
    a.value(VCYLINDER_MIN_HEIGHT) = height;
    a.value(VCYLINDER_MAX_HEIGHT) = height;
    a.value(VCYLINDER_RADIUS) = height * 0.5f;
    a.value(VCYLINDER_YMIDFACTOR) = 0.65f;
}

}  // namespace

std::string sample_camera_attributes() {
    return read_file(std::filesystem::path(TALVANE_SOURCE_DIR) / "sample_data" / "misc" / "camera.att");
}

std::unique_ptr<fighter> bare_subject(float leg_length, float height) {
    auto f = std::make_unique<fighter>();
    f->reset_state();
    f->leg_length = leg_length;
    f->full_height = height;
    f->attributes->alive = 1;
    f->attributes->value(RIGHT_HANDED) = 1.0f;
    set_view_cylinder(*f, height);
    return f;
}

std::unique_ptr<fighter> sample_subject(const char* folder) {
    const std::string sample_set = std::string(TALVANE_BINARY_DIR) + "/data/";
    std::strncpy(g_source_data_root.data(), sample_set.c_str(), g_source_data_root.size() - 1);
    set_source_data_root();
    auto f = load_box_fighter(folder);
    f->rebuild_limb_table(1);
    f->attributes->alive = 1;
    place_subject(*f, {}, 0.0f, {}, nullptr);
    float low = 0.0f, high = 0.0f;
    camera_eye_height_range(*f, low, high);
    f->leg_length = -low;
    f->full_height = high - low;
    set_view_cylinder(*f, f->full_height);
    return f;
}

void place_subject(fighter& f, const vec3& position, float heading, const vec3& velocity, room* near_room) {
    f.previous_position = f.position_;
    f.position_ = position;
    f.velocity = velocity;
    f.travel_heading = heading;
    // The body turns by minus the heading, as the physics step turns it.
    const int32_t whole = static_cast<int32_t>(heading) % 256;
    f.angles = {(256 - (whole < 0 ? whole + 256 : whole)) % 256, 0, 0};
    f.update_state();
    if (f.limb_tree != nullptr) {
        f.pose_limbs();
        f.update_limb_transforms();
        f.first_update = 0;
    }
    room* r = near_room != nullptr ? room::resolve_room_of_point(near_room, position) : nullptr;
    if (r != f.room()) f.set_room(r);
}

void camera_level_test::SetUp() {
    sample_level_test::SetUp();
    write_data("misc/camera.att", sample_camera_attributes());
    camera_object.reset();
    camera_object.read_attributes("misc\\camera.att");
    camera_object.reset_attributes();
    g_camera_cast = {};
}

void camera_level_test::TearDown() {
    g_camera_cast = {};
    camera_object.reset();
    camera_object.make_current(camera::plom_index);
    for (camera_attribute& a : camera_object.attributes) a = {};
    current_terrain_folder.clear();
    for (auto& f : subjects_) f->set_room(nullptr);
    subjects_.clear();
    sample_level_test::TearDown();
}

fighter& camera_level_test::keep(std::unique_ptr<fighter> f) {
    subjects_.push_back(std::move(f));
    return *subjects_.back();
}

void camera_level_test::set_cast(fighter* hero, std::initializer_list<fighter*> others) {
    g_camera_cast = {};
    g_camera_cast.hero = hero;
    int32_t slot = 0;
    g_camera_cast.slots[static_cast<size_t>(slot++)] = hero;
    for (fighter* f : others) g_camera_cast.slots[static_cast<size_t>(slot++)] = f;
    g_camera_cast.count = slot;
}

}  // namespace test_support
