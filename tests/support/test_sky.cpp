/*
 * Paints a panorama by formula, so sky tests need no picture file. Each pixel is ground or sky by
 * its height against a wavy hill line, with clouds and upright marks on top. The colours are
 * indices into the test palette, which must be installed separately.
 */
#include "tests/support/test_sky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "render/sky.h"
#include "tests/support/render_fixture.h"

namespace test_support {

void install_test_sky() {
    auto block = std::make_unique<uint8_t[]>(sky::panorama_width * sky::panorama_height);
    for (int32_t y = 0; y < sky::panorama_height; ++y)
        for (int32_t x = 0; x < sky::panorama_width; ++x) {
            // One turn is 1280 columns; the whole-number factors on the angle make the hill meet
            // itself there.
            const float a = static_cast<float>(x) * 2.0f * 3.14159265f / 1280.0f;
            const float hill = 215.0f - 18.0f * std::sin(3.0f * a) - 9.0f * std::sin(7.0f * a + 1.0f);
            uint8_t c = 0;
            if (static_cast<float>(y) > hill) {
                c = test_colour(2, std::max(4, 16 - (y - 215) / 12));
            } else {
                // Brightens downwards: row 100 gets 20, and from row 210 it stays at 31.
                c = test_colour(3, std::min(31, 10 + y / 10));
                const float cloud = std::sin(5.0f * a) * std::sin(static_cast<float>(y) * 0.09f);
                if (y > 90 && y < 160 && cloud > 0.8f) c = test_colour(0, 28);
            }
            if (x % 320 < 3 && static_cast<float>(y) > hill - 30.0f && static_cast<float>(y) <= hill) c = test_colour(1, 25);
            block[y * sky::panorama_width + x] = c;
        }
    sky_object.pixels = std::move(block);
}

}  // namespace test_support
