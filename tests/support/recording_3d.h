#pragma once
// The recording 3D library in place of the real ones, over in-memory
// settings, choice dialogs, message boxes and window; everything put back
// when it goes.

namespace test_support {

class recording_3d {
public:
    recording_3d();
    ~recording_3d();
    recording_3d(const recording_3d&) = delete;
    recording_3d& operator=(const recording_3d&) = delete;

    // Chosen as "Recorder" through the registry and opened; the calls so far
    // forgotten. False when it could not be chosen or opened.
    static bool open();
};

}  // namespace test_support
