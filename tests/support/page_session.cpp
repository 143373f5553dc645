/*
 * Opens a page as the current one and later takes it down, emptying the message ring both times so
 * that no message carries over.
 */
#include "tests/support/page_session.h"

#include "ui/page.h"
#include "ui/window.h"

namespace test_support {

void open_page_by_hand(page& p) {
    g_page_messages = page_message_ring{};
    current_page = &p;
    p.open();
    p.flags |= page::opened;
    p.target = nullptr;
}

void close_page_by_hand(page& p) {
    p.close();
    delete_page_windows(&p);
    set_shared_menu_font(nullptr);
    p.flags = 0;
    p.target = nullptr;
    current_page = nullptr;
    g_page_messages = page_message_ring{};
}

}  // namespace test_support
