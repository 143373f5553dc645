#pragma once
// The scroller: a page that shows a list of pictures three at a time, each
// with its caption, a scroll bar with an up and a down button and a cross
// that leads back. A derived page fills the list after the base has opened
// and answers a chosen thumbnail ("thumbnail", row 0 to 2) itself.
#include <array>
#include <cstdint>
#include <deque>

#include "render/animbmp.h"
#include "ui/page.h"

class bitmap_button;
class message_box;
class picture;
class weapon_icons;

struct scroller_entry {
    animbmp thumbnail;
    std::array<char, 260> file_name{};
    std::array<char, 260> title{};
    int32_t time = 0;  // a sorting key of the derived page
};

class scroller_page : public page {
public:
    static constexpr int32_t row_count = 3;

    explicit scroller_page(const char* background);

    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;

    // Shows the rows from the top index and sets the buttons and the marker.
    void refresh();
    // Appends an entry; the picture is loaded from `thumbnail` (none when null).
    scroller_entry& add_entry(const char* thumbnail, const char* file_name, const char* title);

    std::array<picture*, row_count> thumbnails{};
    std::array<message_box*, row_count> captions{};
    weapon_icons* marker = nullptr;
    bitmap_button* bail_button = nullptr;
    int32_t selected = -1;
    std::deque<scroller_entry> entries;
    int32_t top = 0;
    bitmap_button* scroll_up_button = nullptr;
    bitmap_button* scroll_down_button = nullptr;

protected:
    int32_t entry_count() const { return static_cast<int32_t>(entries.size()); }
};
