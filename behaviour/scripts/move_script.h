#pragma once
// A move script: a recorded sequence of control frames played onto a
// fighter one frame per play step. Each frame is a run of byte-code
// operations closed by "," (44); "-" (45) as a frame's first byte ends the
// script. Brains, the fighter's own hooks and the move files make them;
// the fighter applies their channel groups in place of its own steps.
#include <array>
#include <cstdint>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class fighter;

// Bits of a script's group mask.
namespace channel_group {
inline constexpr int32_t arm_0 = 1;
inline constexpr int32_t body = 2;
inline constexpr int32_t root_rotation = 4;
inline constexpr int32_t position = 8;
inline constexpr int32_t limb_rotation = 16;
inline constexpr int32_t body_state = 32;
inline constexpr int32_t arm_1 = 64;
inline constexpr int32_t sweet_spot = 1024;
}  // namespace channel_group

// The byte code's framing bytes.
inline constexpr uint8_t script_end_of_frame = 44;
inline constexpr uint8_t script_end = 45;

// One byte buffer, shared by the scripts loaded from the same path.
// TODO: the program-wide list of named, counted buffers comes with the
// move files; until then every script owns its bytes.
struct script_buffer {
    std::vector<uint8_t> bytes;
};

class move_script {
public:
    static constexpr size_t name_size = 40;
    static constexpr int32_t default_frame_limit = 999;

    // Inactive, no buffer, no next script, strike frame -1.
    move_script() = default;
    move_script(const move_script&) = delete;
    move_script& operator=(const move_script&) = delete;

    // A new buffer of that capacity holding the single byte "-"; carried
    // flag 1, bound to the actor.
    void move_script_sized(fighter* actor, int32_t capacity);
    // Active at frame 0 over a new buffer whose first written byte replaces
    // the "-" it starts with; the actor bound and its control record cleared.
    void start_recording(fighter* actor, int32_t mask, int32_t carried, move_script* chained, int32_t capacity);
    void set_actor(fighter* actor);
    void release_buffer();

    // Reads a move file of the data set; "Unable to load move %s" when it
    // cannot be opened.
    // TODO: the move file's layout comes with the move files; until then a
    // file that exists loads as an empty script.
    void load(const char* name, fighter* actor);

    // Read position to the start, active, frame 0.
    void rewind();
    void stop() { active = 0; }
    int32_t is_active() const { return active; }
    // One play step.
    // TODO: playback (frames into the control record, the end and the hand
    // over to the next script, the frame limit) comes with move scripts.
    void tick();
    // Rewinds, plays n frames and leaves the frame counter at n - 1.
    // TODO: the frames are played once playback exists.
    void seek_frame(int32_t n);
    // 0 at frame 0; otherwise holds the script at its current frame, 1.
    int32_t replay_to_current_frame();

    // Each returns 1 when it applied the script's group, 0 when the script
    // is inactive or lacks the group.
    // TODO: the control record and the apply operations come with playback;
    // until then no group is applied.
    int32_t apply_body_group();
    int32_t apply_primary_arm(int32_t control_mode);
    int32_t apply_secondary_arm(int32_t control_mode);
    int32_t apply_group_32();
    int32_t apply_position_group();
    int32_t apply_root_transform();
    int32_t apply_limb_transforms();
    // The fighter operation the current frame names, when it names one.
    void call_frame_hook();

    // Writers at the end of the written bytes. emit_byte, and so
    // emit_float, throw script_err "Script buffer too small." when full; the
    // rotation writers write nothing without room for their operation byte
    // and each later value only while room remains.
    void emit_byte(int32_t byte);
    void emit_float(int32_t operation, float value);
    void emit_matrix(int32_t operation, const so3& rotation);
    void emit_indexed_matrix(int32_t operation, int32_t row, const so3& rotation);

    // The written bytes.
    const uint8_t* begin() const { return buffer.bytes.data(); }
    int32_t written() const { return end; }

    int32_t active = 0;
    int32_t group_mask = 0;
    int32_t frame = 0;
    int32_t carried_flag = 0;
    fighter* actor = nullptr;
    // Offsets into the buffer: the read position and the end of the written
    // bytes.
    int32_t read = 0;
    int32_t end = 0;
    std::array<char, name_size> name{};
    int32_t capacity = 0;
    script_buffer buffer{};
    int32_t loop_flag = 0, loop_start = 0, loop_end = 0;
    move_script* next = nullptr;
    int32_t strike_frame = -1;
    vec3 move_vector_a{}, move_vector_b{};
    so3 move_rotation{};
    int32_t frame_count = 0;
    int32_t start_offset = 0;
    int32_t frame_limit = default_frame_limit;

private:
    bool room_for(int32_t bytes) const { return end + bytes <= capacity; }
    void put_float(float value);
    void new_buffer(int32_t size);
};

// Reads the fighter's "%s.MVL" list of maneuver, environment and projectile
// moves into its script tables.
// TODO: the move list comes with the move files.
void read_move_list(fighter* actor);
