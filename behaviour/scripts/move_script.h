#pragma once
// Move scripts: recorded control frames in a small byte code, played onto a
// fighter one frame per play step (arcade attacks and blocks, the AI's combat
// and maneuver moves, environment scripts, the player's custom moves, and the
// moves the fighter writes for itself).
//
// A frame is zero or more operations closed by ','; '-' as the first byte of
// a frame ends the script. An operation is a byte and its operand: 0 to 34 a
// control channel and its float, 36 to 41 body and limb rotations, 42 a hook
// word, 43 a new group mask, 47 to 55 actions and the sweet spot (see
// move_script.cpp). Floats are little-endian and unaligned.
//
// The bytes come from hostile files and from network peers, so playback never
// reads past the written bytes: a frame cut short ends the script, operation
// bytes without a meaning are passed over, and a limb slot outside 0 to 15 is
// ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/scripts/control_record.h"

class fighter;

namespace script_op {
inline constexpr uint8_t last_channel = 34;
inline constexpr uint8_t nothing = 35;
inline constexpr uint8_t body_set = 36;
inline constexpr uint8_t body_post = 37;
inline constexpr uint8_t body_pre = 38;
inline constexpr uint8_t limb_set = 39;
inline constexpr uint8_t limb_post = 40;
inline constexpr uint8_t limb_pre = 41;
inline constexpr uint8_t hook = 42;
inline constexpr uint8_t group_mask = 43;
inline constexpr uint8_t end_frame = 44;    // ','
inline constexpr uint8_t end_script = 45;   // '-'
inline constexpr uint8_t dash = 47;
inline constexpr uint8_t sheath_toggle = 48;
inline constexpr uint8_t draw_projectile = 49;
inline constexpr uint8_t release_projectile = 50;
inline constexpr uint8_t climb = 51;
inline constexpr uint8_t leap = 53;
inline constexpr uint8_t sweet_spot_position = 54;
inline constexpr uint8_t sweet_spot_rotation = 55;
}  // namespace script_op

inline constexpr uint8_t script_end_of_frame = script_op::end_frame;
inline constexpr uint8_t script_end = script_op::end_script;

// Control channels (the operation byte is the channel number).
namespace script_channel {
inline constexpr int32_t arm_0_position_a = 0;  // to 3: servos A to D
inline constexpr int32_t arm_0_twist = 4;
inline constexpr int32_t arm_1_position_a = 5;  // to 8
inline constexpr int32_t arm_1_twist = 9;
inline constexpr int32_t facing = 10;
inline constexpr int32_t position_x = 11;  // to 13
inline constexpr int32_t body_height = 14;
inline constexpr int32_t arm_0_target_a = 15;  // to 18: servos A to D
inline constexpr int32_t arm_0_control_word = 19;
inline constexpr int32_t arm_1_target_a = 20;  // to 23
inline constexpr int32_t arm_1_control_word = 24;
inline constexpr int32_t forward_speed = 25;
inline constexpr int32_t side_speed = 26;
inline constexpr int32_t turn_rate = 27;
inline constexpr int32_t velocity_x = 28;  // to 30
inline constexpr int32_t height_target = 31;
inline constexpr int32_t forward_drive = 32;
inline constexpr int32_t side_drive = 33;
inline constexpr int32_t turn_drive = 34;
}  // namespace script_channel

// One distinct byte buffer, shared by every script loaded from the same move
// file. All buffers form one program-wide list.
struct script_buffer {
    static constexpr size_t name_size = 260;

    // With a name and share set: the first buffer of that name (without
    // regard to case) and of that size gets one more reference. Otherwise a
    // new zero-filled buffer at the head of the list. A name too long for the
    // record gives an unnamed buffer that is never shared.
    static script_buffer* get(const char* name, int32_t size, int32_t share);
    // The last reference unlinks and frees the buffer.
    void release();
    // New bytes of the size holding the common prefix of the old ones.
    void resize(int32_t new_size);

    std::array<char, name_size> name{};
    int32_t references = 0;
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    script_buffer* next = nullptr;
};

// The head of the list of buffers.
extern script_buffer* g_script_buffers;

class move_script {
public:
    static constexpr size_t name_size = 40;
    static constexpr int32_t default_frame_limit = 999;
    // Header, group mask, carried flag, length, strike frame, two vectors,
    // rotation: what a buffer of a load adds to its bytes in the scripts log.
    static constexpr int32_t created_buffer_overhead = 468;
    static constexpr int32_t shared_buffer_overhead = 192;

    // Inactive, without a buffer.
    move_script();
    ~move_script();
    move_script(const move_script&) = delete;
    move_script& operator=(const move_script&) = delete;

    // Binding.
    // A new unshared buffer of the capacity holding "-"; carried flag 1.
    void move_script_sized(fighter* actor, int32_t capacity);
    void start_recording(fighter* actor, int32_t mask, int32_t carried, move_script* chained, int32_t capacity);
    void set_actor(fighter* actor);
    void release_buffer();

    // Playback.
    void tick();
    // 1 when a frame was played, 0 at the end of the script.
    int32_t step_frame();
    void rewind();
    void stop() { active = 0; }
    int32_t is_active() const { return active; }
    void seek_frame(int32_t n);
    int32_t replay_to_current_frame();
    int32_t count_frames();
    void set_loop(int32_t first, int32_t last);
    void clear_loop();

    // Apply operations: 1 when the script is active and has the group.
    int32_t apply_arm_group_1();
    int32_t apply_arm_group_64();
    // control_mode names the fighter's active arm block (0 or 1).
    int32_t apply_primary_arm(int32_t control_mode);
    int32_t apply_secondary_arm(int32_t control_mode);
    int32_t apply_body_group();
    int32_t apply_group_32();
    int32_t apply_position_group();
    int32_t apply_root_transform();
    int32_t apply_limb_transforms();
    void call_frame_hook();
    int32_t get_sweet_spot(vec3& position, so3& rotation) const;

    // Writers: all append at the end of the written bytes. emit_byte and
    // emit_float throw script_err "Script buffer too small." when the whole
    // operation does not fit; the others then write nothing.
    void emit_byte(uint8_t byte);
    void emit_float(uint8_t operation, float value);
    void emit_vector(uint8_t operation, float x, float y, float z);
    void emit_matrix(uint8_t operation, const so3& rotation);
    void emit_indexed_matrix(uint8_t operation, int32_t slot, const so3& rotation);
    void emit_word(uint8_t operation, uint32_t word);

    // Move files.
    // A path holding the folder "data\" is opened through the data layer by
    // the part after it; any other path as a plain file. file_error "Unable
    // to load move %s" when it cannot be opened, and a file_error naming it
    // when it is cut short.
    void load_file(const char* path, fighter* actor);
    // A move by its data name (under the data root; a name that would leave
    // the root does not open).
    void load(const char* name, fighter* actor);
    // The move's name from the header of a plain file; empty without a
    // header or when the file cannot be read.
    static std::string load_path(const char* path);
    // The same for a move of the data (a plain file under the roots or an
    // entry of its pack), by its data name.
    static std::string load_data_name(const char* data_name);
    // A path starting with a backslash is an OS path; any other is a data
    // name. 0 when the file cannot be created.
    int32_t save(const char* path, const char* move_name);
    int32_t save_file(const char* path, const char* move_name);
    // The file's bytes (as save_file writes them).
    std::vector<uint8_t> file_bytes() const;
    // Move records of the network start. read_from_record returns 0 for a
    // record cut short (the script is then left unchanged).
    std::vector<uint8_t> write_record() const;
    int32_t read_from_record(fighter* actor, const uint8_t* record, size_t size);

    // The written bytes (read position aside).
    const uint8_t* begin() const;
    int32_t written() const { return end - start; }
    control_record* control() const { return record; }

    int32_t active = 0;
    int32_t group_mask = 0;
    // Frames played since the last rewind.
    int32_t frame = 0;
    int32_t carried_flag = 0;
    fighter* actor = nullptr;
    // Offsets into the buffer's bytes.
    int32_t start = 0;
    int32_t read = 0;
    int32_t end = 0;
    control_record* record = nullptr;
    std::array<char, name_size> name{};
    int32_t capacity = 0;
    script_buffer* buffer = nullptr;
    int32_t loop_flag = 0;
    int32_t loop_start = 0;
    int32_t loop_end = 0;
    move_script* next = nullptr;
    // Read by the AI's attack wait.
    int32_t strike_frame = -1;
    // Written by the Move Editor: A is the sweet spot (angle, elevation,
    // range), B a maneuver's end offset.
    vec3 move_vector_a{};
    vec3 move_vector_b{};
    so3 move_rotation{};
    int32_t frame_count = 0;
    int32_t start_offset = 0;
    int32_t frame_limit = default_frame_limit;

private:
    void perform(uint8_t operation, control_record& r);
    control_record& frame_record();
    void new_buffer(int32_t size);
    void reset_playback();
    bool has_room(int32_t bytes) const;
    void put_byte(uint8_t byte);
    void put_float(float value);
    void put_word(uint32_t word);
    void put_matrix(const so3& rotation);
    int32_t apply_arm_block(int32_t block, int32_t group);
    void apply_rotations();
    void load_bytes(const std::vector<uint8_t>& file, const char* path, fighter* actor);
};

// The move list "%s.MVL" beside a fighter's files: which move files go into
// which of the fighter's script tables. A count, then per entry a move file
// name relative to the fighter's folder and a section word (without regard
// to case):
//   "maneuver"    AI fighters: the AI brain's maneuver list
//   "ai"          AI fighters: the next entry of the combat scripts
//   "environment" the next environment (objective) script, named for the
//                 level events by the file name as written
//   "projectile"  the next projectile script
//   a number i    other fighters: combat script i
// A table overfilled, a number outside 0 to 31, a word that is neither, or a
// name too long for the name table is refused with a file_error naming the
// list: the fighter's tables are never written past.
void read_move_list(fighter* f);

// An operation byte and a 32-bit word at the caller's cursor, which advances
// by 5.
void put_op_word(uint8_t operation, uint32_t word, uint8_t*& cursor);

// The float of an operand, truncated toward zero; NaN and values beyond the
// 32-bit range give 0 and the nearest bound.
int32_t truncate_operand(float value);
