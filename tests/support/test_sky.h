#pragma once
// A sky panorama in the test palette's hues for golden frames: a blue sky
// brightening towards a band of hills, darker ground below, a few clouds,
// and a marker post every quarter turn that shows the heading.
namespace test_support {

// Installs it as the sky's panorama; sky_object.release() takes it away.
void install_test_sky();

}  // namespace test_support
