#!/bin/sh
# Extraction benchmarks, one run each:
#  1. a store-mode archive of one 1 GiB file (made with the fixture writer),
#     extracted by quorva-cli and by bsdtar; prints both times and quorva's
#     throughput ratio to bsdtar (target: 0.9 or more);
#  2. an archive of 5,000 small files: how many refresh notices the page would
#     get (about one per second of extraction, not one per file).
# Usage: bench/extract_bench.sh [BUILD-DIR] [SIZE-IN-MiB]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-}
if [ -z "$build" ]; then
    for candidate in "$here"/../build "$here"/../build*; do
        if [ -x "$candidate/tools/quorva-cli" ] &&
            [ -x "$candidate/tools/rar-fixture/quorva-rar-fixture" ]; then
            build=$candidate
            break
        fi
    done
fi
cli=$build/tools/quorva-cli
writer=$build/tools/rar-fixture/quorva-rar-fixture
if [ -z "$build" ] || [ ! -x "$cli" ] || [ ! -x "$writer" ]; then
    echo "extract_bench: quorva-cli and quorva-rar-fixture not found; pass the build folder" >&2
    exit 2
fi
command -v bsdtar > /dev/null 2>&1 || {
    echo "extract_bench: bsdtar (libarchive-tools) is needed" >&2
    exit 2
}
size_mib=${2:-1024}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-extract-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now() { date +%s.%N; }
elapsed() { echo "$2 $1" | awk '{ printf "%.3f", $1 - $2 }'; }

echo "== one file of $size_mib MiB, stored"
mkdir -p "$work/big"
head -c "$((size_mib * 1048576))" /dev/urandom > "$work/big/data.bin"
"$writer" "$work/big.rar" "$work/big" > /dev/null
rm -rf "$work/big"
# Both tools start from the page cache, each after the last one's writes are on disk.
cat "$work/big.rar" > /dev/null

mkdir -p "$work/out-bsdtar"
sync
start=$(now)
bsdtar -xf "$work/big.rar" -C "$work/out-bsdtar"
bsdtar_seconds=$(elapsed "$start" "$(now)")
rm -rf "$work/out-bsdtar"
sync

start=$(now)
"$cli" extract "$work/big.rar" "$work/out-quorva" > /dev/null
quorva_seconds=$(elapsed "$start" "$(now)")

printf 'bsdtar  %8s s %8s MB/s\n' "$bsdtar_seconds" \
    "$(echo "$size_mib $bsdtar_seconds" | awk '{ printf "%.0f", $1 * 1.048576 / $2 }')"
printf 'quorva  %8s s %8s MB/s\n' "$quorva_seconds" \
    "$(echo "$size_mib $quorva_seconds" | awk '{ printf "%.0f", $1 * 1.048576 / $2 }')"
echo "$bsdtar_seconds $quorva_seconds" |
    awk '{ printf "quorva/bsdtar throughput ratio: %.2f\n", $1 / $2 }'
rm -rf "$work/out-quorva" "$work/big.rar"
sync

echo "== 5000 small files"
mkdir -p "$work/small"
i=0
while [ $i -lt 5000 ]; do
    folder="$work/small/f$((i / 100))"
    [ -d "$folder" ] || mkdir -p "$folder"
    head -c $((200 + i % 3000)) /dev/urandom > "$folder/file$i.dat"
    i=$((i + 1))
done
"$writer" "$work/small.rar" "$work/small" > /dev/null
# quorva-cli prints "refresh notices: N, files: F, milliseconds: T" on stderr.
"$cli" extract --notices "$work/small.rar" "$work/out-small" 2> "$work/notices.txt" > /dev/null
cat "$work/notices.txt"
awk -F'[:,] *' '{ printf "%d refresh notices in %.2f s of extraction (about one a second: at most %d; one per file would be %d)\n",
    $2, $6 / 1000, int($6 / 1000) + 1, $4 }' "$work/notices.txt"
