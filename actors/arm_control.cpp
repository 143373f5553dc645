/*
 * Models each arm of a fighter as a chain of seven one-axis joints, from the wrist up to the
 * shoulder, that ends in the turn of the whole body. Setting up a block picks the limbs, loads the
 * weapons, derives the mode from them and then wires the joints in an order that depends on that
 * mode. After that, targets are set and a step drives the joints towards them and integrates them.
 * Pushes and forces enter at one joint and travel up the chain, each joint keeping a part and
 * passing on the rest. The main arm's block must be set up before the other one, which reads its
 * mode.
 */
#include "actors/arm_control.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "base/global.h"
#include "world/polygonal_body.h"

namespace {

// 1 / 6.28: radians per frame into turns.
constexpr float turns_per_radian = 0.1592356687898089f;
// 256 / 6.28.
constexpr float radians_to_angle = 40.764328f;
// In radians. Both caps are the same turn in different units: 3.1 * 256 / 6.28 is 126.369, just
// short of the half turn of 128.
constexpr float max_turn_per_frame = 3.1f;
constexpr float max_torque = 126.369415f;

// Masks off the sign bit, so that -0.0 counts as zero like 0.0 does.
bool zero_ignoring_sign(float v) { return (std::bit_cast<uint32_t>(v) & 0x7fffffffu) == 0; }

// For joints the limits are angles with 256 to the turn, so 64 is a quarter turn. The soft range
// lies inside the hard one.
struct servo_limits {
    float accel, damping, soft_low, soft_high, low, high;
};

void init_joint(::servo& s, const servo_limits& l) {
    s.init(l.accel, l.damping, l.soft_low, 0.0f, l.soft_high, l.low, l.high);
}

// Soft low, start, soft high of a control servo; it has no motion of its own
// and acts as a clamped value.
void init_control(::servo& s, float soft_low, float start, float soft_high) {
    s.init(0.0f, 0.0f, soft_low, start, soft_high, 0.0f, 0.0f);
}

// The world frame of a joint's limb: its current body's rotation and place.
void limb_frame(const joint& j, so3& rotation, vec3& origin) {
    // A missing limb or body yields a default frame, so a walk along the chain need not stop at
    // it.
    if (j.limb != nullptr && j.limb->body != nullptr) {
        rotation = j.limb->body->orientation;
        origin = j.limb->body->position;
    } else {
        rotation = so3{};
        origin = {};
    }
}

// A null fighter, a row out of range and an empty row all give null, so callers have a single case
// to test.
limb* table_limb(const fighter* f, int32_t row) {
    return f != nullptr && row >= 0 && row < actor::limb_slot_count ? f->limb_table[static_cast<size_t>(row)] : nullptr;
}

}  // namespace

// --- Joints -----------------------------------------------------------------

void joint::setup(joint* next_joint, fighter* owner, ::limb* turned, float x, float y, float z, float lever,
                  float mass_value, float inertia_value, float rigid_value, float share) {
    next = next_joint;
    actor = owner;
    limb = turned;
    axis = {x, y, z};
    length = lever;
    mass = mass_value;
    inertia = inertia_value;
    rigid = rigid_value;
    impulse_share = share;
    // A mass or inertia of 0 asks for a derived value: the mass of the limb's body, and the
    // inertia of a thin rod turning about its end. Mass 3 and lever 10 give 3 * 100 / 3 = 100.
    if (zero_ignoring_sign(mass)) mass = limb != nullptr && limb->body != nullptr ? limb->body->mass : 0.0f;
    if (zero_ignoring_sign(inertia)) inertia = mass * length * length * 0.33333334f;
    // A model without volume weighs nothing: such a joint takes no share of
    // a push rather than dividing by zero.
    inertia_per_mass = mass != 0.0f ? inertia / mass : 0.0f;
    angle_gain = inertia != 0.0f ? 1.0f / inertia * radians_to_angle : 0.0f;
}

// When the servo reports a hit, the limb's surplus motion goes to the next joint up, or to the
// actor if there is none.
void joint::step() {
    const float hit = servo.integrate();
    if (hit == 0.0f || limb == nullptr || limb->body == nullptr) return;
    const vec3 c = limb->body->world_centre;
    vec3 relative{};
    limb->point_motion(relative, c);
    // What the parent already does at this point is taken off, so that only the limb's own part is
    // handed on: 30 at the hand with the forearm moving at 20 leaves 10. A limb without a parent
    // is measured against the actor.
    if (limb->parent != nullptr) {
        vec3 carried{};
        limb->parent->point_motion(carried, c);
        relative = relative - carried;
    } else if (actor != nullptr) {
        relative = relative - actor->velocity;
    }
    if (next != nullptr)
        next->push_chain(relative, c);
    else if (actor != nullptr)
        actor->add_velocity(relative);
}

namespace {

// Hands a vector (a velocity change or a force) along the chain from j:
// each joint takes its share in its own limb frame.
void share_along_chain(joint* first, vec3& v, const vec3& point, void (joint::*take)(vec3&, const vec3&)) {
    // v and point are in world space. Each joint sees both in the frame of its limb, takes its
    // part out of local_v, and what remains is turned back into v for the next joint. The caller
    // finds the untaken rest in v.
    for (joint* j = first; j != nullptr; j = j->next) {
        so3 r{};
        vec3 o{};
        limb_frame(*j, r, o);
        vec3 local_v{}, local_p{};
        r.transform_inverse(v.x, v.y, v.z, local_v);
        const vec3 d = point - o;
        r.transform_inverse(d.x, d.y, d.z, local_p);
        (j->*take)(local_v, local_p);
        r.transform_vec(local_v, v);
    }
}

}  // namespace

void joint::push_chain(vec3& dv, const vec3& point) { share_along_chain(this, dv, point, &joint::take_impulse); }

void joint::push_chain_force(vec3& force, const vec3& point) {
    share_along_chain(this, force, point, &joint::take_force);
}

// t is the direction in which the point moves when the joint turns, and its length l is the
// distance from the axis. Only the part of dv along t can turn the joint.
void joint::take_impulse(vec3& dv, const vec3& p) {
    vec3 t{};
    vec3::cross(t, axis, p);
    const float l = vec3::length(t);
    // A push through the axis cannot turn the joint.
    if (l == 0.0f || inertia == 0.0f || mass == 0.0f) return;
    const vec3 u = t / l;
    const float s = vec3::dot(dv, u);
    const float q = l * l / inertia;
    // The joint's part grows with the lever and shrinks with the inertia. With s 12, l 10, mass 3,
    // inertia 100 and no impulse_share, q is 1 and a is 12 * 0.5 * 0.75 = 4.5. That is 0.45
    // radians, or about 18.3 on the servo, and dv loses 4.5 along u.
    const float a = s * (1.0f - impulse_share) * 0.5f * q / (1.0f / mass + q);
    const float w = std::clamp(a / l, -max_turn_per_frame, max_turn_per_frame);
    servo.velocity += w * 256.0f * turns_per_radian;
    dv = dv - u * a;
}

// The same split as in take_impulse with both sides of the fraction multiplied by the inertia, but
// without impulse_share. For the joint of mass 3 and inertia 100, a force of 12 along t at lever
// 10 gives k = 120 / 133.3 * 0.5 = 0.45, so the force loses 4.5.
void joint::take_force(vec3& f, const vec3& p) {
    vec3 t{};
    vec3::cross(t, axis, p);
    const float q = vec3::dot(t, t);
    const float denominator = inertia_per_mass + q;
    // Zero only when the joint has no inertia per mass and the force acts on the axis itself; it
    // then passes on unchanged.
    if (denominator == 0.0f) return;
    const float k = vec3::dot(f, t) / denominator * 0.5f;
    const float torque = std::clamp(k * angle_gain * q, -max_torque, max_torque);
    servo.add_force(torque);
    f = f - t * k;
}

// The mass that a push at the point meets, falling with the distance from the pivot: mass 3 and
// inertia 100 give 3 at the pivot but 0.75 at a distance of 10.
float joint::effective_mass(float x, float y, float z) const {
    vec3 o{};
    if (limb != nullptr && limb->body != nullptr) o = limb->body->position;
    const float d = vec3::length(vec3{x, y, z} - o);
    return 1.0f / (1.0f / mass + d * d / inertia);
}

// The joints act like springs in series: each one adds its give, the squared lever over its
// stiffness, and the result is the inverse of the sum. Two joints of inertia 100 and eff_accel
// 0.11 at lever 10 add 9.09 each, which gives 0.055. If no joint has a spring the result is 0.
float joint::restoring_force(const vec3& point) const {
    // A chain is at most the seven arm joints and the body's turn; a looped
    // one stops there.
    constexpr int32_t longest_chain = 8;
    float compliance = 0.0f;
    int32_t n = 0;
    for (const joint* j = this; j != nullptr && n < longest_chain; j = j->next, ++n) {
        const float spring = j->inertia * j->servo.eff_accel;
        // A joint without a spring of its own takes no part.
        if (!(spring > 0.0f) || !std::isfinite(spring)) continue;
        vec3 pivot{};
        if (j->limb != nullptr && j->limb->body != nullptr) pivot = j->limb->body->position;
        const vec3 lever = point - pivot;
        // A push at the pivot itself turns nothing: a lever of at least one
        // unit keeps the chain finite.
        compliance += std::max(vec3::dot(lever, lever), 1.0f) / spring;
    }
    return compliance > 0.0f && std::isfinite(compliance) ? 1.0f / compliance : 0.0f;
}

// --- The block --------------------------------------------------------------

std::array<joint*, 7> arm_control::chain() {
    // This order must match the next links that setup_joints wires for the same mode. step_joints
    // relies on a joint's successor coming later in the list.
    if (mode == 2) return {&wrist_z, &wrist_y, &wrist_x, &elbow, &shoulder_z, &shoulder_y, &shoulder_x};
    return {&wrist_z, &wrist_y, &wrist_x, &elbow, &shoulder_x, &shoulder_z, &shoulder_y};
}

void arm_control::set_up(fighter* owner, int32_t block_index) {
    holder = owner;
    index = block_index == 0 ? 0 : 1;
    // The block's index flips the handedness: block 0 of a right-handed fighter is the right arm
    // and block 1 the left, and for a left-handed one it is the other way round.
    right_arm = (owner->is_right_handed() ? 1 : 0) ^ index;
    if (index == 0) {
        nose = owner->main_nose;
        limb_rows = {owner->weapon_shoulder_limb, owner->weapon_arm_limbs[0], owner->weapon_arm_limbs[1],
                     owner->weapon_arm_limbs[2]};
    } else {
        nose = owner->off_nose;
        limb_rows = {owner->off_shoulder_limb, owner->off_arm_limbs[0], owner->off_arm_limbs[1],
                     owner->off_arm_limbs[2]};
    }
    // The shoulder's row if the body has that limb, otherwise the first arm row, the same choice
    // setup_joints makes for upper.
    upper_limb = table_limb(owner, limb_rows[0]) != nullptr ? limb_rows[0] : limb_rows[1];
    aux_servo_1.init(0.05f, 0.2f, -120.0f, 0.0f, 120.0f, -127.0f, 127.0f);
    aux_servo_2.init(0.15f, 0.2f, 0.0f, 0.0f, 2.0f, 0.0f, 2.0f);
    upper_arm_length = owner->upper_arm_length;
    forearm_length = owner->forearm_length;
    hand_length = index == 0 ? owner->weapon_hand_length : owner->off_hand_length;
    twist_scale = 0.0f;
    // Must come before the mode is chosen, which depends on current_weapon.
    load_weapon_slots();
    // Mode 3 is the arm that goes along with a two-handed weapon in block 0. Otherwise a loaded
    // weapon gives 2 if it takes two hands and 0 if not, and an arm without one gets 1.
    if (index == 1 && owner->arm_controls[0].mode == 2) {
        mode = 3;
    } else if (current_weapon != nullptr && current_weapon->flags.test_bit(weapon::flag_loaded) != 0) {
        mode = current_weapon->flags.test_bit(weapon::flag_two_handed) != 0 ? 2 : 0;
    } else {
        mode = 1;
    }
    setup_joints();
}

void arm_control::setup_joints() {
    // wrist_z, elbow and shoulder_y are mirrored for the left arm, with low and high swapped and
    // negated: -90 to 0 becomes 0 to 90. The other four joints use the same limits on both sides.
    const bool right = right_arm != 0;
    // Accelerations, dampings, soft and hard limits; right arm, then left.
    init_joint(wrist_z.servo, right ? servo_limits{0.11f, 0.3f, -90.0f, 0.0f, -96.0f, 10.0f}
                                    : servo_limits{0.11f, 0.3f, 0.0f, 90.0f, -10.0f, 96.0f});
    init_joint(wrist_y.servo, {0.11f, 0.3f, -60.0f, 60.0f, -64.0f, 64.0f});
    init_joint(wrist_x.servo, {0.16f, 0.4f, -86.0f, 120.0f, -96.0f, 127.0f});
    init_joint(elbow.servo, right ? servo_limits{0.11f, 0.3f, -104.0f, 0.0f, -110.0f, 10.0f}
                                  : servo_limits{0.11f, 0.3f, 0.0f, 104.0f, -10.0f, 110.0f});
    init_joint(shoulder_x.servo, {0.11f, 0.3f, 0.0f, 100.0f, -10.0f, 104.0f});
    init_joint(shoulder_z.servo, {0.11f, 0.3f, -60.0f, 60.0f, -64.0f, 64.0f});
    init_joint(shoulder_y.servo, right ? servo_limits{0.11f, 0.3f, -10.0f, 124.0f, -14.0f, 127.0f}
                                       : servo_limits{0.11f, 0.3f, -124.0f, 10.0f, -127.0f, 14.0f});

    const float reach_start = 1.0f * 0.9f;
    if (right) {
        init_control(servo_a, -25.0f, 20.0f, 70.0f);
        init_control(alt1_a, -25.0f, 0.0f, 70.0f);
        init_control(alt2_a, -25.0f, 0.0f, 50.0f);
    } else {
        init_control(servo_a, -70.0f, -20.0f, 12.0f);
        init_control(alt1_a, -70.0f, 0.0f, 12.0f);
        init_control(alt2_a, -50.0f, 0.0f, 12.0f);
    }
    init_control(servo_b, -45.0f, 15.0f, 45.0f);
    init_control(alt1_b, -45.0f, -7.0f, 45.0f);
    init_control(alt2_b, -45.0f, 15.0f, 5.0f);
    init_control(servo_c, 0.5f, reach_start, 0.975f);
    init_control(alt1_c, 0.5f, reach_start, 0.975f);
    init_control(alt2_c, 0.5f, reach_start, 0.95f);
    servo_d.init(0.15f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);

    // The control word's limits are asked first, then the hold's.
    for (selector_servo* s : {&servo_a, &servo_b, &servo_c}) s->alternative_count = 0;
    servo_a.add_alternative(&alt2_a, &control_word);
    servo_a.add_alternative(&alt1_a, &servo_d.target);
    servo_b.add_alternative(&alt2_b, &control_word);
    servo_b.add_alternative(&alt1_b, &servo_d.target);
    servo_c.add_alternative(&alt2_c, &control_word);
    servo_c.add_alternative(&alt1_c, &servo_d.target);

    limb* hand = table_limb(holder, limb_rows[3]);
    limb* forearm = table_limb(holder, limb_rows[2]);
    limb* bicep = table_limb(holder, limb_rows[1]);
    limb* shoulder = table_limb(holder, limb_rows[0]);
    limb* upper = shoulder != nullptr ? shoulder : bicep;
    // A hand with a weapon swings the weapon's mass.
    const float wrist_mass = (mode == 0 || mode == 2) && current_weapon != nullptr ? current_weapon->mass : 0.0f;
    // The joints store plain pointers to one another and to the holder's body turn, so neither the
    // block nor the fighter may move in memory without a new set-up. All three wrist joints turn
    // the same hand, and their impulse_share of 0.75 leaves them a quarter of what take_impulse
    // would otherwise take.
    wrist_z.setup(&wrist_y, holder, hand, 0, 0, 1, hand_length, wrist_mass, 0.0f, 0.0f, 0.75f);
    wrist_y.setup(&wrist_x, holder, hand, 0, 1, 0, hand_length, wrist_mass, 0.0f, 0.0f, 0.75f);
    wrist_x.setup(&elbow, holder, hand, 1, 0, 0, hand_length, wrist_mass, 0.0f, 0.0f, 0.75f);
    // The elbow is where the two orders part: in mode 2 the shoulder goes z, y, x, otherwise x, z,
    // y.
    elbow.setup(mode == 2 ? &shoulder_z : &shoulder_x, holder, forearm, 0, 0, 1, forearm_length, 0.0f, 0.0f, 0.0f,
                0.0f);
    // Closes the chain, so that what the arm does not take up reaches the turn of the body.
    // Without a holder the chain ends at the shoulder.
    joint* body_turn = holder != nullptr ? &holder->root_turn_joint : nullptr;
    if (mode == 2) {
        shoulder_z.setup(&shoulder_y, holder, upper, 0, 0, 1, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
        shoulder_y.setup(&shoulder_x, holder, upper, 0, 1, 0, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
        shoulder_x.setup(body_turn, holder, upper, 1, 0, 0, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
    } else {
        shoulder_x.setup(&shoulder_z, holder, upper, 1, 0, 0, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
        shoulder_z.setup(&shoulder_y, holder, upper, 0, 0, 1, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
        shoulder_y.setup(body_turn, holder, upper, 0, 1, 0, upper_arm_length, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    // A push that starts from the hand's joint passes all seven, while one from the forearm's
    // starts at the elbow and leaves the wrist out.
    if (hand != nullptr) hand->joint = &wrist_z;
    if (forearm != nullptr) forearm->joint = &elbow;
    if (bicep != nullptr) bicep->joint = &shoulder_x;
    if (shoulder != nullptr) shoulder->joint = &shoulder_x;

    for (joint* j : {&wrist_z, &wrist_y, &wrist_x, &elbow}) j->servo.set_factor_b(1.0f);
    shoulder_x.servo.set_factor_b(1.1f);
    shoulder_z.servo.set_factor_b(1.0f);
    shoulder_y.servo.set_factor_b(0.8f);
}

void arm_control::load_weapon_slots() {
    // current_weapon points into these slots, so it is cleared together with them.
    for (auto& slot : weapon_slots) slot.reset();
    current_weapon = nullptr;
    current_index = 0;
    limb* hand = table_limb(holder, limb_rows[3]);
    // A hand gone carries nothing to weigh up.
    if (hand == nullptr) {
        weapon_count = 0;
        return;
    }
    weapon_count = std::min(hand->body_count, weapon_slot_capacity);
    for (int32_t i = 0; i < weapon_count; ++i) {
        const polygonal_body* model = hand->bodies[static_cast<size_t>(i)].get();
        // The slot stays empty rather than being closed up, because slots and bodies share one
        // index.
        if (model == nullptr) continue;
        std::string file = model->name.data();
        // Swaps the last four characters of the model's name for the weapon extension, so a model
        // "sword.xyz" leads to "sword.WPN". A name shorter than four characters leaves the
        // extension alone.
        file = file.substr(0, file.size() >= 4 ? file.size() - 4 : 0) + ".WPN";
        auto made = std::make_unique<weapon>();
        made->read(file.c_str(), holder, index);
        weapon_slots[static_cast<size_t>(i)] = std::move(made);
    }
    current_index = select_current_weapon();
    // The hand must have its last body selected: with 3 bodies the index has to be 2, as
    // build_limb leaves it. Anything else ends in the fatal error.
    if (hand->body_count - current_index != 1) fatal_error("Your mom!");
}

// The weapon follows the hand's body_index, so after a change of body current_weapon is stale
// until this is called. The wrist joints keep the mass given to them by setup_joints.
int32_t arm_control::select_current_weapon() {
    const limb* hand = table_limb(holder, limb_rows[3]);
    const int32_t i = hand != nullptr ? hand->body_index : 0;
    current_weapon = i >= 0 && i < weapon_slot_capacity ? weapon_slots[static_cast<size_t>(i)].get() : nullptr;
    if (current_weapon != nullptr) current_weapon->flags.set_bit(weapon::flag_sampled, 0);
    current_index = i;
    return i;
}

void arm_control::set_control_targets(float a, float b, float c, float d, float word) {
    servo_a.set_target(a);
    servo_b.set_target(b);
    servo_c.set_target(c);
    servo_d.set_target(d);
    control_word = word;
}

void arm_control::set_joint_targets(const so3& shoulder_y_pose, const so3& shoulder_z_pose, const so3& shoulder_x_pose,
                                    const so3& forearm_pose, const so3& wrist_x_pose, const so3& wrist_y_pose,
                                    const so3& hand_pose) {
    // Each joint takes just the one angle about its own axis from the pose meant for it, the axes
    // being those given in setup_joints.
    wrist_z.servo.set_target(hand_pose.angle_z());
    wrist_y.servo.set_target(wrist_y_pose.angle_y());
    wrist_x.servo.set_target(wrist_x_pose.angle_x());
    elbow.servo.set_target(forearm_pose.angle_z());
    shoulder_x.servo.set_target(shoulder_x_pose.angle_x());
    shoulder_z.servo.set_target(shoulder_z_pose.angle_z());
    shoulder_y.servo.set_target(shoulder_y_pose.angle_y());
}

void arm_control::step_joints() {
    // The conversion cuts off the fraction, so a target of 0.9 still gives 0 and only 1.0 gives 1.
    const auto limit = static_cast<int32_t>(servo_d.target);
    const std::array<joint*, 7> order = chain();
    // A blade that just met something keeps its swing but gets no drive.
    const bool in_contact = holder != nullptr && holder->hand_contact_delay[static_cast<size_t>(index)] != 0;
    if (!in_contact)
        for (joint* j : order) j->drive(limit);
    // All drives are set before the first joint moves. The steps then run from the wrist upwards,
    // so a push from a joint that hits reaches the arm joints above it before they integrate, and
    // it takes effect in the same frame.
    for (joint* j : order) j->step();
}

void arm_control::stop_joints() {
    for (joint* j : chain()) j->servo.stop();
}

void arm_control::halt_joints() {
    // Takes away the speed only; position and target stay, so the next drive sets out from where
    // the arm is.
    for (joint* j : chain()) j->servo.velocity = 0.0f;
}

void arm_control::set_joint_load_factor(float value) {
    for (joint* j : chain()) j->servo.set_factor_a(value);
}

void arm_control::set_joint_brake_factor(float value) {
    for (joint* j : chain()) j->servo.damping_gain = value;
}

void arm_control::set_joint_soft_limits() {
    for (joint* j : chain()) j->servo.set_soft_limits();
}

namespace {

// The distance from the target as a signed fraction of the hard range: position 32 with target 0
// in -64 to 64 gives 0.25. The range must not be empty, which rules out the servos made by
// init_control.
float lag(const ::servo& s) { return (s.position - s.target) / (s.high - s.low); }

}  // namespace

float arm_control::settle_measure() const {
    // The worst of the four counts, so 0 means that the elbow and the shoulder are all on target.
    // The wrist joints are left out.
    float worst = 0.0f;
    for (const joint* j : {&elbow, &shoulder_x, &shoulder_z, &shoulder_y})
        worst = std::max(worst, std::fabs(lag(j->servo)));
    return worst;
}

float arm_control::shoulder_y_lag() const { return lag(shoulder_y.servo); }
float arm_control::shoulder_z_lag() const { return lag(shoulder_z.servo); }
float arm_control::shoulder_z_lag_magnitude() const { return std::fabs(shoulder_z_lag()); }
