#pragma once
// An environment variable set for the life of the object, then put back as
// it was (or unset, when it was not set before).
#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class environment_value {
public:
    environment_value(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~environment_value() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    environment_value(const environment_value&) = delete;
    environment_value& operator=(const environment_value&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace test_support
