#pragma once
// What runs between the window's creation and the message loop, and the
// release of everything when the program ends.

// Decides whether frames go to the 3D rendering library.
void detect_3d_hardware();
// Brings every service into its starting state and reads the lists the front
// end offers; throws what its steps throw (a missing list is a file_error).
void start_up();
// Releases everything in a fixed order; runs once, when no page is left or
// the window is closed.
void shut_down();
