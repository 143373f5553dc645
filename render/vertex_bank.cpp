/*
 * Hands out screen vertices from one preallocated array by advancing a use count, so a run of them
 * is contiguous and none is given back singly. reset makes the whole pool available again without
 * clearing it, and later takers get the old values.
 */
#include "render/vertex_bank.h"

#include <iostream>

#include "base/global.h"

vertex_bank vertex_bank_object;

vertex_bank::~vertex_bank() { free(); }

void vertex_bank::allocate(int32_t n) {
    if (n < 0) n = 0;
    // Replacing the arrays frees the old ones, so pointers taken before this call no longer hold.
    body_storage_ = std::make_unique<body_vertex[]>(static_cast<size_t>(n));
    screen_storage_ = std::make_unique<screen_vertex[]>(static_cast<size_t>(n));
    body_vertices = body_storage_.get();
    screen_vertices = screen_storage_.get();
    body_capacity = n;
    screen_capacity = n;
    body_used = 0;
    screen_used = 0;
}

void vertex_bank::free() {
    body_storage_.reset();
    screen_storage_.reset();
    body_vertices = nullptr;
    screen_vertices = nullptr;
    body_capacity = 0;
    screen_capacity = 0;
    body_used = 0;
    screen_used = 0;
}

screen_vertex* vertex_bank::take(int32_t n) {
    // Compared with the room left, because screen_used + n could overflow for a huge n.
    if (n < 0 || screen_vertices == nullptr || n > screen_capacity - screen_used) return nullptr;
    screen_vertex* first = screen_vertices + screen_used;
    screen_used += n;
    return first;
}

screen_vertex* vertex_bank::take_one() {
    if (screen_vertices == nullptr || screen_used >= screen_capacity) {
        std::cerr << "Overflow in (p) Vertex_Bank" << std::endl;
        fatal_error("Overflow in (p) vertex_bank");
    }
    return screen_vertices + screen_used++;
}

void vertex_bank::reset() {
    body_used = 0;
    screen_used = 0;
}
