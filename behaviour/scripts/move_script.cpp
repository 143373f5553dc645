/*
 * Plays and writes the byte code of move scripts. A step decodes one frame into a control_record,
 * and the apply methods then copy that record into the fighter for the groups the script's mask
 * holds, so tick has to come before them in a frame. Scripts bound to one fighter share its record
 * and unbound ones share a static one, so a step by one script overwrites what another left there.
 * The bytes live in reference-counted buffers on a global list, with start, read and end as
 * offsets into them.
 */
#include "behaviour/scripts/move_script.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/name_compare.h"

script_buffer* g_script_buffers = nullptr;

namespace {

constexpr const char* buffer_full_text = "Script buffer too small.";

// Operand sizes in bytes.
constexpr int32_t float_size = 4;
constexpr int32_t vector_size = 3 * float_size;
constexpr int32_t matrix_size = 9 * float_size;

// Frames played onto no fighter (counting, checking) go here.
control_record& scratch_record() {
    static control_record record;
    return record;
}

uint32_t read_word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float read_float(const uint8_t* p) { return std::bit_cast<float>(read_word(p)); }

void read_matrix(const uint8_t* p, so3& out) {
    for (size_t i = 0; i < 9; ++i) out.m[i] = read_float(p + 4 * i);
    // The byte code holds nine floats and no angles, so the angles are zeroed instead of keeping
    // those of an earlier matrix.
    out.th = out.phi = out.psi = 0;
}

void read_vector(const uint8_t* p, vec3& out) { out.set(read_float(p), read_float(p + 4), read_float(p + 8)); }

// The operand bytes that follow an operation byte.
int32_t operand_size(uint8_t operation) {
    // step_frame checks a frame's bounds with these sizes and perform advances by them, so a new
    // operation needs its size here as well as its case there. A limb rotation takes 4 + 36 = 40
    // bytes.
    if (operation <= script_op::last_channel) return float_size;
    switch (operation) {
        case script_op::body_set:
        case script_op::body_post:
        case script_op::body_pre:
        case script_op::sweet_spot_rotation:
            return matrix_size;
        case script_op::limb_set:
        case script_op::limb_post:
        case script_op::limb_pre:
            return float_size + matrix_size;
        case script_op::hook:
        case script_op::group_mask:
            return float_size;
        case script_op::dash:
        case script_op::release_projectile:
        case script_op::leap:
        case script_op::sweet_spot_position:
            return vector_size;
        default:
            // Marks, flag-only operations and unknown bytes carry no operand, so an unknown byte
            // is stepped over alone.
            return 0;
    }
}

// The fighter has no frame hooks: a stored hook value selects none and does
// nothing. A table of hooks indexed by the value would go here, its index
// checked against its size (the value may come from a peer).
void run_frame_hook(fighter&, uint32_t) {}

void set_servo_value(servo& s, float value, bool target) {
    if (target)
        s.target = value;
    else
        s.position = value;
}

}  // namespace

int32_t truncate_operand(float value) {
    // Converting NaN or a float outside the range of int32_t is undefined in C++, so NaN becomes 0
    // and the rest is clamped. In range, -2.7 becomes -2.
    if (std::isnan(value)) return 0;
    // The literal rounds to 2147483648.0f, the first float past the range; the largest one below
    // it, 2147483520, still converts.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// --- Shared buffers -----------------------------------------------------------

script_buffer* script_buffer::get(const char* text, int32_t size, int32_t share) {
    // A null or empty text, or one too long for the name field, makes a buffer that no later
    // lookup can find.
    const std::string_view wanted = text == nullptr ? std::string_view() : std::string_view(text);
    const bool named = !wanted.empty() && wanted.size() < name_size;
    // A match needs equal size and equal name without regard to case. The bytes are not compared:
    // a caller that shares must do that itself, as load_bytes does.
    if (named && share != 0)
        for (script_buffer* b = g_script_buffers; b != nullptr; b = b->next)
            if (b->size == size && equal_no_case(b->name.data(), wanted)) {
                ++b->references;
                return b;
            }
    auto* b = new script_buffer;
    if (named) std::memcpy(b->name.data(), wanted.data(), wanted.size());
    b->references = 1;
    b->size = std::max(size, 0);
    b->bytes.assign(static_cast<size_t>(b->size), 0);
    // New buffers go to the front, so a shared lookup meets the newest of a name first: after a
    // file has changed, its new bytes are found before the old ones still being played.
    b->next = g_script_buffers;
    g_script_buffers = b;
    return b;
}

void script_buffer::release() {
    // The last release deletes the object, so a caller must not use its pointer after giving up
    // its reference.
    if (--references > 0) return;
    // The walk keeps the address of the pointer that leads to each node, so the head and a middle
    // node are unlinked alike.
    for (script_buffer** link = &g_script_buffers; *link != nullptr; link = &(*link)->next)
        if (*link == this) {
            *link = next;
            break;
        }
    delete this;
}

void script_buffer::resize(int32_t new_size) {
    size = std::max(new_size, 0);
    // Bytes up to the smaller size are kept and growth is zeroed. The storage may move, so
    // pointers taken from begin() before this call no longer hold.
    bytes.resize(static_cast<size_t>(size), 0);
}

// --- Construction and binding ---------------------------------------------

move_script::move_script() = default;

void move_script::move_script_sized(fighter* bound, int32_t buffer_capacity) {
    new_buffer(buffer_capacity);
    // The "-" counts as written, so the script ends at once when played.
    if (capacity > 0) buffer->bytes[0] = script_op::end_script;
    // start_recording leaves end at 0 instead, so that its first written byte lands on the mark.
    end = capacity > 0 ? 1 : 0;
    carried_flag = 1;
    group_mask = 0;
    frame_limit = default_frame_limit;
    strike_frame = -1;
    set_actor(bound);
}

move_script::~move_script() { release_buffer(); }

void move_script::new_buffer(int32_t size) {
    release_buffer();
    // Share 0 always makes a fresh buffer, so recording into it cannot alter bytes that another
    // script is playing.
    buffer = script_buffer::get("", size, 0);
    capacity = buffer->size;
    start = read = end = 0;
}

void move_script::release_buffer() {
    if (buffer != nullptr) buffer->release();
    buffer = nullptr;
    capacity = 0;
    // The offsets index the bytes just given up, so they return to 0 with them.
    start = read = end = 0;
}

void move_script::start_recording(fighter* bound, int32_t mask, int32_t carried, move_script* chained,
                                  int32_t buffer_capacity) {
    active = 1;
    frame = 0;
    new_buffer(buffer_capacity);
    // The first written byte replaces the end mark.
    if (capacity > 0) buffer->bytes[0] = script_op::end_script;
    group_mask = mask;
    carried_flag = carried;
    next = chained;
    set_actor(bound);
    // This follows set_actor, so the record cleared is that of the fighter just bound and not the
    // former one's.
    frame_record().clear();
    frame_limit = default_frame_limit;
    start_offset = 0;
}

void move_script::set_actor(fighter* bound) {
    actor = bound;
    // The record is a member of the fighter, so this pointer is valid only as long as the fighter
    // lives.
    record = bound != nullptr ? &bound->script_record : nullptr;
}

const uint8_t* move_script::begin() const { return buffer != nullptr ? buffer->bytes.data() + start : nullptr; }

control_record& move_script::frame_record() { return record != nullptr ? *record : scratch_record(); }

// --- Playback -------------------------------------------------------------------

void move_script::perform(uint8_t operation, control_record& r) {
    // On entry read stands just past the operation byte, and step_frame has checked that the
    // operand fits. Advancing read before the decoding means that an ignored operand is still
    // skipped.
    const uint8_t* p = buffer->bytes.data() + read;
    read += operand_size(operation);
    if (operation <= script_op::last_channel) {
        // The operation byte is itself the channel number. A channel written twice in a frame
        // keeps the later value.
        r.channels[operation] = read_float(p);
        r.channel_set[operation] = 1;
        return;
    }
    switch (operation) {
        case script_op::body_set:
        case script_op::body_post:
        case script_op::body_pre:
            read_matrix(p, r.body_rotation);
            // The three kinds share one matrix and one kind, so the last body rotation in a frame
            // replaces any before it.
            r.body_rotation_kind = operation;
            break;
        case script_op::limb_set:
        case script_op::limb_post:
        case script_op::limb_pre: {
            // Truncated toward zero; NaN and slots outside 0 to 15 are ignored.
            const float given = read_float(p);
            // Comparisons with NaN are false, so the negated form rejects it, which a plain
            // out-of-range test would not. A value of -0.5 passes and truncates to slot 0.
            if (!(given > -1.0f && given < static_cast<float>(script_limb_slot_count))) break;
            const int32_t slot = static_cast<int32_t>(given);
            read_matrix(p + float_size, r.limb_rotations[static_cast<size_t>(slot)]);
            r.limb_rotation_kinds[static_cast<size_t>(slot)] = operation;
            break;
        }
        case script_op::hook:
            r.hook_value = read_word(p);
            r.hook_flag = 1;
            break;
        case script_op::group_mask:
            // This changes the script and not the record, so the new mask outlasts the frame and
            // already governs the apply calls that follow this step.
            group_mask = truncate_operand(read_float(p));
            break;
        case script_op::dash:
            read_vector(p, r.dash);
            r.dash_flag = 1;
            break;
        case script_op::sheath_toggle:
            r.sheath_toggle_flag = 1;
            break;
        case script_op::draw_projectile:
            r.draw_projectile_flag = 1;
            break;
        case script_op::release_projectile:
            read_vector(p, r.projectile);
            r.release_projectile_flag = 1;
            break;
        case script_op::climb:
            r.climb_flag = 1;
            break;
        case script_op::leap:
            read_vector(p, r.leap);
            r.leap_flag = 1;
            break;
        case script_op::sweet_spot_position:
            read_vector(p, r.sweet_spot_position);
            r.sweet_spot_position_flag = 1;
            break;
        case script_op::sweet_spot_rotation:
            read_matrix(p, r.sweet_spot_rotation);
            r.sweet_spot_rotation_flag = 1;
            break;
        default:
            // Operations without a meaning (35, 45, 46, 52, 56 to 255).
            break;
    }
}

int32_t move_script::step_frame() {
    // Running out of bytes returns before the clear, so the record keeps the last frame; at an end
    // mark it has already been cleared.
    if (buffer == nullptr || read >= end) return 0;
    control_record& r = frame_record();
    r.clear();
    const uint8_t* bytes = buffer->bytes.data();
    uint8_t operation = bytes[read++];
    // The end mark counts only where a frame begins. Within a frame it reaches perform as an
    // operation without operand or effect.
    if (operation == script_op::end_script) return 0;
    // The check asks for the operand and one byte more, because the loop reads the next operation
    // right after it: a channel operation needs 4 + 1 = 5 bytes left.
    while (operation != script_op::end_frame) {
        // A frame that ends inside an operand or before its ',' is not
        // played: the script ends there.
        if (end - read < operand_size(operation) + 1) {
            // Values already decoded from the broken frame are dropped, and moving read to end
            // makes later steps return 0 at once.
            r.clear();
            read = end;
            return 0;
        }
        perform(operation, r);
        operation = bytes[read++];
    }
    return 1;
}

void move_script::reset_playback() {
    // Offsets, loop bounds and the group mask are left alone; only the position, the counter and
    // the record start afresh, and the script becomes active.
    read = start;
    active = 1;
    frame = 0;
    frame_record().clear();
}

void move_script::rewind() { reset_playback(); }

void move_script::tick() {
    if (active == 0) return;
    // The frames before the start offset pass within one step.
    while (frame < start_offset) {
        // Each skipped frame is decoded and then cleared by the next step, so its channel values
        // never reach the fighter.
        if (step_frame() == 0) break;
        ++frame;
    }
    bool ended = false;
    // A negative start offset delays the script: with -3, three ticks raise frame from 0 to 3
    // without reading a byte, and the fourth decodes the first frame.
    if (frame >= -start_offset && step_frame() == 0) {
        ended = true;
        if (next != nullptr) {
            // The chained script is only set to its start here; its first frame is decoded by its
            // own next tick.
            next->rewind();
            if (actor != nullptr) actor->current_script = next;
        } else {
            stop();
        }
    }
    if (!ended) {
        ++frame;
        // With a loop of 2 to 5 and no start offset, the tick that raises frame to 6 replays two
        // frames from the start, which leaves the second frame in the record and frame at 1.
        if (loop_flag != 0 && frame > loop_end) seek_frame(loop_start);
    }
    if (frame > frame_limit) stop();
}

void move_script::seek_frame(int32_t n) {
    // Operations differ in length, so a frame can only be found by decoding from the start.
    // Seeking to 3 leaves the third frame in the record and frame at 2; 0 or less leaves a cleared
    // record and frame at -1.
    reset_playback();
    for (int32_t i = 0; i < n; ++i)
        if (step_frame() == 0) break;
    frame = n > 0 ? n - 1 : -1;
}

int32_t move_script::replay_to_current_frame() {
    if (frame == 0) return 0;
    seek_frame(frame);
    return 1;
}

int32_t move_script::count_frames() {
    // Counting plays the script to its end through the bound fighter's record, so that record is
    // cleared, and the script is left active at its start. The loaders set active back to 0
    // afterwards.
    reset_playback();
    int32_t count = 0;
    while (step_frame() != 0) ++count;
    reset_playback();
    return count;
}

void move_script::set_loop(int32_t first, int32_t last) {
    loop_start = first;
    loop_end = last;
    loop_flag = 1;
}

void move_script::clear_loop() { loop_flag = 0; }

// --- Apply operations -----------------------------------------------------------

// Channel k of the block's run: positions A to D, the twist scale, then
// (15 further on) targets A to D and the control word. Straight into the
// block: unlike the fighter's setters nothing is clamped.
int32_t move_script::apply_arm_block(int32_t block, int32_t group) {
    // Returns 0 with the arm untouched when the script is stopped, its mask lacks the group or no
    // fighter is bound; 1 means the group was applied, even if the frame set none of its channels.
    if (active == 0 || (group_mask & group) == 0 || actor == nullptr) return 0;
    const control_record& r = frame_record();
    arm_control& arm = actor->arm_controls[static_cast<size_t>(block)];
    const int32_t first = block == 0 ? script_channel::arm_0_position_a : script_channel::arm_1_position_a;
    const std::array<servo*, 4> servos{&arm.servo_a, &arm.servo_b, &arm.servo_c, &arm.servo_d};
    float v = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        // A channel that the frame did not set leaves its servo alone, so the arm keeps the
        // earlier value.
        if (r.get(first + i, v)) set_servo_value(*servos[static_cast<size_t>(i)], v, false);
        if (r.get(first + 15 + i, v)) set_servo_value(*servos[static_cast<size_t>(i)], v, true);
    }
    if (r.get(first + 4, v)) arm.twist_scale = v;
    // The control word follows the four targets as the twist scale follows the four positions: 15
    // + 4 = 19.
    if (r.get(first + 19, v)) arm.control_word = v;
    return 1;
}

int32_t move_script::apply_arm_group_1() {
    // The draw and the release hang on the same conditions as the arm channels, so a script
    // without group 1 triggers neither.
    if (apply_arm_block(0, channel_group::arm_0) == 0) return 0;
    const control_record& r = frame_record();
    // TODO: the sheath toggle (fighter::toggle_sheath) comes with the
    // sheaths; until then it is read and kept in the record only.
    (void)r.sheath_toggle_flag;
    // The draw asks the hand for a shot (2: drawing); the release throws it
    // as the hand moves, the frame's own vector unused.
    if (r.draw_projectile_flag != 0) actor->reload_request = 2;
    if (r.release_projectile_flag != 0) actor->aim_projectile();
    return 1;
}

int32_t move_script::apply_arm_group_64() { return apply_arm_block(1, channel_group::arm_1); }

int32_t move_script::apply_primary_arm(int32_t control_mode) {
    // Mode 1 swaps the arms. This and apply_secondary_arm must choose opposite groups, or one
    // block would be applied twice and the other not at all.
    return control_mode == 1 ? apply_arm_group_64() : apply_arm_group_1();
}

int32_t move_script::apply_secondary_arm(int32_t control_mode) {
    return control_mode == 1 ? apply_arm_group_1() : apply_arm_group_64();
}

namespace {

// Channels 10, 14 and 25 to 30: what group 32 applies, and group 2 with them.
void apply_body_state(fighter& f, const control_record& r) {
    float v = 0.0f;
    if (r.get(script_channel::facing, v)) f.travel_heading = v;
    // Script heights are relative to the fighter's size: 1.5 at a size factor of 2 gives 3.
    if (r.get(script_channel::body_height, v)) f.body_height = v * f.size_factor;
    if (r.get(script_channel::forward_speed, v)) f.forward_velocity = v;
    if (r.get(script_channel::side_speed, v)) f.side_velocity = v;
    if (r.get(script_channel::turn_rate, v)) f.turn_velocity = v;
    // The components sit in three consecutive channels and each may be set alone; the others keep
    // the fighter's velocity.
    if (r.get(script_channel::velocity_x, v)) f.velocity.x = v;
    if (r.get(script_channel::velocity_x + 1, v)) f.velocity.y = v;
    if (r.get(script_channel::velocity_x + 2, v)) f.velocity.z = v;
}

}  // namespace

int32_t move_script::apply_body_group() {
    if (active == 0 || (group_mask & channel_group::body) == 0 || actor == nullptr) return 0;
    fighter& f = *actor;
    const control_record& r = frame_record();
    // These are plain assignments from the record, so applying them again under group 32 in the
    // same frame gives the same values.
    apply_body_state(f, r);
    float v = 0.0f;
    if (r.get(script_channel::height_target, v)) f.height_target = v * f.size_factor;
    if (r.get(script_channel::forward_drive, v)) f.forward_drive = v;
    if (r.get(script_channel::side_drive, v)) f.side_drive = v;
    if (r.get(script_channel::turn_drive, v)) f.turn_drive = v;
    if (r.climb_flag != 0) f.climb_state = 1;
    // TODO: the dash vector goes to the fighter's dash vector and the leap
    // to fighter::leap once the fighter's leaps exist.
    (void)r.dash_flag;
    (void)r.leap_flag;
    return 1;
}

int32_t move_script::apply_group_32() {
    if (active == 0 || (group_mask & channel_group::body_state) == 0 || actor == nullptr) return 0;
    apply_body_state(*actor, frame_record());
    return 1;
}

int32_t move_script::apply_position_group() {
    if (active == 0 || (group_mask & channel_group::position) == 0 || actor == nullptr) return 0;
    const control_record& r = frame_record();
    float v = 0.0f;
    // The position is absolute and written straight into the fighter; an axis that the frame left
    // unset is not touched.
    if (r.get(script_channel::position_x, v)) actor->position_.x = v;
    if (r.get(script_channel::position_x + 1, v)) actor->position_.y = v;
    if (r.get(script_channel::position_x + 2, v)) actor->position_.z = v;
    return 1;
}

void move_script::apply_rotations() {
    // The callers have checked that a fighter is bound. Either group brings both the body and the
    // limb rotations, and the relative kinds multiply onto the current orientation, so every call
    // turns it further.
    fighter& f = *actor;
    const control_record& r = frame_record();
    switch (r.body_rotation_kind) {
        case script_op::body_set:
            f.orientation_ = r.body_rotation;
            break;
        case script_op::body_post:
            // Matrix products depend on their order: here the script's rotation stands on the
            // right, in the next case on the left.
            f.orientation_ = f.orientation_.multiply(r.body_rotation);
            break;
        case script_op::body_pre:
            f.orientation_ = r.body_rotation.multiply(f.orientation_);
            break;
        default:
            break;
    }
    for (int32_t slot = 0; slot < script_limb_slot_count; ++slot) {
        const so3& given = r.limb_rotations[static_cast<size_t>(slot)];
        // The clear before each frame sets the kinds to 0, so a limb that the frame did not name
        // falls to the default and keeps its orientation.
        switch (r.limb_rotation_kinds[static_cast<size_t>(slot)]) {
            case script_op::limb_set:
                f.set_limb_orientation(slot, given);
                break;
            case script_op::limb_post:
                f.postmultiply_limb_orientation(slot, given);
                break;
            case script_op::limb_pre:
                f.premultiply_limb_orientation(slot, given);
                break;
            default:
                break;
        }
    }
}

int32_t move_script::apply_root_transform() {
    if (active == 0 || (group_mask & channel_group::root_rotation) == 0 || actor == nullptr) return 0;
    apply_rotations();
    return 1;
}

int32_t move_script::apply_limb_transforms() {
    if (active == 0 || (group_mask & channel_group::limb_rotation) == 0 || actor == nullptr) return 0;
    apply_rotations();
    return 1;
}

void move_script::call_frame_hook() {
    // Unlike the apply calls, the hook needs no bit in the group mask.
    if (active == 0 || actor == nullptr) return;
    const control_record& r = frame_record();
    if (r.hook_flag != 0) run_frame_hook(*actor, r.hook_value);
}

int32_t move_script::get_sweet_spot(vec3& position, so3& rotation) const {
    const control_record& r = record != nullptr ? *record : scratch_record();
    // Position and rotation must come from the same frame, as each step clears both flags. On 0
    // the outputs are left as they were; neither active nor the group mask is consulted here.
    if (r.sweet_spot_position_flag == 0 || r.sweet_spot_rotation_flag == 0) return 0;
    position = r.sweet_spot_position;
    rotation = r.sweet_spot_rotation;
    return 1;
}

// --- Writers --------------------------------------------------------------------

bool move_script::has_room(int32_t bytes) const { return buffer != nullptr && capacity - end >= bytes; }

// Nothing is checked here: the caller must first have asked has_room for the whole operation. end
// is both the write position and the count of bytes in use.
void move_script::put_byte(uint8_t byte) { buffer->bytes[static_cast<size_t>(end++)] = byte; }

void move_script::put_word(uint32_t word) {
    // The lowest byte goes first, as read_word expects, whatever the host's byte order: 0x0A0B0C0D
    // is stored as 0D 0C 0B 0A.
    for (int32_t i = 0; i < 4; ++i) put_byte(static_cast<uint8_t>(word >> (8 * i)));
}

void move_script::put_float(float value) { put_word(std::bit_cast<uint32_t>(value)); }

void move_script::put_matrix(const so3& rotation) {
    // Only the nine matrix values are written, since read_matrix takes 36 bytes and zeroes the
    // angles.
    for (float v : rotation.m) put_float(v);
}

void move_script::emit_byte(uint8_t byte) {
    if (!has_room(1)) throw script_err(buffer_full_text);
    put_byte(byte);
}

void move_script::emit_float(uint8_t operation, float value) {
    // The operation is written only with its operand, so a full buffer never
    // holds half an operation.
    if (!has_room(1 + float_size)) throw script_err(buffer_full_text);
    put_byte(operation);
    put_float(value);
}

void move_script::emit_vector(uint8_t operation, float x, float y, float z) {
    // A vector operation takes 13 bytes. Without room it is dropped whole and, unlike in
    // emit_float, without an exception, so the bytes already written still decode.
    if (!has_room(1 + vector_size)) return;
    put_byte(operation);
    put_float(x);
    put_float(y);
    put_float(z);
}

void move_script::emit_matrix(uint8_t operation, const so3& rotation) {
    if (!has_room(1 + matrix_size)) return;
    put_byte(operation);
    put_matrix(rotation);
}

void move_script::emit_indexed_matrix(uint8_t operation, int32_t slot, const so3& rotation) {
    // The operation takes 1 + 4 + 36 = 41 bytes and is dropped whole when they do not fit.
    if (!has_room(1 + float_size + matrix_size)) return;
    put_byte(operation);
    // The slot is stored as a float because perform reads it as one; 0 to 15 are exact in that
    // form.
    put_float(static_cast<float>(slot));
    put_matrix(rotation);
}

void move_script::emit_word(uint8_t operation, uint32_t word) {
    if (!has_room(1 + float_size)) return;
    put_byte(operation);
    // The word is stored bit for bit, and perform reads a hook value back the same way, with no
    // float conversion between.
    put_word(word);
}

// Writes five bytes through the caller's pointer and leaves it just past them, so calls can follow
// one another. It knows no end of the buffer: the caller must provide the room.
void put_op_word(uint8_t operation, uint32_t word, uint8_t*& cursor) {
    *cursor++ = operation;
    for (int32_t i = 0; i < 4; ++i) *cursor++ = static_cast<uint8_t>(word >> (8 * i));
}
