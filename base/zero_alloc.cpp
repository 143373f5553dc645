// The program's allocation functions. They live in an object library that
// every executable links, so no program falls back to an allocator that
// leaves fresh memory unfilled.
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/global.h"

// Every heap block comes zero-filled: code throughout relies on new objects
// being zero. A size of 0 still gets a real block.
namespace {

// Returns null when malloc fails and leaves the answer to the operator that called: the nothrow
// forms pass the null on, the others send it through zeroed_or_stop.
void* zeroed_block(std::size_t size) {
    // malloc(0) may return null, which zeroed_or_stop would take for a lack of memory.
    if (size == 0) size = 1;
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, size);
    return block;
}

void* zeroed_aligned_block(std::size_t size, std::align_val_t align) {
    const auto alignment = static_cast<std::size_t>(align);
    // Without this a size of 0 would round to 0; as 1 it rounds up to one whole alignment unit.
    if (size == 0) size = 1;
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    // With an alignment of 64 a size of 100 gives 163 / 64 * 64 = 128. Near the top of size_t the
    // sum wraps and rounded comes out below size, so the request fails here instead of yielding a
    // block that is too small.
    if (rounded < size) return nullptr;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block == nullptr) return nullptr;
    // Clears the rounded length, so the padding behind the requested size is zero too.
    std::memset(block, 0, rounded);
    return block;
}

void* zeroed_or_stop(void* block) {
    // Lack of memory goes to fatal_stop and not to a std::bad_alloc, so a handler for that
    // exception around a plain new gets nothing from here.
    if (block == nullptr) fatal_stop("\nOut of memory.\n");
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return zeroed_or_stop(zeroed_block(size)); }
void* operator new[](std::size_t size) { return zeroed_or_stop(zeroed_block(size)); }
// The nothrow forms skip zeroed_or_stop, so their callers must test for null themselves.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return zeroed_block(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return zeroed_block(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    return zeroed_or_stop(zeroed_aligned_block(size, align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return zeroed_or_stop(zeroed_aligned_block(size, align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return zeroed_aligned_block(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return zeroed_aligned_block(size, align);
}

// Blocks from malloc and from aligned_alloc are both released by std::free, which needs neither
// size nor alignment and accepts null. That is why all the forms below share one body; another
// allocator in either helper above would need its own release here.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

