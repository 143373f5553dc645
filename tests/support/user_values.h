#pragma once
// The text values of the user's registry key as the store holds them.
#include <string>

namespace test_support {

// The value's text without its terminator, or "<missing>".
std::string stored_user_value(const char* name);

}  // namespace test_support
