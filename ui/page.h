#pragma once
// Every screen of the program is a page; exactly one is current. The message
// loop runs the current page one frame per pass; a page leaves by naming its
// target with go_to, and the target becomes current in the same pass.
#include <array>
#include <cstdint>
#include <string>

#include "base/name_string.h"
#include "base/rect.h"
#include "render/animbmp.h"

class bitmap_imp;
class glyph_set;
class window;

class page {
public:
    // flags
    static constexpr uint32_t leaving = 1;         // leave at the end of this frame
    static constexpr uint32_t redraw_all = 2;      // redraw the whole page
    static constexpr uint32_t opened = 4;
    static constexpr uint32_t keep_tables = 8;     // no translucency table reload on a palette change
    static constexpr uint32_t in_game = 16;

    explicit page(const char* page_name);
    virtual ~page();
    page(const page&) = delete;
    page& operator=(const page&) = delete;

    virtual void open();
    virtual void close();
    // Returns 1 when the page left; next is then its target (null: quit).
    int32_t run_frame(page*& next);
    virtual int32_t mouse_moved(int32_t x, int32_t y);
    virtual int32_t mouse_pressed(int32_t x, int32_t y);
    virtual int32_t typed_char(int32_t key);
    virtual void dispatch_message();
    virtual void add_dirty_rect(const rect& r);
    virtual void draw();
    virtual void update();
    virtual void handle_message(const name_string& message);
    // False while the page's keys must wait in the queue (a menu still
    // sliding in, whose items are not shown yet).
    virtual bool takes_keys() const { return true; }

    void go_to(page* target_page);
    void redraw();
    void set_background_name(const char* new_name);
    static int32_t background_width();
    static int32_t background_height();

    std::string name;  // also the name of the page's background picture; empty: none
    page* target = nullptr;
    page* next = nullptr;  // for derived pages (the slides keep their following page here)
    uint32_t flags = 0;
};

constexpr int32_t page_message_capacity = 32;
constexpr int32_t dirty_rect_capacity = 256;

struct page_message_ring {
    std::array<name_string, page_message_capacity> slots{};
    int32_t head = 0;
    int32_t count = 0;
};

struct dirty_rect_list {
    std::array<rect, dirty_rect_capacity> rects{};
    int32_t count = 0;
};

extern page* current_page;
// The menu font: "mainmenu\alphabe" in its four colours, made by the first
// page open, owned here.
extern glyph_set* shared_menu_font;
// The current page's background, or none. Owned here; a plain pointer because
// the static pages are destroyed at exit in no order with other statics.
extern animbmp* page_background;
// What page and window draws go to during a frame: a view over the locked
// screen surface, none between frames.
extern bitmap_imp* g_draw_target;
extern std::array<char, 256> g_last_page_name;
extern int32_t g_key_colour;
extern int32_t g_palette_pending;
extern int32_t g_skip_palette_blackout;
extern window* g_pending_repaint_window;
extern int32_t g_keys_to_page_off;
extern int32_t g_page_run_count;
extern page_message_ring g_page_messages;
extern dirty_rect_list g_dirty_rects;
// The last frame changed nothing on the screen and took no key or message:
// the loop may wait for the next event before the next frame.
extern int32_t g_page_frame_still;
// A page that knows when it next needs a frame (host::time_ms) says so in its
// update; 0 (each frame's start) when it may change at any frame.
extern uint32_t g_page_next_change;

page* get_current_page();
// A message with empty text and value 0 is ignored; with the ring full a
// further message is dropped.
void post_page_message(name_string message);
void suppress_forced_present();
// Deletes the previous shared menu font and keeps this one.
void set_shared_menu_font(glyph_set* font);
// Number of page objects alive.
int32_t page_count();
