#!/usr/bin/env bash
# The zip a Windows user gets: CPack makes it afresh, it unpacks into one
# folder holding exactly the delivered files, and qvhost.exe runs the
# sample script from there under Wine.
#   package_test.sh CPACK BUILD_DIR PACKAGE_NAME WINE_RUN
set -euo pipefail
cpack=$1 build=$2 name=$3 wine_run=$4

work=$(mktemp -d /tmp/qvplayer-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { printf 'package_test: %s\n' "$*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
zip="$work/package/$name.zip"
[ -f "$zip" ] || fail "no $name.zip: $(ls "$work/package")"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
expected="$name/README.txt
$name/qvhost.exe
$name/qvplayer.dll
$name/qvplayer.h
$name/samples/chime.wav
$name/samples/demo.qvs
$name/samples/testcard.avi"
actual=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the zip holds:
$actual
instead of:
$expected"

folder="$work/unpacked/$name"
cmp -s "$folder/qvplayer.dll" "$build/bin/qvplayer.dll" || fail "qvplayer.dll is not the build's"
lines=$(wc -l <"$folder/README.txt")
crlf=$(grep -c $'\r$' "$folder/README.txt" || true)
[ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "README.txt: $crlf of $lines lines end in CRLF"

# From the unpacked folder, as a user starts it: the DLL beside the host,
# the clips beside the script.
cd "$folder"
status=0
"$wine_run" qvhost.exe 'samples\demo.qvs' >"$work/transcript" 2>&1 || status=$?
tr -d '\r' <"$work/transcript"
[ "$status" -eq 0 ] || fail "qvhost.exe samples\\demo.qvs ended with status $status"
tail -n 1 "$work/transcript" | grep -q 'every status as expected' || fail "the transcript does not end well"
[ -s samples/screen.bmp ] || fail "the demo saved no samples/screen.bmp"
echo "package_test: $name.zip unpacks and runs"
