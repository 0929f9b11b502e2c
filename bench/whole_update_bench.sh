#!/bin/sh
# Times one whole update of the demo card by the wizard, from the moment the
# download page shows to the moment the "更新完成" box shows, against the same
# work done with standard tools: curl of each update file from the same
# update service, sha1sum against the digests of its update list, libarchive's
# extraction of the volume set and of the single archive (archive_extract.c,
# since bsdtar cannot open a volume set), and cp -r of the card image onto the
# card after its old navigation data is removed (the driver's own files set
# aside and put back, as the wizard does). Rounds take turns (wizard, tools, wizard, tools, ...), each on a fresh
# copy of the card and an empty download folder; prints every round and the
# median ratio wizard/tools (the target is 1.2 or less).
# The wizard is the real quorva-wizard on the offscreen platform, driven by
# quorva-wizard-drive; the time it waits for the driver on the options page
# (page 11) is left out.
# Usage: bench/whole_update_bench.sh [BUILD-DIR]
#        QUORVA_BENCH_ROUNDS=N  rounds (default 3)
#        QUORVA_BENCH_SIZE=S    the update's size: large (1 GiB, default),
#                               small, or bytes with K/M/G
#        TMPDIR=/dev/shm        keeps the disk out of the figures
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
make_update="$build/tools/demo-update/quorva-demo-update"
service="$build/tools/update-service/quorva-update-service"
drive="$build/tools/wizard-drive/quorva-wizard-drive"
for tool in "$make_update" "$service" "$drive"; do
    if [ ! -x "$tool" ]; then
        echo "whole_update_bench: $tool not found; build first or pass the build folder" >&2
        exit 2
    fi
done
for tool in curl sha1sum cc; do
    if ! command -v "$tool" > /dev/null; then
        echo "whole_update_bench: $tool is needed" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-whole-update-bench-XXXXXX")
service_pid=
cleanup() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2> /dev/null || true
        wait "$service_pid" 2> /dev/null || true
    fi
    chmod -R u+w "$work" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

cc -O2 -o "$work/archive_extract" "$here/archive_extract.c" -larchive

size=${QUORVA_BENCH_SIZE:-large}
"$make_update" --size "$size" "$work/update" > "$work/update.txt"
update="$work/update"
bytes=$(cat "$update"/catalog/*.rar | wc -c)
echo "update: $(ls "$update/catalog" | grep -c '\.rar$') files, $((bytes / 1048576)) MiB;" \
    "card image: $(find "$update/image" -type f | wc -l) files," \
    "$(($(du -sb "$update/image" | cut -f1) / 1048576)) MiB"

# A publisher key of the bench's own: the wizard acts only on signed replies.
openssl genpkey -algorithm ed25519 -out "$work/publisher.pem" 2>/dev/null
openssl pkey -in "$work/publisher.pem" -pubout -out "$work/publisher.pub.pem"

# The service picks a free port and names it on its first line.
"$service" --catalog "$update/catalog" --signing-key "$work/publisher.pem" \
    > "$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    grep -qs '^listening on ' "$work/service.log" && break
    sleep 0.1
done
address=$(sed -n 's/^listening on //p' "$work/service.log" | head -n 1)
if [ -z "$address" ]; then
    echo "whole_update_bench: the update service did not start:" >&2
    cat "$work/service.log" >&2
    exit 1
fi
base="http://$address"

# The update list the wizard gets for the first model: digest and address of
# every file, in download order.
product=$(sed -n 's/^product_id=//p' "$work/update.txt")
model=$(sed -n 's/^model_code=//p' "$work/update.txt")
curl -sSf "$base/quorva/quorup_NewOBU.aspx?BID=1&MID=11&Version=$model&PID=$product" |
    tr -d '\r' | sed -n 's:.*<hash>\([0-9a-fA-F]*\)</hash><uri>\([^<]*\)</uri>.*:\1 \2:p' \
    > "$work/list"
if [ "$(wc -l < "$work/list")" -lt 2 ]; then
    echo "whole_update_bench: the update list names no files" >&2
    exit 1
fi
# The volume set's volumes, first to last, and the single archive.
navi=$(sed -n 's/^navi_folder=//p' "$work/update.txt")
volumes=$(awk '{ n = $2; sub(".*/", "", n); if (n ~ /\.part[0-9]+\.rar$/) print n }' "$work/list")
single=$(awk '{ n = $2; sub(".*/", "", n); if (n !~ /\.part[0-9]+\.rar$/) print n }' "$work/list")

# The driver's own files in the navigation folder, which the update keeps.
user_files="Save/QVAPOI17.dat Save/Recent17.dat MGpsInfo.inf PGpsInfo.inf CalibrationData.txt"

# The driver's road: that of scripts/demo with a stamp where the download
# page shows, around the options page and when the install says it is done.
cat > "$work/road.steps" << 'EOF'
timeout=900000
wait-page=1
click=ctl1
wait-page=2
click=ctl1
wait-page=3
click=ctl1
wait-page=4
click=ctl1
wait-page=6
click=ctl1
wait-page=7
stamp=download
wait-page=11
stamp=options
click=ctl1
wait-page=13
stamp=install
wait-box=更新完成
stamp=done
answer=ok
wait-page=13
click=ctl1000
wait-page=10
click=ctl1
wait-exit=0
EOF

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
stamp() { sed -n "s/^stamp $1 //p" "$2"; }

# The card after the wizard's update: the image's maps, the file outside the
# navigation data untouched. The tools' card must then equal it.
check_card() {
    if ! diff -r "$update/image/$navi/Maps" "$1/$navi/Maps" > /dev/null ||
        ! cmp -s "$update/card/Music/drive.mp3" "$1/Music/drive.mp3"; then
        echo "whole_update_bench: the wizard left a card that differs from the update" >&2
        exit 1
    fi
}

fresh_round() {
    rm -rf "$work/round"
    mkdir -p "$work/round"
    cp -a "$update/card" "$work/round/card"
}

run_wizard() {
    fresh_round
    if ! "$drive" --work "$work/round/wizard" --drive "E=$work/round/card" --service "$base" \
        --env "QUORVA_SIGNING_KEY=$work/publisher.pub.pem" --steps "$work/road.steps" > "$work/round/drive.log" 2>&1; then
        cat "$work/round/drive.log" >&2
        echo "whole_update_bench: the wizard did not finish the update" >&2
        exit 1
    fi
    log="$work/round/drive.log"
    first=$(seconds "$(stamp download "$log")" "$(stamp options "$log")")
    second=$(seconds "$(stamp install "$log")" "$(stamp done "$log")")
    wizard=$(awk -v a="$first" -v b="$second" 'BEGIN { printf "%.2f", a + b }')
    check_card "$work/round/card"
    # The wizard's card stays for comparison; its downloads and image go.
    rm -rf "$work/wizard-card" "$work/round/wizard/program"
    mv "$work/round/card" "$work/wizard-card"
    wizard_detail="download+extract $first s, install $second s"
}

run_tools() {
    fresh_round
    down="$work/round/download"
    image="$work/round/image"
    mkdir -p "$down" "$image/$navi/Maps"
    start=$(now)
    while read -r digest uri; do
        curl -sSf -o "$down/${uri##*/}" "$uri"
    done < "$work/list"
    fetched=$(now)
    awk '{ n = $2; sub(".*/", "", n); print $1 "  " n }' "$work/list" > "$down/SHA1SUMS"
    (cd "$down" && sha1sum --quiet -c SHA1SUMS)
    hashed=$(now)
    set --
    for volume in $volumes; do
        set -- "$@" "$down/$volume"
    done
    "$work/archive_extract" "$image/$navi/Maps" "$@"
    for archive in $single; do
        "$work/archive_extract" "$image" "$down/$archive"
    done
    extracted=$(now)
    # As the wizard does: the driver's files aside, the old navigation data
    # gone, the image copied, the driver's files back.
    card="$work/round/card"
    mkdir -p "$work/round/kept"
    (cd "$card/$navi" && cp --parents $user_files "$work/round/kept/")
    rm -rf "${card:?}/$navi"
    cp -r "$image/." "$card/"
    cp -r "$work/round/kept/." "$card/$navi/"
    done_at=$(now)
    tools=$(seconds "$start" "$done_at")
    if ! diff -r "$work/wizard-card" "$card" > "$work/round/card.diff"; then
        cat "$work/round/card.diff" >&2
        echo "whole_update_bench: the tools' card differs from the wizard's" >&2
        exit 1
    fi
    tools_detail="curl $(seconds "$start" "$fetched") s, sha1sum $(seconds "$fetched" "$hashed") s,"
    tools_detail="$tools_detail extract $(seconds "$hashed" "$extracted") s,"
    tools_detail="$tools_detail rm + cp -r $(seconds "$extracted" "$done_at") s"
}

rounds=${QUORVA_BENCH_ROUNDS:-3}
: > "$work/ratios"
: > "$work/wizard.times"
: > "$work/tools.times"
round=1
while [ "$round" -le "$rounds" ]; do
    run_wizard
    run_tools
    echo "$wizard" >> "$work/wizard.times"
    echo "$tools" >> "$work/tools.times"
    ratio=$(awk -v w="$wizard" -v t="$tools" 'BEGIN { printf "%.2f", w / t }')
    echo "$ratio" >> "$work/ratios"
    echo "round $round: wizard $wizard s ($wizard_detail)"
    echo "         tools  $tools s ($tools_detail)  wizard/tools $ratio"
    round=$((round + 1))
done
rm -rf "$work/round" "$work/wizard-card"
echo "median: wizard $(median < "$work/wizard.times") s, tools $(median < "$work/tools.times") s," \
    "ratio wizard/tools $(median < "$work/ratios") (target 1.2 or less)"
