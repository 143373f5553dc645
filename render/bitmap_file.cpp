#include "render/bitmap_file.h"

#include "base/data_file.h"

std::vector<uint8_t> read_bitmap_file(const char* name) {
    data_file_ref file;
    file.open(name, 0);
    const int32_t size = file.size();
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return bytes;
}
