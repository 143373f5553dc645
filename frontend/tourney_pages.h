#pragma once
// The tournament's pages and the result of every fight: the ladder of
// rounds (arena_thumbnail_page), the terrain choice of the arena page
// (arena_choice_page), the battle statistics shown after every arena,
// tournament and network fight, and the victory picture after the last
// round.
#include <cstdint>
#include <string>

#include "frontend/scroller_page.h"
#include "frontend/slide_pages.h"

class arena_thumbnail_page : public scroller_page {
public:
    arena_thumbnail_page();
    void open() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;
};

class arena_choice_page : public scroller_page {
public:
    arena_choice_page();
    void open() override;
    void update() override;
    void handle_message(const name_string& message) override;
};

class battle_stats_page : public fading_slide {
public:
    battle_stats_page();
    void open() override;
    void close() override;
    void update() override;
};

class tourney_victory_page : public fading_slide {
public:
    tourney_victory_page();
    void open() override;
};

extern arena_thumbnail_page g_arena_thumbnail_page;
extern arena_choice_page g_arena_choice_page;
extern battle_stats_page g_battle_stats_page;
extern tourney_victory_page g_tourney_victory_page;

// Set by the game step when the sole survivor is the player's fighter,
// cleared when the player's fighter dies; the statistics page reads and
// clears it. It lives with the game step (game/game_step.cpp).
extern int32_t g_player_won;

// The statistics text of slot i, as the battle statistics page shows it.
std::string battle_stats_text(int32_t slot);
