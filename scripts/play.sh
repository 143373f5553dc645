#!/usr/bin/env bash
# Builds the game and its sample data, then runs it. Extra arguments go to
# the game (for example: -window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
mkdir -p "$build"
# The build says nothing unless it fails; then its log is shown (and kept).
log="$build/play-build.log"
[ -x "$build/talvane" ] || echo "Building Talvane and its sample data: a few minutes the first time."
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF -DTALVANE_BENCH=OFF &&
       cmake --build "$build" -j"$(nproc)" --target talvane sample_data; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed; its log is $log" >&2
  exit 1
fi
# The sample run keeps its settings beside the build (the generator names the
# second data root there); set XDG_CONFIG_HOME to use your own instead.
export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$build/config}"
exec "$build/talvane" "$@"
