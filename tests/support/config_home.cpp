#include "tests/support/config_home.h"

#include <cstdlib>
#include <memory>

#include "host/registry_store.h"

namespace test_support {

temp_config_home::temp_config_home() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    // The file store is made again from the environment at its next use.
    host::set_registry_store(nullptr);
}

temp_config_home::~temp_config_home() {
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    if (old_)
        setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace test_support
