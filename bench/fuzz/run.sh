#!/bin/sh
# Builds the CXMLFile::Load fuzz target with clang's libFuzzer (plus address
# and undefined-behaviour sanitizers) and runs it for a number of seconds.
# Usage: bench/fuzz/run.sh [SECONDS] [WORK-FOLDER]
# The work folder (default: a temporary folder, removed afterwards) holds the
# binary, the corpus and any crash inputs; give one to keep them.
set -eu

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cxx=${CXX_FUZZ:-clang++}

if ! command -v "$cxx" > /dev/null 2>&1; then
    echo "run.sh: $cxx not found; on Debian install the packages clang and libclang-rt-14-dev" >&2
    exit 2
fi

if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-xml-fuzz-XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
fi

"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$repo/src" "$here/xml_fuzz.cpp" "$repo/src/service/xml_file.cpp" -o "$work/xml_fuzz"

# Seeds: a service reply, an error page and a few edge cases.
mkdir -p "$work/corpus" "$work/crashes"
printf '<?xml version="1.0" encoding="utf-8"?><Reply><Version>A,B</Version><UpgradeFlag>1</UpgradeFlag><BrandModel>b,1,m,2</BrandModel><LatestVersion>Y</LatestVersion></Reply>' \
    > "$work/corpus/reply.xml"
printf '<html><body>Error<br></body></html>' > "$work/corpus/error.html"
printf "<a x='1'>t</a><b/>" > "$work/corpus/attribute.xml"
printf '<hash>0123</hash><uri>http://h/a.part1.rar</uri>' > "$work/corpus/list.xml"

"$work/xml_fuzz" -max_total_time="$seconds" -max_len=8192 -dict="$here/xml.dict" \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus"
