/*
 * Keeps a table from role names to functions and runs the one that the first argument names;
 * child_role_command builds the matching command line from the path of the running executable.
 */
#include "tests/support/child_role.h"

#include <filesystem>
#include <map>

namespace test_support {

namespace {

constexpr const char* role_option = "--child-role=";

// Made at first use, so that child_role objects built during static initialisation find it
// whatever order they are built in.
std::map<std::string, child_role_main>& roles() {
    static std::map<std::string, child_role_main> table;
    return table;
}

}  // namespace

child_role::child_role(const char* name, child_role_main run) { roles()[name] = run; }

int run_child_role(int argc, char** argv, bool& ran) {
    ran = false;
    if (argc < 2) return 0;
    const std::string first = argv[1];
    if (first.rfind(role_option, 0) != 0) return 0;
    const auto found = roles().find(first.substr(std::string(role_option).size()));
    ran = true;
    // An unknown role still counts as run, so the caller can tell it from a plain start of the
    // tests.
    if (found == roles().end()) return 127;
    return found->second(std::vector<std::string>(argv + 2, argv + argc));
}

std::vector<std::string> child_role_command(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{std::filesystem::read_symlink("/proc/self/exe").string(), role_option + name};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

}  // namespace test_support
