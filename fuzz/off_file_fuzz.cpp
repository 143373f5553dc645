// The .OFF reader on any bytes that pass the token reader's header check (a
// wrong tag is a fatal stop by design): the version picks the plain or the
// typed layout, every accessor is asked for every entry it can name, and a
// broken file may only throw file_error.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "world/off_file.h"

namespace {

// Folds only the ASCII letters A to Z, so the result does not depend on the locale: "off" and
// "Off" both match "OFF".
bool same_without_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    // The loop stops at the first end of either string, so this is true only when both end
    // together; "OF" against "OFF" compares the terminator with 'F' and fails.
    return *a == *b;
}

// The header as the token reader scans it; false when its tag is not OFF.
bool header_version(const std::string& path, int& version) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Five characters at most from %5s, plus the terminator.
    char tag[6]{};
    // Stays 0 when no number follows the tag, which sends the file to the plain layout.
    version = 0;
    const int read = std::fscanf(file, "%5s %d", tag, &version);
    std::fclose(file);
    // One item read is enough, as the version may be missing; an empty file gives EOF, which is
    // negative, and is refused. "OFF2" is read as a single word and fails the comparison.
    return read >= 1 && same_without_case(tag, "OFF");
}

// Volatile, so the compiler must keep each addition and the accessor reads that feed it; the sum
// itself is never checked.
volatile float sink = 0.0f;

// Each loop is bounded by the reader's own count, so a count that disagrees with the stored data
// shows up as a bad read here.
void ask_typed(off_file& off) {
    vec3 v{};
    for (int32_t s = 0; s < off.surface_count(); ++s) {
        if (off.surface_has_texture(s)) sink = sink + static_cast<float>(off.surface_texture_name(s)[0]);
        sink = sink + off.surface_texture_size(v, s).x + off.surface_texture_centre(v, s).y +
               static_cast<float>(off.surface_texture_axis(s));
    }
    for (int32_t f = 0; f < off.face_count(); ++f) {
        // The corner numbers come from the file and index the vertices with no check here: this
        // relies on the reader having refused those out of range.
        const int32_t* corners = off.face_vertices(f);
        for (int32_t i = 0; i < off.face_corner_count(f); ++i)
            sink = sink + off.vertices[static_cast<size_t>(corners[i])].x;
        sink = sink + static_cast<float>(off.face_type(f).kind + off.face_surface_index(f));
    }
    for (int32_t k = 0; k < off.standard_count(); ++k) {
        sink = sink + static_cast<float>(off.standard_has_texture(k) + off.standard_is_river(k) +
                                         off.standard_translucency_level(k) + off.standard_limb_cap_name(k)[0]) +
               off.standard_lava_bed_height(k) + off.standard_texture_size(v, k).z;
        // The name is asked for only when the entry has a texture, as with the surfaces above.
        if (off.standard_has_texture(k)) sink = sink + static_cast<float>(off.standard_texture_name(k)[0]);
    }
    for (int32_t k = 0; k < off.scissor_count(); ++k)
        sink = sink + static_cast<float>(off.scissor_room_1(k)[0] + off.scissor_room_2(k)[0]);
    for (int32_t k = 0; k < off.trigger_count(); ++k) sink = sink + off.trigger_type(k).trigger_float_2;
    for (int32_t w = 0; w < off.volume_count(); ++w) {
        sink = sink + static_cast<float>(off.volume_sign(w) + off.volume_owner(w)[0]) + off.volume_stretch(w).x;
        for (int32_t n = 0; n < off.volume_node_count(w); ++n)
            sink = sink + off.volume_node_position(w, n).x + off.volume_node_radius(w, n);
    }
}

void ask_plain(const plain_off_model& model) {
    for (const plain_off_polygon& p : model.polygons) {
        for (int32_t i = 0; i < p.vertex_count; ++i) sink = sink + model.vertices[static_cast<size_t>(p.vertices[static_cast<size_t>(i)])].y;
        // A negative texture number means the polygon has none, so it must not be used as an
        // index.
        if (p.texture >= 0) sink = sink + model.textures[static_cast<size_t>(p.texture)].size.x;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Runs once per process, on the first input; later inputs only overwrite the scratch file.
    static const bool rooted = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return true;
    }();
    (void)rooted;
    const std::string path = fuzz::write_scratch_file("fuzz.off", data, size);
    int version = 0;
    // Must come before the readers, since a wrong tag would end in a fatal stop, which the catch
    // below does not handle.
    if (!header_version(path, version)) return 0;
    try {
        // Versions 0, 1 and negative ones go to the plain reader, 2 and up to the typed one.
        if (version < 2) {
            token_file reader(-1);
            reader.open("fuzz.off");
            plain_off_model model;
            model.read(reader);
            ask_plain(model);
        } else {
            off_file off;
            off.read("fuzz.off");
            ask_typed(off);
            // A second file through the same reader.
            off.read("fuzz.off");
        }
    } catch (const file_error&) {
    }
    return 0;
}
