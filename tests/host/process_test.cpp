/*
 * Checks the host's process functions first against the running system and then against a back end
 * in memory, whose state the test sets and reads directly.
 */
#include "host/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(process, the_program_path_is_this_test_program) {
    std::string path = host::program_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("host_process_test"), std::string::npos) << path;
    EXPECT_GT(host::total_physical_memory(), 0u);
    EXPECT_LE(host::available_physical_memory(), host::total_physical_memory());
}

TEST(process, the_memory_back_end_reports_a_running_copy_and_records_folder_changes) {
    host::use_memory_process(true);
    // This state is shared by the whole program, so it starts from its defaults.
    host::memory_process_state() = host::memory_process{};
    EXPECT_TRUE(host::set_current_directory("/somewhere"));
    EXPECT_EQ(host::memory_process_state().current_directory, "/somewhere");
    host::memory_process_state().fail_set_directory = true;
    EXPECT_FALSE(host::set_current_directory("/else"));
    EXPECT_TRUE(host::acquire_single_instance());
    // Released first, so that the refusal below comes from the other copy alone.
    host::release_single_instance();
    host::memory_process_state().other_instance_running = true;
    EXPECT_FALSE(host::acquire_single_instance());
    host::use_memory_process(false);
}

}  // namespace
