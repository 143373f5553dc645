/*
 * Builds move scripts and wraps them as files or records, all in little-endian bytes. Each
 * move_code call appends one operation with its operands to the public byte vector and returns the
 * object, so that calls chain. Both outputs of move_file hold the group mask, the carried value,
 * the code and the trailer, and differ in where the code stands.
 */
#include "tools/writers/move_writer.h"

#include "tools/writers/le_writer.h"

namespace writers {

namespace {

void append_float(std::vector<uint8_t>& out, float value) {
    le_writer w;
    w.f32(value);
    out.insert(out.end(), w.data().begin(), w.data().end());
}

void trailer(le_writer& w, const move_file& f) {
    w.i32(f.strike_frame);
    for (float v : f.vector_a) w.f32(v);
    for (float v : f.vector_b) w.f32(v);
    for (float v : f.rotation) w.f32(v);
    for (int32_t a : f.angles) w.i32(a);
}

}  // namespace

move_code& move_code::channel(uint8_t number, float value) {
    bytes.push_back(number);
    append_float(bytes, value);
    return *this;
}

move_code& move_code::op(uint8_t operation) {
    bytes.push_back(operation);
    return *this;
}

move_code& move_code::vector(uint8_t operation, float x, float y, float z) {
    bytes.push_back(operation);
    for (float v : {x, y, z}) append_float(bytes, v);
    return *this;
}

move_code& move_code::matrix(uint8_t operation, const matrix9& m) {
    bytes.push_back(operation);
    for (float v : m) append_float(bytes, v);
    return *this;
}

move_code& move_code::limb_matrix(uint8_t operation, float slot, const matrix9& m) {
    bytes.push_back(operation);
    append_float(bytes, slot);
    for (float v : m) append_float(bytes, v);
    return *this;
}

move_code& move_code::word(uint8_t operation, uint32_t value) {
    le_writer w;
    w.u8(operation).u32(value);
    bytes.insert(bytes.end(), w.data().begin(), w.data().end());
    return *this;
}

move_code& move_code::raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

move_code& move_code::end_frame() { return op(','); }

move_code& move_code::end_script() { return op('-'); }

// The name stands between a 1 byte and a zero byte, so it must hold no zero of its own. The code
// comes before the trailer here, and its length in front of it is what lets the trailer be found.
std::vector<uint8_t> move_file::bytes() const {
    le_writer w;
    if (header) {
        w.u8('4');
        for (uint8_t tag : extra_tags) w.u8(tag);
        w.u8(1).bytes(name.data(), name.size()).u8(0).u8(2);
    }
    w.i32(group_mask).i32(carried).i32(static_cast<int32_t>(code.size())).bytes(code);
    trailer(w, *this);
    return w.take();
}

// Never has a header, whatever the flag says. All fields of fixed size come first and the code
// runs to the end.
std::vector<uint8_t> move_file::record() const {
    le_writer w;
    w.i32(group_mask).i32(carried);
    trailer(w, *this);
    w.i32(static_cast<int32_t>(code.size())).bytes(code);
    return w.take();
}

bool move_file::save(const std::filesystem::path& path) const {
    const std::vector<uint8_t> data = bytes();
    return save_bytes(path, data.data(), data.size());
}

}  // namespace writers
