#!/bin/sh
# Times the SHA-1 of a 1 GiB file with quorva-cli, openssl and sha1sum, one
# run each, and prints the throughput of each and quorva's ratio to openssl.
# Usage: bench/sha1_bench.sh [PATH-TO-quorva-cli] [SIZE-IN-MiB]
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
    echo "sha1_bench: quorva-cli not found; pass its path as the first argument" >&2
    exit 2
fi
size_mib=${2:-1024}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-sha1-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file="$work/data.bin"
head -c "$((size_mib * 1048576))" /dev/urandom > "$file"
# Read once so every tool starts from the page cache.
cat "$file" > /dev/null

now() { date +%s.%N; }

# time_tool NAME COMMAND...: runs the command once, prints its throughput and
# leaves the seconds in $seconds and the digest in $digest.
time_tool() {
    name=$1
    shift
    start=$(now)
    output=$("$@")
    end=$(now)
    seconds=$(echo "$end $start" | awk '{ printf "%.3f", $1 - $2 }')
    digest=$(printf '%s\n' "$output" | grep -oE '[0-9a-f]{40}' | head -n 1)
    mbps=$(echo "$size_mib $seconds" | awk '{ printf "%.0f", $1 * 1.048576 / $2 }')
    printf '%-10s %8s s %8s MB/s  %s\n' "$name" "$seconds" "$mbps" "$digest"
}

echo "file: $size_mib MiB"
time_tool quorva "$cli" sha1 "$file"
quorva_seconds=$seconds
quorva_digest=$digest

if command -v openssl > /dev/null 2>&1; then
    time_tool openssl openssl sha1 "$file"
    openssl_seconds=$seconds
    [ "$digest" = "$quorva_digest" ] || echo "openssl digest differs from quorva's" >&2
else
    openssl_seconds=
    echo "openssl    not installed"
fi

time_tool sha1sum sha1sum "$file"
[ "$digest" = "$quorva_digest" ] || echo "sha1sum digest differs from quorva's" >&2

if [ -n "$openssl_seconds" ]; then
    # Throughput ratio: above 1 means quorva is faster than openssl.
    echo "$openssl_seconds $quorva_seconds" |
        awk '{ printf "quorva/openssl throughput ratio: %.2f\n", $1 / $2 }'
fi
