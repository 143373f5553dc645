/*
 * Lays out a .txm texture in memory and saves the bytes in one go.
 */
#include "tools/writers/txm_writer.h"

#include "tools/writers/le_writer.h"

namespace writers {

std::vector<uint8_t> txm_bytes(const txm_texture& t) {
    le_writer out;
    out.i32(32).i32(t.width).i32(t.height).i32(t.transparent).i32(t.levels ? 1 : 0);
    out.i32(t.width / 2).i32(t.height / 2).i32(static_cast<int32_t>(t.frames.size())).i32(t.animation_kind);
    // Frames are copied as they stand, so the caller must supply levels that match the header's
    // sizes and flag.
    for (const std::vector<uint8_t>& frame : t.frames) out.bytes(frame);
    return out.take();
}

bool write_txm_file(const std::filesystem::path& path, const txm_texture& texture) {
    const std::vector<uint8_t> bytes = txm_bytes(texture);
    return save_bytes(path, bytes.data(), bytes.size());
}

}  // namespace writers
