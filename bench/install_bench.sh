#!/bin/sh
# Times `quorva-cli install` of a 1 GiB card image (10,000 small files in 100
# folders and a few large files) onto an empty card folder against `cp -r` of
# the same tree, one run each, and prints both times and quorva's speed as a
# share of cp's (the target is 0.9 or more).
# Usage: bench/install_bench.sh [PATH-TO-quorva-cli]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-}
if [ -z "$cli" ]; then
    for candidate in "$here"/../build/tools/quorva-cli "$here"/../build*/tools/quorva-cli; do
        if [ -x "$candidate" ]; then
            cli=$candidate
            break
        fi
    done
fi
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "install_bench: quorva-cli not found; pass its path as the first argument" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-install-bench-XXXXXX")
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT INT TERM
image="$work/image/SDCard"
mkdir -p "$image/KT_Way/Maps" "$work/card-cp" "$work/card-quorva" "$work/appdata"

# 10,000 small files of 40 KiB: 100 folders of 100 pieces of one random block.
head -c $((100 * 40 * 1024)) /dev/urandom > "$work/block"
folder=0
while [ "$folder" -lt 100 ]; do
    mkdir -p "$image/KT_Way/Data/d$folder"
    (cd "$image/KT_Way/Data/d$folder" && split -b 40k -a 3 "$work/block" part)
    folder=$((folder + 1))
done
rm "$work/block"
# Four large files of 160 MiB.
for name in a b c d; do
    head -c $((160 * 1048576)) /dev/urandom > "$image/KT_Way/Maps/$name.pak"
done

files=$(find "$image" -type f | wc -l)
bytes=$(du -sb "$image" | cut -f1)
echo "image: $files files, $((bytes / 1048576)) MiB"

# Read once so both copies start from the page cache, and start each copy
# without dirty pages of the other.
find "$image" -type f -exec cat {} + > /dev/null
now() { date +%s.%N; }

sync
start=$(now)
cp -r "$image/." "$work/card-cp/"
end=$(now)
cp_seconds=$(echo "$end $start" | awk '{ printf "%.3f", $1 - $2 }')

sync
start=$(now)
XDG_DATA_HOME="$work/appdata" "$cli" install --card "$work/card-quorva" --image "$image" \
    > "$work/install.log"
end=$(now)
quorva_seconds=$(echo "$end $start" | awk '{ printf "%.3f", $1 - $2 }')

tail -n 2 "$work/install.log" | tr '\n' ' '
echo
if ! diff -r "$work/card-cp" "$work/card-quorva" > /dev/null; then
    echo "install_bench: the two cards differ" >&2
    exit 1
fi

mib=$((bytes / 1048576))
printf '%-10s %8s s %8s MiB/s\n' cp "$cp_seconds" \
    "$(echo "$mib $cp_seconds" | awk '{ printf "%.0f", $1 / $2 }')"
printf '%-10s %8s s %8s MiB/s\n' quorva "$quorva_seconds" \
    "$(echo "$mib $quorva_seconds" | awk '{ printf "%.0f", $1 / $2 }')"
# Above 1 means quorva is faster than cp.
echo "$cp_seconds $quorva_seconds" | awk '{ printf "quorva/cp speed ratio: %.2f\n", $1 / $2 }'
