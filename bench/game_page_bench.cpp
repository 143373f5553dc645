// The game page's frame of the courtyard fight at 640x480 in software, from
// the generated sample set: the first quest scene (the hero and the orc)
// built into a game and played on the game page for a second, then one
// frame render after another: the sky, the rooms from the camera, the limbs'
// shadow of the hero and the orc's blob, the health bars, the compass and
// the messages. Prints the time per frame. The whole loop runs the page as
// the program does (the paced step, the render and the present through
// SDL's real back end on its dummy driver) at a display rate of 60 Hz, and
// prints the share of one core it takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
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
#include "host/window.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/palette.h"
#include "ui/page.h"
#include "ui/window.h"
#include "tests/support/endless_match.h"

namespace {

class courtyard_play {
public:
    explicit courtyard_play(bool real_video = false) {
        host::use_virtual_clock(10000);
        if (real_video)
            host::use_real_video();
        else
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
    // One frame of the page loop, 1/60 s after the one before.
    void loop_frame() {
        tick_ = (tick_ + 1) % 3;
        host::advance_virtual_clock(tick_ == 0 ? 16 : 17);
        page* next = nullptr;
        g_draw_target = nullptr;
        g_screen.pixel_buffer->unlock();
        current_page->run_frame(next);
        pixels_ = g_screen.pixel_buffer->lock();
        view_ = std::make_unique<bitmap_imp>(pixels_, 640, 480, g_screen.pixel_buffer->pitch);
        g_draw_target = view_.get();
    }

private:
    uint8_t* pixels_ = nullptr;
    int32_t tick_ = 0;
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

void game_page_loop_60hz(benchmark::State& state) {
    if (!bench_support::use_sample_data("options/courtyard/swordbg.ban")) {
        state.SkipWithError("no sample set beside the benchmark");
        return;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    host::use_real_video();
    if (!host::create_window("Talvane", true)) {
        state.SkipWithError("no window on the dummy driver");
        return;
    }
    {
        courtyard_play play(true);
        for (auto _ : state) play.loop_frame();
        // Seconds per frame times 60 frames a second.
        state.counters["core_share"] =
            benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    host::destroy_window();
}
BENCHMARK(game_page_loop_60hz)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
