#!/usr/bin/env bash
# Names every include that points up the layers, and every OS header used
# outside host/. Layers, bottom to top:
#   host, base, platform, render, ui, the subsystems (world actors behaviour
#   events game frontend, which may include each other), shell, app.
# tools/, tests/, bench/ and fuzz/ may include anything.
# Usage: check_includes.sh <source root>
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

rank() {
    case "$1" in
        host) echo 0 ;;
        base) echo 1 ;;
        platform) echo 2 ;;
        render) echo 3 ;;
        ui) echo 4 ;;
        world|actors|behaviour|events|game|frontend) echo 5 ;;
        shell) echo 6 ;;
        app) echo 7 ;;
        *) echo -1 ;;
    esac
}

os_header='^(SDL|SDL2/|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|dlfcn\.h|poll\.h|netdb\.h|sys/|netinet/|arpa/|GL/|EGL/|libav|alsa/|X11/|windows\.h)'

found=0
while IFS= read -r file; do
    layer=${file%%/*}
    own=$(rank "$layer")
    [ "$own" -lt 0 ] && continue
    while IFS= read -r line; do
        number=${line%%:*}
        text=${line#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            target=${BASH_REMATCH[1]}
            top=${target%%/*}
            [ "$top" = "$target" ] && continue   # same-folder include
            other=$(rank "$top")
            if [ "$other" -gt "$own" ]; then
                echo "$file:$number: $layer includes $target from the layer above ($top)"
                found=1
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            target=${BASH_REMATCH[1]}
            if [ "$layer" != host ] && [[ $target =~ $os_header ]]; then
                echo "$file:$number: $layer includes the OS header <$target>; only host/ may"
                found=1
            fi
        fi
    done < <(grep -n '#[[:space:]]*include' "$file")
done < <(find host base platform render ui world actors behaviour events game frontend shell app \
            -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$found" -ne 0 ]; then
    echo "Includes must point down the layers."
    exit 1
fi
echo "Every include points down the layers."
