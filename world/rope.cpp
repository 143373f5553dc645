#include "world/rope.h"

#include <cmath>
#include <string>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/global.h"
#include "behaviour/camera/camera.h"
#include "events/event_thread.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

// Steps of play a second, and the unscaled gravity every fighter reset
// writes: the rope swings on the fixtures' time base.
constexpr float F = static_cast<float>(g_frames_per_second);

vec3 unit_or_zero(vec3 v) { return v.normalize(); }

vec3 cross(const vec3& a, const vec3& b) {
    vec3 out{};
    return vec3::cross(out, a, b);
}

}  // namespace

rope::rope() { orientation_.set_identity(); }

rope::~rope() {
    // A captive still hanging on the rope falls off it.
    if (captive != nullptr && captive->rope == this) {
        captive->rope = nullptr;
        if (captive->holder == nullptr) captive->on_rope = 0;
    }
    captive = nullptr;
    if (room_ != nullptr) room_->remove_actor(this);
    room_ = nullptr;
}

void rope::init(float x, float y, float z, float target, float rate, float initial, const char* model_name) {
    anchor = {x, y, z};
    target_length = target;
    reel_rate = rate;
    initial_length = initial;
    reset();
    model.reset();
    hanging_vertices_.clear();
    const std::string file = std::string("ROPES\\") + (model_name != nullptr ? model_name : "") + ".OFF";
    model = get_polygonal_body(file.c_str(), "", "ROPES\\", 0, vec3{}, 0);
    // The vertices below the model's top are the ones the length stretches;
    // they are found once, so that a line eased to nothing can grow again.
    for (size_t i = 0; i < model->vertices.size(); ++i)
        if (model->vertices[i].model.y != 0.0f) hanging_vertices_.push_back(static_cast<int32_t>(i));
    if (hanging_vertices_.empty()) {
        model.reset();
        throw file_error(file + ": a rope model needs vertices below its top");
    }
    model->set_position(x, y, z);
    model->set_polygon_tag(0);
    // Until it catches someone the line hangs straight down.
    grab_point = anchor - vec3{0.0f, initial_length, 0.0f};
    position_ = previous_position = grab_point;
    if (room_ != nullptr) room_->remove_actor(this);
    room_ = nullptr;
    envir* world = g_environment_reference != nullptr ? g_environment_reference->world : nullptr;
    const polygon* floor = world != nullptr ? world->find_floor_polygon(x, y, z, nullptr, 0) : nullptr;
    const auto* owner = floor != nullptr ? dynamic_cast<const rigid_body*>(floor->body) : nullptr;
    room_ = owner != nullptr ? owner->rigid_body::room : nullptr;
    if (room_ != nullptr) room_->add_actor(this);
}

void rope::reset() {
    held = 0;
    steps = 0;
    released = 0;
    length = initial_length;
    tension = 0.0f;
    in_place = 1;
    twist = {1.0f, 0.0f, 0.0f};
}

void rope::remove() {
    in_place = 0;
    if (room_ != nullptr) room_->remove_actor(this);
    room_ = nullptr;
}

void rope::refresh_from_captive() {
    if (captive == nullptr) return;
    vec3 centre{};
    float tree_mass = 0.0f;
    if (captive->limb_tree != nullptr) captive->limb_tree->center_of_mass(centre, tree_mass);
    mass = tree_mass;
    captive->foot_position(foot_offset);
    velocity = captive->velocity;
    position_ = captive->position_;
    vec3 turned{};
    orientation_.transform_vec(foot_offset, turned);
    grab_point = turned + position_;
}

void rope::grab(fighter* captive_actor) {
    held = 1;
    captive = captive_actor;
    if (captive != nullptr) orientation_ = captive->orientation_;
    refresh_from_captive();
    previous_position = position_;
    grab_length = vec3::length(anchor - grab_point);
    angular_velocity = {};
}

void rope::release(float x, float y, float z, float vx, float vy, float vz) {
    length = vec3::length(vec3{x, y, z} - anchor);
    velocity = velocity + vec3{vx, vy, vz};
    released = 1;
    mass = loose_mass;
    fighter* was = captive;
    // The rope swings on without anyone: nothing reads the captive again.
    captive = nullptr;
    if (event >= 0) launch_event(event, was);
}

void rope::drop_captive(const fighter* leaving) {
    if (captive == nullptr || captive != leaving) return;
    captive = nullptr;
    if (held != 0 && released == 0) {
        released = 1;
        mass = loose_mass;
    }
}

void rope::segment(vec3& out_anchor, vec3& out_grab_point) const {
    out_anchor = anchor;
    out_grab_point = grab_point;
}

void rope::stretch_model() {
    if (model == nullptr) return;
    for (const int32_t i : hanging_vertices_)
        if (static_cast<size_t>(i) < model->vertices.size()) model->vertices[static_cast<size_t>(i)].model.y = -length;
}

void rope::swing_step() {
    if (in_place == 0 || held == 0) return;
    const float G = g_base_gravity;
    ++steps;
    if (released == 0) refresh_from_captive();
    previous_position = position_;

    // The line eases from the length at the catch to the rope's own.
    const float t = std::min(static_cast<float>(steps) * reel_rate / (F * 1.5f), 1.0f);
    length = target_length * t + (1.0f - t) * grab_length;
    stretch_model();

    // The pull of the line: the weight it carries and what keeps the body
    // on its circle.
    const vec3 d = unit_or_zero(anchor - grab_point);
    tension = mass * d.y * G;
    const vec3 across = velocity - d * vec3::dot(velocity, d);
    const float u = vec3::length(across);
    if (length > 0.0f) tension += u * mass * u * 2.0f / (length * 3.14f);

    const vec3 pull = d * tension;
    const vec3 r = grab_point - position_;
    const vec3 r_unit = unit_or_zero(r);
    velocity.y -= G / F;
    const float a = vec3::dot(pull, r_unit);
    if (mass > 0.0f) velocity = velocity + d * (a / (F * mass));
    const vec3 w = pull - r_unit * a;
    if (released == 0 && captive != nullptr) {
        const vec3 q = cross(w, r);
        const float ql = vec3::length(q);
        if (ql > 0.01f && captive->limb_tree != nullptr) {
            inertia = captive->limb_tree->inertia_about_axis(position_, q / ql);
            if (inertia > 0.0f) angular_velocity = angular_velocity + q / (inertia * F);
        }
    }
    angular_velocity = angular_velocity * 0.95f;
    velocity = velocity * (released == 0 ? 0.98f : 0.9f);

    if (released == 0 && captive != nullptr) {
        orientation_.set_axis_angle(angular_velocity.x / F, angular_velocity.y / F, angular_velocity.z / F);
        // The captive's own turn still turns it about the line.
        const float radius = captive->attributes->value(ROT_RADIUS);
        const float turn = radius != 0.0f ? captive->turn_velocity * 128.0f / (radius * 3.14f) : 0.0f;
        if (std::isfinite(turn) && std::fabs(turn) < 1.0e6f) {
            so3 spin{};
            spin.set_y_rotation(static_cast<int32_t>(turn));
            orientation_ = spin.multiply(orientation_);
        }
    }
    position_ = position_ + velocity / F;
    vec3 turned{};
    orientation_.transform_vec(foot_offset, turned);
    grab_point = turned + position_;
    // The line keeps its length.
    const vec3 e = grab_point - anchor;
    const float el = vec3::length(e);
    if (el > 0.0f) {
        const vec3 c = e * (length / el) - e;
        position_ = position_ + c;
        grab_point = grab_point + c;
    }
    velocity = (position_ - previous_position) * F;

    if (released == 0 && captive != nullptr) {
        captive->position_ = position_;
        captive->velocity = velocity;
        captive->orientation_ = orientation_;
    }
}

void rope::draw(camera& view) {
    if (model == nullptr) return;
    const vec3 d = unit_or_zero(anchor - grab_point);
    vec3 side = cross(twist, d);
    // A line along the last frame's side has no side of its own: any other
    // horizontal one serves.
    if (vec3::length_squared(side) < 1.0e-8f) side = cross(vec3{0.0f, 0.0f, 1.0f}, d);
    const vec3 e = unit_or_zero(side);
    const vec3 b = cross(d, e);
    model->orientation.set_columns(b, d, e);
    twist = b;
    model->set_position(anchor.x, anchor.y, anchor.z);
    model->update_world();
    model->prepare_view(view);
    model->draw(view, 0);
}

rope_list::~rope_list() { clear(); }

void rope_list::clear() {
    for (auto& r : slots) r.reset();
}

int32_t rope_list::add(std::unique_ptr<rope> r) {
    for (auto& slot : slots)
        if (slot == nullptr) {
            slot = std::move(r);
            return 1;
        }
    fatal_error("The rope list is full (20 ropes).");
}

void rope_list::update() {
    for (auto& r : slots)
        if (r != nullptr && r->released != 0) r->swing_step();
}

int32_t rope_list::count() const {
    int32_t n = 0;
    for (const auto& r : slots)
        if (r != nullptr) ++n;
    return n;
}

rope_list& the_rope_list() {
    // Never destroyed: the game empties it when it goes, and a rope left at
    // exit would leave a room that is gone.
    static rope_list* const list = new rope_list;
    return *list;
}
