#pragma once
// A headless page for window tests: the memory screen at 640x480 (menu scale
// 2), the virtual clock, the memory keyboard and mouse, the menu palette with
// its named colours and shade tables, the key colour of the menu pictures,
// and the test font of menu_data.h as the shared menu font.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/name_string.h"
#include "host/input.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "ui/page.h"

namespace test_support {

// A page that keeps every message and typed key it is given.
class recording_page : public page {
public:
    explicit recording_page(const char* background = "") : page(background) {}
    void handle_message(const name_string& message) override { messages.push_back(message); }
    int32_t typed_char(int32_t key) override {
        keys.push_back(key);
        return 0;
    }
    int32_t mouse_pressed(int32_t x, int32_t y) override {
        clicks.push_back({x, y});
        return 0;
    }
    // Texts of the messages, each with its value after a '='.
    std::vector<std::string> message_texts() const;

    std::vector<name_string> messages;
    std::vector<int32_t> keys;
    struct point {
        int32_t x, y;
    };
    std::vector<point> clicks;
};

class ui_test : public data_set_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the current page (opened already, so its open is not run).
    void frame();
    // Posts nothing; hands every waiting page message to the windows and page.
    void dispatch_all();
    // A key typed on the keyboard: pressed and released, then one frame.
    void type_scan(uint8_t scan);
    host::memory_input& input() { return devices_->input(); }
    static uint8_t back_pixel(int32_t x, int32_t y);
    // Sample requests of the menus since the test began.
    static std::vector<std::string> sounds();

    recording_page page_;
    std::optional<memory_devices> devices_;
};

}  // namespace test_support
