// The settings file survives a power loss: its new text is synced before it
// takes the old file's name, and the folder after that. This program puts
// its own fsync in front of the C library's to see what is synced, and when.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "host/registry_store.h"
#include "tests/support/data_fixture.h"

namespace {

struct synced {
    std::string path;         // what the descriptor named when it was synced
    bool final_name_present;  // whether registry.txt existed at that moment
};
std::vector<synced> g_synced;
std::filesystem::path g_watched;

std::string path_of(int fd) {
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
    if (!g_watched.empty()) g_synced.push_back({path_of(fd), std::filesystem::exists(g_watched)});
    using call = int (*)(int);
    static const auto real = reinterpret_cast<call>(::dlsym(RTLD_NEXT, "fsync"));
    return real != nullptr ? real(fd) : 0;
}

namespace {

TEST(registry_sync, the_new_text_and_then_its_folder_reach_the_disk) {
    const test_support::temp_folder folder;
    const auto settings = std::filesystem::canonical(folder.path()) / "talvane";
    g_watched = settings / "registry.txt";
    host::file_registry_store store(g_watched);
    ASSERT_EQ(store.create_key(host::registry_root::current_user, "K"), host::registry_ok);
    host::registry_value value;
    value.data = {'o', 'n', 0};
    ASSERT_EQ(store.set(host::registry_root::current_user, "K", "v", value), host::registry_ok);
    g_watched.clear();

    ASSERT_EQ(g_synced.size(), 2u);
    // The file was synced while it still had its temporary name...
    EXPECT_EQ(g_synced[0].path.rfind((settings / "registry.txt.tmp").string(), 0), 0u) << g_synced[0].path;
    EXPECT_FALSE(g_synced[0].final_name_present);
    // ...and the folder once the rename had put it in place.
    EXPECT_EQ(g_synced[1].path, settings.string());
    EXPECT_TRUE(g_synced[1].final_name_present);
}

}  // namespace
