#include "frontend/tavmenus.h"

#include "core/page.h"

namespace {

// TODO: the logo slide chain replaces this; for now the program starts and
// ends at once.
class closing_page : public page {
public:
    closing_page() : page("") {}
    void update() override { go_to(nullptr); }
};

closing_page g_closing_page;

}  // namespace

page* g_first_page = &g_closing_page;
