#!/bin/sh
# Serving the package files to many wizards at once: nginx over the site that
# `quorva-update-service publish` writes against quorva-update-service itself,
# on 127.0.0.1. CLIENTS transfers run at the same time (one curl process with
# --parallel) until CLIENTS x ROUNDS whole package files have been fetched or
# LIMIT seconds have passed. Each transfer is a connection of its own, as
# from separate wizards (KEEPALIVE=1 lets curl reuse connections instead).
# Prints, per server, the transfers done, those failed or not done, seconds,
# throughput and the median and 95th-percentile time of one transfer.
# Usage: bench/serve_bench.sh [BUILD-DIR] [CLIENTS] [ROUNDS] [SIZE-KiB] [LIMIT]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
clients=${2:-200}
rounds=${3:-5}
size_kib=${4:-1024}
limit=${5:-20}
connection="Connection: close"
[ "${KEEPALIVE:-0}" = 0 ] || connection="Connection: keep-alive"
service=$build/tools/update-service/quorva-update-service
if [ ! -x "$service" ]; then
    echo "serve_bench: $service not found; pass the build folder as the first argument" >&2
    exit 2
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)
if [ ! -x "$nginx" ]; then
    echo "serve_bench: nginx is not installed (Debian package nginx-light)" >&2
    exit 2
fi
command -v curl > /dev/null 2>&1 || {
    echo "serve_bench: curl is needed for the clients" >&2
    exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-serve-bench-XXXXXX")
chmod 755 "$work"
service_pid=
nginx_pid=
cleanup() {
    for pid in $service_pid $nginx_pid; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Four packages, so that the clients do not all read the same file.
mkdir -p "$work/catalog"
files=
for n in 1 2 3 4; do
    name=BENCHMAP2401xx0$n.part$n.rar
    { printf 'Rar!'; head -c "$((size_kib * 1024 - 4))" /dev/urandom; } > "$work/catalog/$name"
    files="$files${files:+, }\"$name\""
done
printf '%s\n' '{"products": {"BENCH": {"versions": ["TRV5"],' \
    '  "brands": [{"name": "B", "id": 1, "models": [{"name": "M", "id": 1}]}],' \
    "  \"updates\": [{\"brand_id\": 1, \"model_id\": 1, \"version\": \"TRV5\", \"files\": [$files]}]}}}" \
    > "$work/catalog/catalog.json"

"$service" --catalog "$work/catalog" > "$work/service.out" &
service_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$work/service.out" 2> /dev/null && break
    sleep 0.1
done
service_base=http://$(sed -n 's/^listening on //p' "$work/service.out")

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
nginx_base=http://127.0.0.1:$nginx_port
"$service" publish --catalog "$work/catalog" --out "$work/site" --base-url "$nginx_base" \
    --listen "127.0.0.1:$nginx_port" > /dev/null
mkdir -p "$work/nginx/temp"
{
    echo "worker_processes auto;"
    # As root the workers would otherwise run as nobody, who cannot read $work.
    [ "$(id -u)" -ne 0 ] || echo "user root root;"
    echo "pid $work/nginx/nginx.pid;"
    echo "events { worker_connections 4096; }"
    echo "http {"
    echo "    access_log off;"
    echo "    sendfile on;"
    for temp in client_body proxy fastcgi uwsgi scgi; do
        echo "    ${temp}_temp_path $work/nginx/temp/$temp;"
    done
    echo "    include $work/site/nginx.conf.example;"
    echo "}"
} > "$work/nginx/nginx.conf"
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
    -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do
    curl -s -o /dev/null "$nginx_base/files/" && break
    sleep 0.1
done

# One run against BASE: CLIENTS transfers at a time, CLIENTS x ROUNDS in all.
run() {
    base=$1
    total=$((clients * rounds))
    awk -v base="$base" -v total="$total" 'BEGIN {
        for (i = 0; i < total; i++) {
            n = i % 4 + 1
            printf "url = \"%s/files/BENCHMAP2401xx0%d.part%d.rar\"\noutput = \"/dev/null\"\n", base, n, n
        }
    }' > "$work/list"
    start=$(date +%s.%N)
    timeout "$limit" curl -s --no-progress-meter --parallel --parallel-immediate \
        --parallel-max "$clients" -H "$connection" \
        -w '%{http_code} %{size_download} %{time_total}\n' --config "$work/list" \
        > "$work/times" 2> /dev/null || true
    end=$(date +%s.%N)
    sort -k3,3g "$work/times" | awk -v start="$start" -v end="$end" -v expected="$total" '
        $1 != 200 { next }
        { n++; bytes += $2; t[n] = $3 }
        END {
            secs = end - start
            median = n ? t[int((n + 1) / 2)] : 0
            at = int(n * 0.95); if (at < n * 0.95) at++
            p95 = n ? t[at] : 0
            printf "%9d %6d %7.2f %9.1f %10.1f %10.1f\n", n, expected - n, secs,
                bytes / 1048576 / secs, median * 1000, p95 * 1000
        }'
}

echo "$clients clients at once, $((clients * rounds)) transfers of ${size_kib} KiB per server," \
    "at most $limit s, $connection"
printf '%-22s %9s %6s %7s %9s %10s %10s\n' server done failed seconds MiB/s median-ms p95-ms
printf '%-22s ' nginx
run "$nginx_base"
printf '%-22s ' quorva-update-service
run "$service_base"
