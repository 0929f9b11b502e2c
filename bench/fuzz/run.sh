#!/bin/sh
# Builds a fuzzer from CMake (clang with libFuzzer, address and
# undefined-behaviour sanitizers) in a build folder of its own and runs it for
# a number of seconds.
# Usage: bench/fuzz/run.sh [xml|reply|signature|rar] [SECONDS] [WORK-FOLDER]
#   xml        CXMLFile::Load
#   reply      the version reply and the update list's records
#   signature  the reply signatures: parsing, the signed bytes, the check
#   rar        the RAR header reader
# The build folder is QUORVA_FUZZ_BUILD_DIR (default build-fuzz). The work
# folder (default: a temporary folder, removed afterwards) holds the corpus and
# any crash inputs; give one to keep them.
set -eu

target=xml
case "${1:-}" in
    xml | reply | signature | rar) target=$1; shift ;;
esac
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${QUORVA_FUZZ_BUILD_DIR:-$repo/build-fuzz}
cc=${CC_FUZZ:-clang}
cxx=${CXX_FUZZ:-clang++}

if ! command -v "$cxx" > /dev/null 2>&1; then
    echo "run.sh: $cxx not found; on Debian install the packages clang and libclang-rt-14-dev" >&2
    exit 2
fi

if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-$target-fuzz-XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
fi

program=${target}_fuzz
[ "$target" = rar ] && program=rar_headers_fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=$cc CXX=$cxx cmake -S "$repo" -B "$build" -DQUORVA_FUZZ=ON \
        -DQUORVA_WERROR="${QUORVA_WERROR:-OFF}" > "$work/configure.log" 2>&1 || {
        cat "$work/configure.log" >&2
        exit 1
    }
fi
cmake --build "$build" --target "$program" -j2 > "$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    exit 1
}

mkdir -p "$work/corpus" "$work/crashes"
options=
case $target in
    xml)
        options="-dict=$here/xml.dict"
        printf '<?xml version="1.0" encoding="utf-8"?><Reply><Version>A,B</Version><UpgradeFlag>1</UpgradeFlag><BrandModel>b,1,m,2</BrandModel><LatestVersion>Y</LatestVersion></Reply>' \
            > "$work/corpus/reply.xml"
        printf '<html><body>Error<br></body></html>' > "$work/corpus/error.html"
        printf "<a x='1'>t</a><b/>" > "$work/corpus/attribute.xml"
        printf '<hash>0123</hash><uri>http://h/a.part1.rar</uri>' > "$work/corpus/list.xml"
        ;;
    reply)
        options="-dict=$here/xml.dict"
        printf '\000<Reply><Version>TRV5,TR27</Version><UpgradeFlag>1</UpgradeFlag><BrandModel>b,1,m,2,c,3,n,4</BrandModel><LatestVersion>N</LatestVersion><ExecptionMsg>m</ExecptionMsg><APUrl>u</APUrl></Reply>' \
            > "$work/corpus/version.xml"
        printf '\001<hash>0123</hash><uri>http://h/TRV5MAPDATA24xx03.part1.rar</uri><hash>4</hash><uri>http://h/a.part2.rar</uri><hash>5</hash><uri>http://h/setup.exe</uri>' \
            > "$work/corpus/list.xml"
        ;;
    signature)
        # A well-formed document (64 zero bytes as the signature), request
        # values and a body.
        zeros=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==
        printf 'QUORVA-SIGNATURE 2\nkey-id: pub-2024.a\nsigned: 1700000000\nexpires: 1700604800\nsignature: %s\n\000PID\000X1\000Version\000TRV5\000<hash>1</hash>' \
            "$zeros" > "$work/corpus/document"
        printf 'QUORVA-SIGNATURE 2\nkey-id: k\nsigned: 1\nexpires: 2\nsignature: %s\n' "$zeros" \
            > "$work/corpus/bare"
        ;;
    rar)
        # The test archives, behind the two bytes that choose the volumes.
        for archive in "$repo"/tests/fixtures/rar/*.rar; do
            { printf '\000\000'; cat "$archive"; } > "$work/corpus/$(basename "$archive")"
        done
        ;;
esac

# shellcheck disable=SC2086
"$build/bench/fuzz/$program" -max_total_time="$seconds" -max_len=8192 $options \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus"
