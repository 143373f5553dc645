#include "behaviour/scripts/move_script.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"

void move_script::new_buffer(int32_t size) {
    buffer.bytes.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    if (!buffer.bytes.empty()) buffer.bytes[0] = script_end;
    capacity = size;
    read = end = 0;
}

void move_script::move_script_sized(fighter* a, int32_t size) {
    new_buffer(size);
    // The "-" counts as written, so the script ends at once when played.
    end = size > 0 ? 1 : 0;
    carried_flag = 1;
    set_actor(a);
    group_mask = 0;
    frame_limit = default_frame_limit;
    strike_frame = -1;
}

void move_script::start_recording(fighter* a, int32_t mask, int32_t carried, move_script* chained, int32_t size) {
    release_buffer();
    new_buffer(size);
    active = 1;
    frame = 0;
    group_mask = mask;
    carried_flag = carried;
    next = chained;
    set_actor(a);
    frame_limit = default_frame_limit;
    start_offset = 0;
}

void move_script::set_actor(fighter* a) { actor = a; }

void move_script::release_buffer() {
    buffer.bytes.clear();
    buffer.bytes.shrink_to_fit();
    capacity = read = end = 0;
}

void move_script::load(const char* file, fighter* a) {
    if (file == nullptr || data_file_exists(file) == 0)
        throw file_error(std::string("Unable to load move ") + (file != nullptr ? file : ""));
    // Until the file's bytes are read it holds the empty script.
    new_buffer(1);
    end = 1;
    set_actor(a);
    next = nullptr;
    active = 0;
    frame = 0;
}

void move_script::rewind() {
    read = 0;
    active = 1;
    frame = 0;
}

void move_script::tick() {}

void move_script::seek_frame(int32_t n) {
    rewind();
    frame = n > 0 ? n - 1 : -1;
}

int32_t move_script::replay_to_current_frame() {
    if (frame == 0) return 0;
    seek_frame(frame);
    return 1;
}

int32_t move_script::apply_body_group() { return 0; }
int32_t move_script::apply_primary_arm(int32_t) { return 0; }
int32_t move_script::apply_secondary_arm(int32_t) { return 0; }
int32_t move_script::apply_group_32() { return 0; }
int32_t move_script::apply_position_group() { return 0; }
int32_t move_script::apply_root_transform() { return 0; }
int32_t move_script::apply_limb_transforms() { return 0; }
void move_script::call_frame_hook() {}

void move_script::emit_byte(int32_t byte) {
    if (!room_for(1)) throw script_err("Script buffer too small.");
    buffer.bytes[static_cast<size_t>(end++)] = static_cast<uint8_t>(byte);
}

void move_script::put_float(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int32_t i = 0; i < 4; ++i) buffer.bytes[static_cast<size_t>(end++)] = static_cast<uint8_t>(bits >> (8 * i));
}

void move_script::emit_float(int32_t operation, float value) {
    emit_byte(operation);
    if (room_for(4)) put_float(value);
}

void move_script::emit_matrix(int32_t operation, const so3& rotation) {
    if (!room_for(1)) return;
    emit_byte(operation);
    for (float v : rotation.m)
        if (room_for(4)) put_float(v);
}

void move_script::emit_indexed_matrix(int32_t operation, int32_t row, const so3& rotation) {
    if (!room_for(1)) return;
    emit_byte(operation);
    if (room_for(4)) put_float(static_cast<float>(row));
    for (float v : rotation.m)
        if (room_for(4)) put_float(v);
}

void read_move_list(fighter*) {}
