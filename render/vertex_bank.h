#pragma once
// The pool of vertex storage that the objects of a frame take their view
// vertices from, and the view vertex the polygon pipeline works on.
#include <cstdint>
#include <memory>

#include "render/polygon.h"

struct screen_vertex {
    // View space.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Screen position in 1/16 pixel.
    int32_t sx = 0;
    int32_t sy = 0;
    // -1024 / z; 0 until the vertex is projected.
    float q = 0.0f;
    int32_t spare[2]{};
};

class vertex_bank {
public:
    vertex_bank() = default;
    ~vertex_bank();
    vertex_bank(const vertex_bank&) = delete;
    vertex_bank& operator=(const vertex_bank&) = delete;

    // n body vertices and n screen vertices, both unused.
    void allocate(int32_t n);
    void free();
    // The first of n consecutive screen vertices, or null when fewer remain.
    screen_vertex* take(int32_t n);
    // One screen vertex; a full bank stops the program.
    screen_vertex* take_one();
    // Both use counts back to 0 (each frame and each room).
    void reset();

    body_vertex* body_vertices = nullptr;
    screen_vertex* screen_vertices = nullptr;
    int32_t body_capacity = 0;
    int32_t body_used = 0;
    int32_t screen_capacity = 0;
    int32_t screen_used = 0;

private:
    std::unique_ptr<body_vertex[]> body_storage_;
    std::unique_ptr<screen_vertex[]> screen_storage_;
};

extern vertex_bank vertex_bank_object;
