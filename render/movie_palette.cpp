/*
 * Forwards palette changes from the movie side to palette_manager_object, where set_color alters
 * only the base palette until recompute and upload follow.
 */
#include "render/movie_palette.h"

#include "platform/movie_player.h"
#include "render/color_lookup.h"
#include "render/palette_manager.h"

namespace {

class palette_manager_sink final : public movie_palette {
public:
    void set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index) override {
        palette_manager_object.set_color(r, g, b, index);
    }
    void recompute(int32_t first, int32_t end) override { palette_manager_object.recompute(first, end); }
    void upload(int32_t first, int32_t end) override { palette_manager_object.upload(first, end); }
    const uint8_t* colour_lookup() override {
        // The table is rebuilt from the base palette on each call. The returned pointer refers to
        // this object's own storage, so a later call rewrites what it points to.
        lookup_.loaded = 0;
        lookup_.build(palette_manager_object.base);
        return lookup_.table.data();
    }

private:
    color_lookup lookup_;
};

palette_manager_sink g_sink;

}  // namespace

void connect_movie_palette() { set_movie_palette(&g_sink); }
