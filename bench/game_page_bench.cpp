// The game page's frame of the courtyard fight at 640x480 in software, from
// the generated sample set: the first quest scene (the hero and the orc)
// built into a game and played on the game page for a second, then one
// frame render after another: the sky, the rooms from the camera, the limbs'
// shadow of the hero and the orc's blob, the health bars, the compass and
// the messages. Prints the time per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/config/game_config.h"
#include "bench/sample_data.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/palette.h"
#include "ui/page.h"
#include "ui/window.h"
#include "tests/support/endless_match.h"

namespace {

class courtyard_play {
public:
    courtyard_play() {
        host::use_virtual_clock(10000);
        host::use_memory_video();
        init_color_matching();
        g_packs_on = 0;
        test_support::set_up_endless_match();
        game_config_object.set_video_mode(1);
        game_config_object.hero_shadow = 2;
        game_config_object.others_shadow = 0;
        game_config_object.overlays_key = 1;
        game_config_object.compass_key = 1;
        game_object = new game;
        game_object->load_level("scenes\\level1.scn", 0, nullptr);
        current_page = &g_game_pages[0];
        for (int32_t i = 0; i < 18; ++i) {
            host::advance_virtual_clock(56);
            page* next = nullptr;
            current_page->run_frame(next);
        }
        pixels_ = g_screen.pixel_buffer->lock();
        view_ = std::make_unique<bitmap_imp>(pixels_, 640, 480, g_screen.pixel_buffer->pitch);
        g_draw_target = view_.get();
    }
    ~courtyard_play() {
        g_draw_target = nullptr;
        g_screen.pixel_buffer->unlock();
        delete_page_windows(current_page);
        current_page->close();
        current_page->flags &= ~page::opened;
        current_page = nullptr;
        delete game_object;
        game_object = nullptr;
        melee_list.clear();
        g_screen.close();
        host::use_real_clock();
    }
    void frame() { game_object->render_frame(); }

private:
    uint8_t* pixels_ = nullptr;
    std::unique_ptr<bitmap_imp> view_;
};

void game_page_frame(benchmark::State& state) {
    if (!bench_support::use_sample_data("options/courtyard/swordbg.ban")) {
        state.SkipWithError("no sample set beside the benchmark");
        return;
    }
    courtyard_play play;
    for (auto _ : state) play.frame();
}
BENCHMARK(game_page_frame)->Unit(benchmark::kMillisecond);

}  // namespace
