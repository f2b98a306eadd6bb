#!/usr/bin/env bash
# The zip a Windows user gets: CPack makes it afresh, it unpacks into one
# folder holding exactly the delivered files, each DLL is the build's, a PE
# image of its width with the module's exports and only system imports, and
# qvhost.exe runs the sample script from there under Wine; with the 64-bit
# build, x64\qvhost.exe runs it too, through the 64-bit DLL, to the same
# transcript.
#   package_test.sh CPACK OBJDUMP BUILD_DIR PACKAGE_NAME WINE_RUN [X64_BUILD_DIR]
# OBJDUMP is x86_64-w64-mingw32-objdump, which reads both widths.
set -euo pipefail
cpack=$1 objdump=$2 build=$3 name=$4 wine_run=$5 x64_build=${6:-}

work=$(mktemp -d /tmp/qvplayer-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { printf 'package_test: %s\n' "$*" >&2; exit 1; }

if [ -n "$x64_build" ]; then
  [ -f "$x64_build/bin/qvplayer.dll" ] ||
    fail "no 64-bit build in $x64_build: build the windows64 preset first"
fi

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
if [ -n "$x64_build" ]; then
  expected="$expected
$name/x64/qvhost.exe
$name/x64/qvplayer.dll"
fi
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

# The DLL as objdump -p reads it: its format and optional-header magic; the
# primary entry at ordinal 1 with no name; QVPLAYER and qvplayer one entry,
# QVP_wndProc another, no other names; imports from system DLLs only.
check_image() {  # dll format magic
  local dll=$1 format=$2 magic=$3 dump
  dump=$("$objdump" -p "$dll") || fail "$objdump cannot read $dll"
  grep -q "file format $format\$" <<<"$dump" || fail "$dll is not $format: $(grep 'file format' <<<"$dump")"
  grep -Eq "^Magic[[:space:]]+$magic" <<<"$dump" || fail "$dll: optional header is not $magic"
  local exports
  exports=$(awk '
    /^Export Address Table -- Ordinal Base/ { table = "eat"; base = $NF; next }
    /^\[Ordinal\/Name Pointer\] Table/ { table = "names"; next }
    /^$/ { table = "" }
    table == "eat" && /Export RVA/ { gsub(/[][+]/, " "); rva[$1] = $4; ordinal[$1] = $3 }
    table == "names" { gsub(/[][]/, " "); named[$1] = 1; print $2, "ordinal", ordinal[$1], "at", rva[$1] }
    END { for (i in rva) if (!(i in named)) print "(no name)", "ordinal", ordinal[i], "at", rva[i] }
  ' <<<"$dump" | LC_ALL=C sort)
  local at_upper at_lower at_proc at_first
  at_upper=$(awk '$1 == "QVPLAYER" { print $5 }' <<<"$exports")
  at_lower=$(awk '$1 == "qvplayer" { print $5 }' <<<"$exports")
  at_proc=$(awk '$1 == "QVP_wndProc" { print $5 }' <<<"$exports")
  at_first=$(awk '$1 == "(no" && $4 == 1 { print $6 }' <<<"$exports")
  [ "$(awk '$1 != "(no" { print $1 }' <<<"$exports" | tr '\n' ' ')" = "QVPLAYER QVP_wndProc qvplayer " ] ||
    fail "$dll: named exports are not QVPLAYER, QVP_wndProc, qvplayer:
$exports"
  [ -n "$at_first" ] && [ "$at_first" != "$at_upper" ] && [ "$at_first" != "$at_proc" ] ||
    fail "$dll: ordinal 1 is not a nameless entry of its own:
$exports"
  [ -n "$at_upper" ] && [ "$at_upper" = "$at_lower" ] && [ "$at_proc" != "$at_upper" ] ||
    fail "$dll: QVPLAYER and qvplayer are not one entry apart from QVP_wndProc:
$exports"
  local imports
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort | tr '\n' ' ')
  [ "$imports" = "kernel32.dll msvcrt.dll user32.dll winmm.dll " ] ||
    fail "$dll imports $imports, not kernel32, msvcrt, user32 and winmm alone"
  echo "package_test: ${dll#"$folder/"}: $format, exports $(tr '\n' ';' <<<"$exports"| sed 's/;$//; s/;/; /g'), imports $imports"
}
check_image "$folder/qvplayer.dll" pei-i386 '010b'
if [ -n "$x64_build" ]; then
  cmp -s "$folder/x64/qvplayer.dll" "$x64_build/bin/qvplayer.dll" || fail "x64/qvplayer.dll is not the 64-bit build's"
  check_image "$folder/x64/qvplayer.dll" pei-x86-64 '020b'
fi

# From the unpacked folder, as a user starts it: the DLL beside the host,
# the clips beside the script.
cd "$folder"
run_demo() {  # host transcript
  local status=0
  rm -f samples/screen.bmp
  "$wine_run" "$1" 'samples\demo.qvs' >"$work/raw" 2>&1 || status=$?
  tr -d '\r' <"$work/raw" >"$2"
  cat "$2"
  [ "$status" -eq 0 ] || fail "$1 samples\\demo.qvs ended with status $status"
  tail -n 1 "$2" | grep -q 'every status as expected' || fail "$1: the transcript does not end well"
  [ -s samples/screen.bmp ] || fail "$1: the demo saved no samples/screen.bmp"
}
run_demo qvhost.exe "$work/transcript"
if [ -n "$x64_build" ]; then
  run_demo 'x64\qvhost.exe' "$work/transcript64"
  diff "$work/transcript" "$work/transcript64" >&2 ||
    fail "the 64-bit DLL's transcript differs from the 32-bit one's"
fi
echo "package_test: $name.zip unpacks and runs"
