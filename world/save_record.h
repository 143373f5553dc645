#pragma once
// Little-endian fields of the fixed-layout save records (fixtures, moving
// objects), written and read one field at a time at their offsets, never by
// copying a struct. Every access is checked against the record's size.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class record_writer {
public:
    explicit record_writer(std::span<uint8_t> bytes) : bytes_(bytes) {}

    void u32(size_t at, uint32_t value) {
        check(at, 4);
        for (size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void i32(size_t at, int32_t value) { u32(at, static_cast<uint32_t>(value)); }
    void f32(size_t at, float value) { u32(at, std::bit_cast<uint32_t>(value)); }
    void v3(size_t at, const vec3& v) {
        f32(at, v.x);
        f32(at + 4, v.y);
        f32(at + 8, v.z);
    }
    // Nine floats row by row, then the three angles: 48 bytes.
    void rotation(size_t at, const so3& r) {
        for (size_t i = 0; i < 9; ++i) f32(at + 4 * i, r.m[i]);
        i32(at + 36, r.th);
        i32(at + 40, r.phi);
        i32(at + 44, r.psi);
    }

private:
    void check(size_t at, size_t n) const {
        if (at > bytes_.size() || n > bytes_.size() - at) throw std::out_of_range("save record field");
    }
    std::span<uint8_t> bytes_;
};

class record_reader {
public:
    explicit record_reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint32_t u32(size_t at) const {
        check(at, 4);
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes_[at + i]) << (8 * i);
        return value;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    float f32(size_t at) const { return std::bit_cast<float>(u32(at)); }
    vec3 v3(size_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }
    so3 rotation(size_t at) const {
        so3 r;
        for (size_t i = 0; i < 9; ++i) r.m[i] = f32(at + 4 * i);
        r.th = i32(at + 36);
        r.phi = i32(at + 40);
        r.psi = i32(at + 44);
        return r;
    }

private:
    void check(size_t at, size_t n) const {
        if (at > bytes_.size() || n > bytes_.size() - at) throw std::out_of_range("save record field");
    }
    std::span<const uint8_t> bytes_;
};
