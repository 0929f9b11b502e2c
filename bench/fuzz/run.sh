#!/bin/sh
# Builds a fuzz target with clang's libFuzzer (plus address and
# undefined-behaviour sanitizers) and runs it for a number of seconds.
# Usage: bench/fuzz/run.sh [xml|reply] [SECONDS] [WORK-FOLDER]
#   xml    CXMLFile::Load
#   reply  the version reply and the update list's records
# The work folder (default: a temporary folder, removed afterwards) holds the
# binary, the corpus and any crash inputs; give one to keep them.
set -eu

target=xml
case "${1:-}" in
    xml | reply) target=$1; shift ;;
esac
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
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorva-$target-fuzz-XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
fi

flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$repo/src"
mkdir -p "$work/corpus" "$work/crashes"
if [ "$target" = xml ]; then
    # shellcheck disable=SC2086
    "$cxx" $flags "$here/xml_fuzz.cpp" "$repo/src/service/xml_file.cpp" -o "$work/fuzz"
    printf '<?xml version="1.0" encoding="utf-8"?><Reply><Version>A,B</Version><UpgradeFlag>1</UpgradeFlag><BrandModel>b,1,m,2</BrandModel><LatestVersion>Y</LatestVersion></Reply>' \
        > "$work/corpus/reply.xml"
    printf '<html><body>Error<br></body></html>' > "$work/corpus/error.html"
    printf "<a x='1'>t</a><b/>" > "$work/corpus/attribute.xml"
    printf '<hash>0123</hash><uri>http://h/a.part1.rar</uri>' > "$work/corpus/list.xml"
else
    sources=$(ls "$repo"/src/platform/*.cpp "$repo"/src/card/*.cpp "$repo"/src/service/*.cpp \
        "$repo"/src/install/file_utils.cpp "$repo"/src/app/*.cpp | grep -v 'Dlg\.cpp$')
    # shellcheck disable=SC2086
    "$cxx" $flags -DQUORVA_DEFAULT_SERVICE_BASE='"http://127.0.0.1:9"' -DQUORVA_VERSION_TEXT='"fuzz"' \
        "$here/reply_fuzz.cpp" $sources -lcurl -o "$work/fuzz"
    printf '\000<Reply><Version>TRV5,TR27</Version><UpgradeFlag>1</UpgradeFlag><BrandModel>b,1,m,2,c,3,n,4</BrandModel><LatestVersion>N</LatestVersion><ExecptionMsg>m</ExecptionMsg><APUrl>u</APUrl></Reply>' \
        > "$work/corpus/version.xml"
    printf '\001<hash>0123</hash><uri>http://h/TRV5MAPDATA24xx03.part1.rar</uri><hash>4</hash><uri>http://h/a.part2.rar</uri><hash>5</hash><uri>http://h/setup.exe</uri>' \
        > "$work/corpus/list.xml"
fi

"$work/fuzz" -max_total_time="$seconds" -max_len=8192 -dict="$here/xml.dict" \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus"
