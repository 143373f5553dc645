#pragma once
// A test program that starts copies of itself as helper processes: a role
// registered by name runs instead of the tests when the program is started
// as "<program> --child-role=<name> <arguments>".
#include <string>
#include <vector>

namespace test_support {

using child_role_main = int (*)(const std::vector<std::string>& arguments);

struct child_role {
    child_role(const char* name, child_role_main run);
};

// From main: runs the role the command line names and sets ran; the role's
// exit status.
int run_child_role(int argc, char** argv, bool& ran);

// The arguments that start this program in the role.
std::vector<std::string> child_role_command(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace test_support
