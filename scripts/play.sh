#!/usr/bin/env bash
# Builds the game and its sample data, then runs it. Extra arguments go to
# the game (for example: -window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF -DTALVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvane sample_data
# The sample run keeps its settings beside the build (the generator names the
# second data root there); set XDG_CONFIG_HOME to use your own instead.
export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$build/config}"
exec "$build/talvane" "$@"
