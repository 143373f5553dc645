#!/usr/bin/env bash
# The include check fails on a tree with one upward include and one OS header
# outside host/, names both, and passes once they are gone.
set -u
check=$1
tree=$(mktemp -d "${TMPDIR:-/tmp}/talvane_layers.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/shell" "$tree/platform" "$tree/host"
printf '#include "shell/shell.h"\n' > "$tree/base/a.cpp"
printf '#include <SDL.h>\n#include "base/a.h"\n' > "$tree/platform/b.cpp"
printf '#include <SDL.h>\n' > "$tree/host/c.cpp"
printf '#include "base/a.h"\n#include "platform/b.h"\n' > "$tree/shell/shell.h"
out=$(bash "$check" "$tree")
status=$?
fail=0
[ "$status" -eq 1 ] || { echo "expected status 1, got $status"; fail=1; }
grep -q 'base/a.cpp:1: base includes shell/shell.h' <<<"$out" || { echo "upward include not named"; fail=1; }
grep -q 'platform/b.cpp:1: platform includes the OS header <SDL.h>' <<<"$out" || { echo "OS header not named"; fail=1; }
grep -q 'host/c.cpp' <<<"$out" && { echo "host/ named for its OS header"; fail=1; }
printf '#include "base/a.h"\n' > "$tree/base/a.cpp"
printf '#include "base/a.h"\n' > "$tree/platform/b.cpp"
bash "$check" "$tree" >/dev/null || { echo "a clean tree failed"; fail=1; }
[ "$fail" -eq 0 ] && echo "ok"
exit "$fail"
