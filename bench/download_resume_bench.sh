#!/bin/sh
# Times finishing a download that was cut at 90 %: continuing the part with a
# range request against fetching the whole body again (the same service with
# ranges switched off), with quorva-cli download against a local
# quorva-update-service. Two ways to be cut:
#   part left:   an earlier run ended with 90 % of the body in the part file;
#                the time is the run that finishes it.
#   cut in run:  the service breaks the first transfer at 90 % and the run
#                retries; the time is the whole run, the first 90 % included.
# Every run ends with the SHA-1 check of the whole file. Prints seconds, the
# body bytes the service sent and its GET and range-GET counts.
# Usage: bench/download_resume_bench.sh [BUILD-DIR] [SIZE-IN-MiB] [RATE-KB/s] [ROUNDS]
#   RATE-KB/s 0 (the default) leaves loopback unthrottled; otherwise the
#   service sends at most that many KB per second (its slow fault).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
size_mib=${2:-1024}
rate=${3:-0}
rounds=${4:-1}
cli=$build/tools/quorva-cli
service=$build/tools/update-service/quorva-update-service
for tool in "$cli" "$service"; do
    if [ ! -x "$tool" ]; then
        echo "download_resume_bench: $tool not found; pass the build folder as the first argument" >&2
        exit 2
    fi
done
command -v curl > /dev/null 2>&1 || {
    echo "download_resume_bench: curl is needed to read the service's /stats" >&2
    exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-resume-bench-XXXXXX")
service_pid=
cleanup() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2> /dev/null || true
        wait "$service_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

name=bench.part1.rar
size=$((size_mib * 1048576))
cut=$((size / 10 * 9))
mkdir -p "$work/catalog"
body=$work/catalog/$name
{
    printf 'Rar!'
    head -c "$((size - 4))" /dev/urandom
} > "$body"
digest=$(sha1sum "$body" | cut -c1-40)
cat > "$work/catalog/catalog.json" << EOF
{"products": {"BENCH": {"versions": ["TRV5"],
  "brands": [{"name": "B", "id": 1, "models": [{"name": "M", "id": 1}]}],
  "updates": [{"brand_id": 1, "model_id": 1, "version": "TRV5", "files": ["$name"]}]}}}
EOF

now() { date +%s.%N; }

# start_service: starts the service with the faults in $faults (and the
# throttle) and sets $port.
start_service() {
    set --
    for fault in $faults; do
        set -- "$@" --fault "$fault"
    done
    if [ "$rate" != 0 ]; then
        set -- "$@" --fault "slow=$rate"
    fi
    : > "$work/service.out"
    "$service" --catalog "$work/catalog" "$@" > "$work/service.out" 2> "$work/service.err" &
    service_pid=$!
    # The service digests the catalog before it listens.
    tries=0
    while ! grep -q '^listening on' "$work/service.out"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$service_pid" 2> /dev/null; then
            echo "download_resume_bench: the service did not start" >&2
            cat "$work/service.err" >&2
            exit 1
        fi
        sleep 0.1
    done
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/service.out")
}

stop_service() {
    kill "$service_pid"
    wait "$service_pid" 2> /dev/null || true
    service_pid=
}

# stat_of FIELD: the file's count FIELD in the service's /stats.
stat_of() {
    curl -s "http://127.0.0.1:$port/stats" | grep -o "\"$1\":[0-9]*" | head -n 1 | cut -d: -f2
}

# run LABEL WAY: WAY is "part" (a part of 90 % lies in the download folder)
# or "cut" (the service cuts the first transfer at 90 %); $faults are the
# service's further faults.
run() {
    label=$1
    way=$2
    rm -rf "$work/app"
    mkdir -p "$work/app/更新精靈"
    service_faults=$faults
    if [ "$way" = part ]; then
        head -c "$cut" "$body" > "$work/app/更新精靈/$name.partial"
    else
        faults="$faults drop-after=$cut faulty-requests=1"
    fi
    start_service
    faults=$service_faults
    # The body is read once so that every run takes it from the page cache.
    cat "$body" > /dev/null
    start=$(now)
    if "$cli" download --dest "$work/app" "http://127.0.0.1:$port/files/$name=$digest" \
        > "$work/cli.out" 2>&1; then
        result=ok
    else
        result=FAILED
    fi
    end=$(now)
    if [ "$result" = ok ] && ! cmp -s "$body" "$work/app/更新精靈/$name"; then
        result="FAILED (the file differs)"
    fi
    seconds=$(echo "$end $start" | awk '{ printf "%.2f", $1 - $2 }')
    sent=$(stat_of bytes_sent)
    mib=$(echo "$sent" | awk '{ printf "%.0f", $1 / 1048576 }')
    printf '%-34s %8s s %7s MiB sent  %s GET  %s range GET  %s\n' "$label" "$seconds" "$mib" \
        "$(stat_of get)" "$(stat_of range_get)" "$result"
    stop_service
}

if [ "$rate" = 0 ]; then
    echo "file: $size_mib MiB, cut at $cut bytes (90 %), loopback unthrottled"
else
    echo "file: $size_mib MiB, cut at $cut bytes (90 %), service at $rate KB/s"
fi
round=1
while [ "$round" -le "$rounds" ]; do
    faults=""
    run "part left, resumed" part
    faults="no-range"
    run "part left, started over" part
    faults=""
    run "cut in run, resumed" cut
    faults="no-range"
    run "cut in run, started over" cut
    round=$((round + 1))
done
