#pragma once
// The menu pages of the front end.

class page;

// The first page of the program; the start-up loader makes it current.
extern page* g_first_page;
