/*
 * Checks the program-wide basics: the fatal exits, the zero-filling operator new, the choice of
 * article, the math constants and the fixed-capacity list. The fatal functions never return, so
 * they run inside EXPECT_EXIT, which uses a child process and matches its exit status and stderr
 * text. Clock, mono and hook settings made there end with the child, so one death test cannot
 * disturb the next. The remaining tests call the code directly.
 */
#include "base/global.h"
#include "base/config/run_flags.h"
#include "base/mono_screen.h"
#include "base/static_array.h"
#include "host/clock.h"
#include "host/mono.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

bool all_zero(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

[[noreturn]] void fatal_on_virtual_clock(const char* text, bool mono) {
    // fatal_error waits on the host clock; the virtual clock lets that wait pass in virtual time.
    host::use_virtual_clock(0);
    if (mono) {
        // Both switches are set so that the mono echo is on whatever their state was before.
        g_mono_off = 0;
        host::show_mono(true);
    }
    fatal_error(text);
}

[[noreturn]] void fatal_stop_on_virtual_clock(const char* text) {
    host::use_virtual_clock(0);
    g_mono_off = 0;
    host::show_mono(true);
    fatal_stop(text);
}

}  // namespace

using global_death_test = ::testing::Test;

TEST(global_death_test, fatal_error_ends_with_status_255_and_its_text) {
    EXPECT_EXIT(fatal_on_virtual_clock("Unable to open key stream", false), ::testing::ExitedWithCode(255),
                "^Unable to open key stream\n$");
    // The empty pattern matches whatever is printed, so for a null text just the exit status is
    // checked.
    EXPECT_EXIT(fatal_on_virtual_clock(nullptr, false), ::testing::ExitedWithCode(255), "");
}

TEST(global_death_test, fatal_error_writes_the_mono_line_before_telling_the_player) {
    // The monitor echoes "\n", the text, "\n"; then the player is told the
    // text as a line (the debugger output, not shown here, gets it too).
    EXPECT_EXIT(fatal_on_virtual_clock("Bad speaker name: bob", true), ::testing::ExitedWithCode(255),
                "^\nBad speaker name: bob\nBad speaker name: bob\n$");
}

TEST(global_death_test, fatal_stop_skips_the_mono_line) {
    // Mono output is switched on here too, yet the text comes out once. Both newlines in the
    // pattern belong to the text itself, so fatal_stop adds none.
    EXPECT_EXIT(fatal_stop_on_virtual_clock("\nOut of memory.\n"), ::testing::ExitedWithCode(255),
                "^\nOut of memory.\n$");
}

TEST(global_death_test, fatal_error_waits_four_seconds_on_the_clock) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(1000);
            std::atexit([] { std::fprintf(stderr, "clock %u", static_cast<unsigned>(host::time_ms())); });
            fatal_error("x");
        },
        ::testing::ExitedWithCode(255), "clock 5000");
}

TEST(global_death_test, fatal_error_runs_the_closing_steps_in_their_order) {
    // The player is told first; keyboard and screen before the wait and the
    // debugger output, sound and network after it; a step nobody filled is
    // skipped.
    EXPECT_EXIT(
        {
            set_fatal_closing_hook(fatal_closing_step::close_network, [] { std::fputs(" network", stderr); });
            set_fatal_closing_hook(fatal_closing_step::stop_sound, [] { std::fputs(" sound", stderr); });
            set_fatal_closing_hook(fatal_closing_step::close_screen, [] { std::fputs("screen ", stderr); });
            set_fatal_closing_hook(fatal_closing_step::release_keyboard, [] { std::fputs("keyboard ", stderr); });
            fatal_on_virtual_clock("Bad speaker name", false);
        },
        ::testing::ExitedWithCode(255), "^Bad speaker name\nkeyboard screen  sound network$");
    // This child starts without the hooks set in the previous one, so three of the four steps are
    // empty and have to be passed over.
    EXPECT_EXIT(
        {
            set_fatal_closing_hook(fatal_closing_step::stop_sound, [] { std::fputs(" sound", stderr); });
            fatal_on_virtual_clock("x", false);
        },
        ::testing::ExitedWithCode(255), "^x\n sound$");
}

TEST(zero_filled_new, every_form_returns_zeroed_memory) {
    // Fill a block, free it, and allocate again: the allocator hands out used
    // memory, which must come back zero.
    for (int round = 0; round < 4; ++round) {
        // No parentheses follow the type, so the language itself clears nothing and the zeros must
        // come from operator new.
        auto* bytes = new unsigned char[333];
        EXPECT_TRUE(all_zero(bytes, 333));
        std::memset(bytes, 0xAB, 333);
        delete[] bytes;
    }
    void* plain = ::operator new(200);
    EXPECT_TRUE(all_zero(plain, 200));
    ::operator delete(plain);

    void* nothrow = ::operator new(64, std::nothrow);
    // The nothrow form may return null, and all_zero would then read through it; hence the assert.
    ASSERT_NE(nothrow, nullptr);
    EXPECT_TRUE(all_zero(nothrow, 64));
    ::operator delete(nothrow, std::nothrow);

    // 100 is not a multiple of 64, and the aligned form has to accept such a size.
    void* aligned = ::operator new(100, std::align_val_t{64});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    EXPECT_TRUE(all_zero(aligned, 100));
    ::operator delete(aligned, std::align_val_t{64});

    // An alignment of 32 exceeds the usual default of 16, which makes new[] pick the aligned
    // operator. The 52 bytes of values are padded to 64, so the check covers 192 bytes, padding
    // included.
    struct alignas(32) wide {
        int32_t values[13];
    };
    auto* w = new wide[3];
    EXPECT_TRUE(all_zero(w, sizeof(wide) * 3));
    delete[] w;

    auto* number = new int32_t;
    EXPECT_EQ(*number, 0);
    delete number;
}

TEST(zero_filled_new, size_zero_gives_distinct_valid_blocks) {
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    void* c = ::operator new(0, std::align_val_t{16});
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr);
    // Both blocks are still allocated here, so equal addresses would mean that two live objects
    // share one.
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete[](b);
    ::operator delete(c, std::align_val_t{16});
}

// The first character alone decides: y is no vowel, a leading space is not skipped, and the byte
// 0xC9, negative where char is signed, takes "a".
TEST(article_for, vowels_of_either_case_and_the_empty_word_take_an) {
    const struct {
        const char* word;
        const char* article;
    } cases[] = {
        {"axe", "an"}, {"Elf", "an"}, {"imp", "an"}, {"Ogre", "an"}, {"urn", "an"}, {"U", "an"},
        {"", "an"},    {"sword", "a"}, {"yew", "a"},  {"Yak", "a"},   {"7th", "a"}, {" axe", "a"},
        {"\xC9lan", "a"},
    };
    for (const auto& c : cases) EXPECT_STREQ(article_for(c.word), c.article) << '"' << c.word << '"';
}

TEST(init_math_constants, sets_the_constants_and_clears_in_game_drawing) {
    // Set to 1 first, so that the 0 at the end shows the function cleared it.
    g_in_game_drawing = 1;
    init_math_constants();
    EXPECT_EQ(g_zero, 0.0f);
    EXPECT_EQ(g_one, 1.0f);
    EXPECT_EQ(g_minus_one, -1.0f);
    EXPECT_EQ(g_two, 2.0f);
    EXPECT_EQ(g_three, 3.0f);
    EXPECT_EQ(g_four, 4.0f);
    EXPECT_EQ(g_five, 5.0f);
    EXPECT_EQ(g_x_axis, (vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(g_y_axis, (vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(g_z_axis, (vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(g_zero_vector, (vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(g_in_game_drawing, 0);
}

TEST(static_array, storage_starts_zero_and_a_full_list_refuses) {
    static_array<const char*> list(3);
    EXPECT_EQ(list.capacity(), 3);
    EXPECT_EQ(list.count(), 0);
    // Slots are read while count is still 0, so indexing reaches the whole capacity and not just
    // the added items.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i], nullptr);
    EXPECT_TRUE(list.add("a"));
    EXPECT_TRUE(list.add("b"));
    EXPECT_TRUE(list.add("c"));
    EXPECT_TRUE(list.full());
    EXPECT_FALSE(list.add("d"));
    EXPECT_EQ(list.count(), 3);
    EXPECT_STREQ(list[2], "c");
    std::string joined;
    for (const char* s : list) joined += s;
    EXPECT_EQ(joined, "abc");
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // After clear() the full list takes items again, starting from slot 0.
    EXPECT_TRUE(list.add("e"));
    EXPECT_STREQ(list[0], "e");
}
