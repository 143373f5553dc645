#pragma once
// A menu page opened as the current page by hand, as the page machinery
// opens it (the page tests then run its frames), and closed again with its
// windows, the shared menu font and the page messages.
class page;

namespace test_support {

void open_page_by_hand(page& p);
void close_page_by_hand(page& p);

}  // namespace test_support
