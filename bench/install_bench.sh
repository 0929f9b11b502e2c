#!/bin/sh
# Times `quorva-cli install` of a 1 GiB card image (10,000 small files in 100
# folders and a few large files) onto an empty card folder against `cp -r` of
# the same tree, and prints both times and quorva's speed as a share of cp's
# (the target is 0.9 or more).
# Usage: bench/install_bench.sh [PATH-TO-quorva-cli]
#        QUORVA_BENCH_ROUNDS=N (default 6) sets the number of rounds.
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
mkdir -p "$image/KT_Way/Maps"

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

now() { date +%s.%N; }
seconds_since() { echo "$(now) $1" | awk '{ printf "%.3f\n", $1 - $2 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { sort -n | head -n 1; }

# Each copy starts on an empty card with no dirty pages and the image in the
# page cache (this machine drops clean pages on its own); the card of the
# previous copy is removed first, so both find the same memory free.
fresh_card() {
    rm -rf "$work/card" "$work/appdata"
    mkdir -p "$work/card" "$work/appdata"
    sync
    find "$image" -type f -exec cat {} + > /dev/null
}

copy_with_cp() {
    fresh_card
    start=$(now)
    cp -r "$image/." "$work/card/"
    seconds_since "$start" >> "$work/cp.times"
}

copy_with_quorva() {
    fresh_card
    start=$(now)
    XDG_DATA_HOME="$work/appdata" "$cli" install --card "$work/card" --image "$image" \
        > "$work/install.log"
    seconds_since "$start" >> "$work/quorva.times"
    if ! tail -n 2 "$work/install.log" | grep -q '^result=1$' ||
        ! diff -r "$image" "$work/card" > /dev/null; then
        tail -n 2 "$work/install.log" >&2
        echo "install_bench: the install failed or the card differs from the image" >&2
        exit 1
    fi
}

# On a virtual machine single timings vary by a factor of two and more, and
# which copy runs first matters. So: an even number of rounds, cp and quorva
# taking turns at going first; best and median times compared.
rounds=${QUORVA_BENCH_ROUNDS:-6}
round=0
: > "$work/cp.times"
: > "$work/quorva.times"
while [ "$round" -lt "$rounds" ]; do
    if [ $((round % 2)) -eq 0 ]; then
        copy_with_cp
        copy_with_quorva
    else
        copy_with_quorva
        copy_with_cp
    fi
    round=$((round + 1))
done
echo "cp times:     $(tr '\n' ' ' < "$work/cp.times")"
echo "quorva times: $(tr '\n' ' ' < "$work/quorva.times")"

mib=$((bytes / 1048576))
report() {
    cp_seconds=$($1 < "$work/cp.times")
    quorva_seconds=$($1 < "$work/quorva.times")
    printf '%-7s cp %7s s (%5s MiB/s)  quorva %7s s (%5s MiB/s)  quorva/cp speed ratio: %s\n' \
        "$1" "$cp_seconds" "$(echo "$mib $cp_seconds" | awk '{ printf "%.0f", $1 / $2 }')" \
        "$quorva_seconds" "$(echo "$mib $quorva_seconds" | awk '{ printf "%.0f", $1 / $2 }')" \
        "$(echo "$cp_seconds $quorva_seconds" | awk '{ printf "%.2f", $1 / $2 }')"
}
# Above 1 means quorva is faster than cp.
report best
report median
