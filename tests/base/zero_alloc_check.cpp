// Every form of operator new hands out zero-filled memory, in a program that
// links nothing of the engine but the allocation functions. The sanitizer's
// own allocator fills fresh blocks with 0xbe, and glibc reuses a freed block
// as it was left, so each form is tried after dirtying a block of its size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t k_sizes[] = {1, 24, 100, 4096, 70000};

bool all_zero(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// Leaves a freed, dirtied block of this size for the allocator to hand back.
void dirty_block(std::size_t size) {
    auto* block = static_cast<unsigned char*>(::operator new(size));
    std::memset(block, 0xA5, size);
    ::operator delete(block);
}

struct alignas(64) wide {
    unsigned char bytes[192];
};

}  // namespace

TEST(zero_alloc, every_form_of_new_is_zero_filled) {
    for (std::size_t size : k_sizes) {
        SCOPED_TRACE(size);
        dirty_block(size);
        void* a = ::operator new(size);
        EXPECT_TRUE(all_zero(a, size));
        ::operator delete(a);

        dirty_block(size);
        void* b = ::operator new[](size);
        EXPECT_TRUE(all_zero(b, size));
        ::operator delete[](b);

        dirty_block(size);
        void* c = ::operator new(size, std::nothrow);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(all_zero(c, size));
        ::operator delete(c, std::nothrow);

        dirty_block(size);
        void* d = ::operator new[](size, std::nothrow);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(all_zero(d, size));
        ::operator delete[](d, std::nothrow);

        const auto align = std::align_val_t{64};
        void* e = ::operator new(size, align);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % 64, 0u);
        EXPECT_TRUE(all_zero(e, size));
        std::memset(e, 0xA5, size);
        ::operator delete(e, align);

        void* f = ::operator new[](size, align);
        EXPECT_TRUE(all_zero(f, size));
        ::operator delete[](f, align);

        void* g = ::operator new(size, align, std::nothrow);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(all_zero(g, size));
        ::operator delete(g, align, std::nothrow);

        void* h = ::operator new[](size, align, std::nothrow);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(all_zero(h, size));
        ::operator delete[](h, align, std::nothrow);
    }
}

TEST(zero_alloc, objects_and_containers_start_zeroed) {
    for (int round = 0; round < 3; ++round) {
        auto* plain = new int[1000];
        EXPECT_TRUE(all_zero(plain, sizeof(int) * 1000));
        std::memset(plain, 0x5A, sizeof(int) * 1000);
        delete[] plain;

        auto* aligned = new wide[4];
        EXPECT_TRUE(all_zero(aligned, sizeof(wide) * 4));
        std::memset(aligned, 0x5A, sizeof(wide) * 4);
        delete[] aligned;

        std::vector<unsigned char> v;
        v.reserve(5000);
        EXPECT_TRUE(all_zero(v.data(), 5000));
    }
}

TEST(zero_alloc, size_zero_gives_a_real_block) {
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);
}
