/*
 * Shows the credits as a column of text that rolls up the screen. open reads the list, makes a
 * text box of each line and stacks the boxes from the bottom edge down; update moves them by the
 * time passed and starts over once the last has left the top. Spacing and speed both follow the
 * shared menu font's line height, so open sets the font before it places anything.
 */
#include "frontend/credits_page.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/data_file.h"
#include "frontend/tavmenus.h"
#include "host/clock.h"
#include "platform/sound_system.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/text_box.h"

credits_page g_credits_page;

namespace {

constexpr int32_t centre_x = 320;
constexpr int32_t first_line_y = 480;
constexpr int32_t column_left = 160;
constexpr int32_t column_right = 480;
constexpr int32_t screen_bottom = 480;

}  // namespace

// A colon makes a line a heading and is cut off with all that follows it. Empty lines are kept and
// become gaps: "Music:\r\n\r\n" gives the heading "Music" and one blank line.
std::vector<credit_line> parse_credits(const char* text) {
    std::vector<credit_line> out;
    if (text == nullptr) return out;
    std::string line;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\r') continue;
        if (*c != '\n') {
            line += *c;
            continue;
        }
        credit_line credit;
        const size_t colon = line.find(':');
        credit.heading = colon != std::string::npos;
        credit.text = credit.heading ? line.substr(0, colon) : line;
        out.push_back(std::move(credit));
        line.clear();
    }
    // What follows the last line feed is no line.
    return out;
}

std::vector<credit_line> read_credits(const char* name) {
    std::array<char, credits_page::buffer_size> buffer{};
    data_file_ref file;
    file.open(name, 0);
    // A longer file is cut where the buffer ends, its end mark kept.
    const size_t got = file.read(buffer.data(), buffer.size() - 1);
    buffer[std::min(got, buffer.size() - 1)] = '\0';
    return parse_credits(buffer.data());
}

credits_page::credits_page() : slide_page("mainmenu\\credits.bmp", &g_main_menu_page) { flags = 0; }

credits_page::~credits_page() { delete_lines(); }

int32_t credits_page::line_height() const {
    return shared_menu_font != nullptr ? shared_menu_font->line_height() : 0;
}

void credits_page::open() {
    page::open();
    set_shared_menu_font(new plain_font("stencils\\velbonl", 0, 0));
    delete_lines();
    const std::vector<credit_line> credits = read_credits("misc\\credits.lst");
    line_count = static_cast<int32_t>(credits.size());
    for (const credit_line& credit : credits) {
        message_box* box = message_box::create(credit.text.c_str(), this, 0, 0, window::centred,
                                               credit.heading ? colour_grey : colour_white, nullptr);
        box->bring_to_front();
        lines.push_back(box);
    }
    place_lines();
    // Taken last, so the time spent loading does not count as scrolling time.
    last_step = host::time_ms();
}

void credits_page::place_lines() {
    const int32_t h = line_height();
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i]->move_to(centre_x, first_line_y + static_cast<int32_t>(i) * h);
        lines[i]->set_visible(true);
    }
}

void credits_page::update() {
    const int32_t h = line_height();
    const uint32_t now = host::time_ms();
    if (h <= 0 || lines.empty()) return;
    const float d = static_cast<float>(now - last_step) * static_cast<float>(h) * 0.001f;
    // The speed is one line height a second. With a height of 20, 49 ms give 0.98 and nothing
    // moves; last_step stays, so the time adds up, and at 51 ms the lines move one pixel.
    if (d >= 1.0f) {
        const auto s = static_cast<int32_t>(d);
        last_step = now;
        // The column the lines roll in, widened to the widest line: a line
        // wider than the column would leave its ends behind.
        int32_t left = column_left;
        int32_t right = column_right;
        for (message_box* box : lines) {
            // y0 is the top edge but move_to places the centre of these boxes, hence the added
            // half height.
            box->move_to(centre_x, box->y0 - s + (box->y1 - box->y0) / 2);
            left = std::min(left, box->x0);
            right = std::max(right, box->x1);
        }
        if (lines.back()->y1 < 0) place_lines();
        rect column{};
        add_dirty_rect(column.set(left, 0, right, screen_bottom));
    }
    // Nothing moves before the next whole pixel is due.
    g_page_next_change = last_step + static_cast<uint32_t>(1000 / h) + 1;
}

void credits_page::delete_lines() {
    for (message_box* box : lines) delete box;
    // Emptying the list lets the destructor run after close without deleting a box twice.
    lines.clear();
    line_count = 0;
}

void credits_page::close() {
    stop_all_sounds();
    delete_lines();
}
