// Move files (.dmv, and .scr for the arcade moves), the move records that
// carry custom moves to network peers, and the scripts log.
//
// A move file, little-endian and packed: an optional header (the byte '4',
// then tagged entries: 1 and a NUL-terminated name, 2 ends the header, any
// other tag is passed over), the group mask, the carried flag, the length L
// of the byte code, L bytes, the strike frame, move vectors A and B (three
// floats each) and the move rotation (nine floats, row by row, and its three
// angles). A move record holds the same fields without the header and the
// name, with L moved after the rotation.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "behaviour/scripts/move_script.h"
#include "behaviour/scripts/scripts_log.h"
#include "host/files.h"

namespace {

constexpr uint8_t header_mark = 0x34;
constexpr uint8_t tag_name = 1;
constexpr uint8_t tag_end = 2;
constexpr size_t rotation_size = 48;
// Strike frame, two vectors and the rotation after the byte code.
constexpr size_t trailer_size = 4 + 12 + 12 + rotation_size;
constexpr size_t record_fixed_size = 4 + 4 + trailer_size + 4;
// The header of a file listed by its name is read from this many bytes.
constexpr size_t header_read_limit = 65536;

class byte_reader {
public:
    byte_reader(const std::vector<uint8_t>& bytes, size_t at) : bytes_(bytes), at_(at) {}
    size_t left() const { return at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
    size_t at() const { return at_; }
    uint32_t word() {
        const uint8_t* p = bytes_.data() + at_;
        at_ += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    int32_t i32() { return static_cast<int32_t>(word()); }
    float f32() { return std::bit_cast<float>(word()); }
    vec3 vector() {
        vec3 v{};
        v.x = f32();
        v.y = f32();
        v.z = f32();
        return v;
    }
    so3 rotation() {
        so3 r{};
        for (float& v : r.m) v = f32();
        r.th = i32();
        r.phi = i32();
        r.psi = i32();
        return r;
    }
    void skip(size_t n) { at_ += n; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_;
};

class byte_writer {
public:
    void byte(uint8_t b) { bytes.push_back(b); }
    void word(uint32_t w) {
        for (int32_t i = 0; i < 4; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
    }
    void i32(int32_t v) { word(static_cast<uint32_t>(v)); }
    void f32(float v) { word(std::bit_cast<uint32_t>(v)); }
    void vector(const vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void rotation(const so3& r) {
        for (float v : r.m) f32(v);
        i32(r.th);
        i32(r.phi);
        i32(r.psi);
    }
    void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }

    std::vector<uint8_t> bytes;
};

std::string os_path_of(const char* path) {
    std::string p = path != nullptr ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool read_stream(host::file_stream& stream, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    uint8_t chunk[4096];
    while (out.size() < limit) {
        const size_t got = stream.read(chunk, std::min(sizeof chunk, limit - out.size()));
        if (got == 0) break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return true;
}

bool read_plain_file(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    host::file_stream stream;
    if (!stream.open(os_path_of(path.c_str()), "rb")) return false;
    return read_stream(stream, out, limit);
}

// Through the data layer (plain file or pack entry); false when the name
// cannot be opened, a name that would climb out of the root included.
bool read_data_file(const std::string& name, std::vector<uint8_t>& out) {
    if (data_file_exists(name.c_str()) == 0) return false;
    try {
        data_file_ref file;
        file.open(name.c_str(), 0);
        const int32_t size = std::max(file.size(), 0);
        out.assign(static_cast<size_t>(size), 0);
        size_t got = 0;
        while (got < out.size()) {
            const size_t n = file.read(out.data() + got, out.size() - got);
            if (n == 0) break;
            got += n;
        }
        out.resize(got);
    } catch (const file_error&) {
        return false;
    }
    return true;
}

// The header's name (cut to the script's 39 characters) and where the body
// begins; nullopt when the header ends before its tag 2.
std::optional<size_t> parse_header(const std::vector<uint8_t>& file, std::string& name) {
    name.clear();
    if (file.empty() || file[0] != header_mark) return 0;
    size_t at = 1;
    for (;;) {
        if (at >= file.size()) return std::nullopt;
        const uint8_t tag = file[at++];
        if (tag == tag_end) return at;
        if (tag != tag_name) continue;
        const auto nul = std::find(file.begin() + static_cast<std::ptrdiff_t>(at), file.end(), 0);
        if (nul == file.end()) return std::nullopt;
        const size_t length = static_cast<size_t>(nul - file.begin()) - at;
        name.assign(reinterpret_cast<const char*>(file.data() + at), std::min(length, move_script::name_size - 1));
        at += length + 1;
    }
}

template <size_t N>
void copy_name(std::array<char, N>& out, const std::string& text) {
    out.fill('\0');
    std::memcpy(out.data(), text.data(), std::min(text.size(), N - 1));
}

[[noreturn]] void cut_short(const char* path) { throw file_error(std::string("Move file cut short: ") + path); }

}  // namespace

// --- Loading --------------------------------------------------------------------

void move_script::load_bytes(const std::vector<uint8_t>& file, const char* path, fighter* bound) {
    std::string header_name;
    const std::optional<size_t> body = parse_header(file, header_name);
    if (!body) cut_short(path);
    byte_reader in(file, *body);
    if (in.left() < 12) cut_short(path);
    const int32_t mask = in.i32();
    const int32_t carried = in.i32();
    const int32_t length = in.i32();
    if (length < 0 || static_cast<size_t>(length) > in.left() || in.left() - static_cast<size_t>(length) < trailer_size)
        cut_short(path);
    const uint8_t* code = file.data() + in.at();
    in.skip(static_cast<size_t>(length));

    // Scripts of one path share one buffer, but only while its bytes are the
    // file's: a file that changed since gets a buffer of its own, so the
    // scripts already playing the old bytes keep them.
    script_buffer* shared = script_buffer::get(path, length, 1);
    if (shared->references > 1 && !std::equal(code, code + length, shared->bytes.begin())) {
        shared->release();
        shared = script_buffer::get(path, length, 0);
    }
    const bool created = shared->references == 1;
    if (created) std::copy(code, code + length, shared->bytes.begin());
    release_buffer();
    buffer = shared;

    copy_name(name, header_name);
    group_mask = mask;
    carried_flag = carried;
    capacity = length;
    start = read = 0;
    end = length;
    strike_frame = in.i32();
    move_vector_a = in.vector();
    move_vector_b = in.vector();
    move_rotation = in.rotation();
    set_actor(bound);
    next = nullptr;
    frame_count = count_frames();
    active = 0;
    frame = 0;

    note_script_load(path, created ? length + created_buffer_overhead : shared_buffer_overhead);
}

void move_script::load_file(const char* path, fighter* bound) {
    const std::string p = path != nullptr ? path : "";
    const std::string root = g_data_path.data();
    std::optional<std::string> data_name;
    if (!root.empty() && p.compare(0, root.size(), root) == 0) {
        data_name = p.substr(root.size());
    } else if (const size_t k = p.find("data\\"); k != std::string::npos) {
        data_name = p.substr(k + 5);
    }
    std::vector<uint8_t> file;
    const bool opened = data_name ? read_data_file(*data_name, file) : read_plain_file(p, file, SIZE_MAX);
    if (!opened) throw file_error("Unable to load move " + p);
    load_bytes(file, p.c_str(), bound);
}

void move_script::load(const char* move_name, fighter* bound) {
    const std::string data_name = move_name != nullptr ? move_name : "";
    // Named as the data path and the name, but opened by the name alone: a
    // name never reaches a file outside the data root.
    const std::string path = std::string(g_data_path.data()) + data_name;
    std::vector<uint8_t> file;
    if (!read_data_file(data_name, file)) throw file_error("Unable to load move " + path);
    load_bytes(file, path.c_str(), bound);
}

std::string move_script::load_path(const char* path) {
    std::vector<uint8_t> file;
    if (!read_plain_file(path != nullptr ? path : "", file, header_read_limit)) return {};
    std::string header_name;
    return parse_header(file, header_name) ? header_name : std::string();
}

std::string move_script::load_data_name(const char* data_name) {
    std::vector<uint8_t> file;
    if (!read_data_file(data_name != nullptr ? data_name : "", file)) return {};
    std::string header_name;
    return parse_header(file, header_name) ? header_name : std::string();
}

// --- Saving ---------------------------------------------------------------------

std::vector<uint8_t> move_script::file_bytes() const {
    byte_writer out;
    out.byte(header_mark);
    out.byte(tag_name);
    out.raw(reinterpret_cast<const uint8_t*>(name.data()), std::strlen(name.data()) + 1);
    out.byte(tag_end);
    out.i32(group_mask);
    out.i32(carried_flag);
    out.i32(written());
    if (written() > 0) out.raw(begin(), static_cast<size_t>(written()));
    out.i32(strike_frame);
    out.vector(move_vector_a);
    out.vector(move_vector_b);
    out.rotation(move_rotation);
    return std::move(out.bytes);
}

namespace {

int32_t write_file(const std::string& os_path, const std::vector<uint8_t>& bytes) {
    host::file_stream stream;
    if (!stream.open(os_path, "wb")) return 0;
    return stream.write(bytes.data(), bytes.size()) == bytes.size() ? 1 : 0;
}

}  // namespace

int32_t move_script::save_file(const char* path, const char* move_name) {
    copy_name(name, move_name != nullptr ? move_name : "");
    return write_file(os_path_of(path), file_bytes());
}

int32_t move_script::save(const char* path, const char* move_name) {
    const std::string p = path != nullptr ? path : "";
    if (!p.empty() && p[0] == '\\') return save_file(p.c_str(), move_name);
    // Any other path is a data name: under the data root, never out of it.
    const std::optional<std::string> os_path = host::resolve_data_path(g_data_root, p);
    if (!os_path || g_data_root.empty()) return 0;
    copy_name(name, move_name != nullptr ? move_name : "");
    return write_file(*os_path, file_bytes());
}

// --- Move records -----------------------------------------------------------------

std::vector<uint8_t> move_script::write_record() const {
    byte_writer out;
    out.i32(group_mask);
    out.i32(carried_flag);
    out.i32(strike_frame);
    out.vector(move_vector_a);
    out.vector(move_vector_b);
    out.rotation(move_rotation);
    out.i32(written());
    if (written() > 0) out.raw(begin(), static_cast<size_t>(written()));
    return std::move(out.bytes);
}

int32_t move_script::read_from_record(fighter* bound, const uint8_t* record_bytes, size_t size) {
    if (record_bytes == nullptr || size < record_fixed_size) return 0;
    const std::vector<uint8_t> bytes_in(record_bytes, record_bytes + size);
    byte_reader in(bytes_in, 0);
    const int32_t mask = in.i32();
    const int32_t carried = in.i32();
    const int32_t strike = in.i32();
    const vec3 a = in.vector();
    const vec3 b = in.vector();
    const so3 rotation = in.rotation();
    const int32_t length = in.i32();
    // The length is the peer's word: it must lie within what was received.
    if (length < 0 || static_cast<size_t>(length) > in.left()) return 0;
    new_buffer(length);
    std::copy(bytes_in.begin() + static_cast<std::ptrdiff_t>(in.at()),
              bytes_in.begin() + static_cast<std::ptrdiff_t>(in.at()) + length, buffer->bytes.begin());
    end = length;
    group_mask = mask;
    carried_flag = carried;
    strike_frame = strike;
    move_vector_a = a;
    move_vector_b = b;
    move_rotation = rotation;
    name.fill('\0');
    loop_flag = 0;
    start_offset = 0;
    set_actor(bound);
    next = nullptr;
    frame_count = count_frames();
    active = 0;
    frame = 0;
    return 1;
}
