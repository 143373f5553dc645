#!/usr/bin/env bash
# Builds everything (with the sanitizers) and runs every test; then builds the
# tests of code with threads under ThreadSanitizer and runs them again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVANE_SANITIZE=ON -DTALVANE_SHARED_LAYERS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
(
  cd "$build"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j"$(nproc)" --timeout 300
)

# Sound streaming, movies with sound, the flip thread and the network: only
# these test programs are built in the ThreadSanitizer tree.
threaded_tests=(
  host_audio_test
  platform_sound_system_test
  platform_sound_thread_test
  platform_sound_disk_test
  platform_music_test
  host_movie_test
  platform_avi_movie_test
  platform_rhx_movie_test
  platform_rhx_sound_test
  platform_flip_test
  platform_screen_test
  host_net_udp_test
  platform_net_session_test
  platform_net_transport_test
  platform_net_soak_test
  platform_net_end_to_end_test
)
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVANE_SANITIZE=OFF -DTALVANE_TSAN=ON -DTALVANE_BENCH=OFF -DTALVANE_SHARED_LAYERS=ON >/dev/null
cmake --build "$tsan" -j"$(nproc)" --target "${threaded_tests[@]}"
cd "$tsan"
# The other test programs are not built here: ctest lists them as not built.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j"$(nproc)" --timeout 300 -E '_NOT_BUILT$|^layers\.|^fuzz\.'
