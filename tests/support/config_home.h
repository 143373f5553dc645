#pragma once
// XDG_CONFIG_HOME pointed at a fresh folder for the length of one test, so
// that the registry's file store lives there; the old environment and a
// memory store come back afterwards.
#include <optional>
#include <string>

#include "tests/support/data_fixture.h"

namespace test_support {

class temp_config_home {
public:
    temp_config_home();
    ~temp_config_home();
    temp_config_home(const temp_config_home&) = delete;
    temp_config_home& operator=(const temp_config_home&) = delete;
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    temp_folder folder_;
    std::optional<std::string> old_;
};

}  // namespace test_support
