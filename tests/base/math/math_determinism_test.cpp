// Network peers must compute the same results: the C library chooses its
// sin, cos, atan2, acos and asin code by processor (with or without FMA),
// and those differ in their last bit. This program hashes many results of
// the maths, then runs itself again with the processor features switched off
// in the C library's choice and compares.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/math/angles.h"
#include "base/math/sine_table.h"
#include "base/math/so2.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "tests/support/data_fixture.h"

namespace {

constexpr const char* k_hash_file_variable = "TALVANE_MATH_HASH_FILE";

class hasher {
public:
    void add(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) value_ = (value_ ^ ((bits >> (8 * i)) & 0xFFu)) * 1099511628211ull;
    }
    void add(const so3& r) {
        for (float v : r.m) add(v);
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 1469598103934665603ull;
};

uint64_t hash_of_the_maths() {
    build_so3_trig_table();
    hasher h;
    sine_table table(1024);
    for (int i = 0; i < 200000; ++i) {
        const float t = static_cast<float>(i) * 0.000731f - 73.0f;
        const float u = static_cast<float>(i % 977) * 0.0213f - 10.0f;
        h.add(angle_of(t, u));
        h.add(sin256(t * 3.1f));
        h.add(cos256(u * 7.3f));
        h.add(table.sin(t));
        const so2 turn(static_cast<double>(t));
        h.add(turn.m00);
        h.add(turn.m10);
        polar3 p{};
        p.angles_from_vector(t, u, t * u - 1.0f);
        h.add(p.heading);
        h.add(p.elevation);
        vec3 back{};
        p.vector_from_angles(back);
        h.add(back.x);
        h.add(back.z);
        if (i % 8 == 0) {
            so3 r{};
            r.set_radians(t, u, t - u);
            h.add(r);
            r.set_axis_angle(u * 0.1f, t * 0.01f, 0.5f);
            h.add(r);
        }
    }
    return h.value();
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This test program again, running only this test, with the environment given.
std::string hash_from_a_run(const test_support::temp_folder& folder, const std::string& name,
                            const std::string& environment) {
    const auto file = folder.path() / name;
    const std::string command = environment + " " + k_hash_file_variable + "='" + file.string() + "' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=math_determinism.* >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "run failed";
    return slurp(file);
}

TEST(math_determinism, results_do_not_depend_on_the_processor_features) {
    if (const char* out = std::getenv(k_hash_file_variable)) {
        std::ofstream(out) << hash_of_the_maths();
        return;
    }
    const test_support::temp_folder folder;
    const std::string here = std::to_string(hash_of_the_maths());
    EXPECT_EQ(hash_from_a_run(folder, "plain.txt", ""), here);
    EXPECT_EQ(hash_from_a_run(folder, "baseline.txt", "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA"), here);
}

}  // namespace
