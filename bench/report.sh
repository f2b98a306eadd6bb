#!/usr/bin/env bash
# Runs the benchmarks and writes their figures as one table.
#   report.sh NATIVE_BENCH WINE_BENCH_EXE WINE_BENCH64_EXE REPORT.md
# NATIVE_BENCH is the Google Benchmark program of the native-release build,
# WINE_BENCH_EXE and WINE_BENCH64_EXE the loop program of the windows and
# windows64 builds (run under Wine: the caller starts the display and the
# sound sink). The table goes to standard output and, with how it was
# measured, to REPORT.md.
set -euo pipefail
native_bench=$1
wine_bench=$2
wine_bench64=$3
report=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$report")
mkdir -p "$work"

printf 'bench: native figures (Google Benchmark, 5 repetitions, medians)\n' >&2
"$native_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv >"$work/native.csv" 2>"$work/native.log"
printf 'bench: Wine figures (rounds of each side interleaved, medians)\n' >&2
(cd "$(dirname "$wine_bench")" && "$here/../cmake/wine-run" "./$(basename "$wine_bench")") |
  tr -d '\r' >"$work/wine.tsv"
printf 'bench: the same with the 64-bit DLL\n' >&2
(cd "$(dirname "$wine_bench64")" && "$here/../cmake/wine-run" "./$(basename "$wine_bench64")") |
  tr -d '\r' >"$work/wine64.tsv"

declare -A native calls wine
# name_median,iterations,real_time,cpu_time,time_unit,bytes_per_second,
# items_per_second,label,error_occurred,error_message,calls: real time in ns.
while IFS=, read -r name _ real _ unit _ _ _ _ _ count; do
  name=${name//\"/}
  [[ $name == *_median ]] || continue
  case $unit in
    ns) factor=1 ;; us) factor=1000 ;; ms) factor=1000000 ;; *) factor=1 ;;
  esac
  native[${name%_median}]=$(awk -v t="$real" -v f="$factor" 'BEGIN { printf "%.3f", t * f }')
  calls[${name%_median}]=$(awk -v c="$count" 'BEGIN { printf "%d", c }')
done <"$work/native.csv"
# wine[] holds the figures of one Wine run at a time.
read_wine() {  # tsv
  wine=()
  while IFS=$'\t' read -r kind name value; do
    [ "$kind" = wine ] && wine[$name]=$value
  done <"$1"
  return 0
}

# A time in ns, in the unit that reads best.
duration() {
  [ -n "${1:-}" ] || { printf -- '—'; return; }
  awk -v t="$1" 'BEGIN {
    if (t < 1000) printf "%.0f ns", t; else if (t < 1e6) printf "%.2f µs", t / 1e3;
    else printf "%.1f ms", t / 1e6 }'
}
# A native figure and the simulated platform calls it includes.
native_figure() {
  [ -n "${native[$1]:-}" ] || { printf -- '—'; return; }
  local n=${calls[$1]:-0}
  printf '%s (%s call%s)' "$(duration "${native[$1]}")" "$n" "$([ "$n" = 1 ] || printf s)"
}
# The first time less the second, in the unit that reads best.
difference() {
  [ -n "${1:-}" ] && [ -n "${2:-}" ] || { printf -- '—'; return; }
  local d
  d=$(awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }')
  if [ "${d#-}" = "$d" ]; then printf '+'; else printf -- '-'; fi
  duration "${d#-}"
}
ratio() {
  [ -n "${1:-}" ] && [ -n "${2:-}" ] || { printf -- '—'; return; }
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'
}
percent() {
  [ -n "${1:-}" ] || { printf -- '—'; return; }
  awk -v r="$1" 'BEGIN { printf "%+.1f %%", r * 100 }'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }

table() {
  row 'Measure' 'Native, simulated platform (its calls)' 'Wine, real winmm and user32' 'Goal'
  row '---' '---:' '---:' '---'
  row '"MCIR" per call' "$(native_figure "Mcir")" "$(duration "${wine[MCIR]:-}")" 'native under 100 ns'
  row '"MCIE" per call' "$(native_figure "Mcie")" "$(duration "${wine[MCIE]:-}")" ''
  row '"RESZ" per call' "$(native_figure "Resz")" "$(duration "${wine[RESZ]:-}")" ''
  row '"MCI " status query through the module' "$(native_figure "MCI status")" \
    "$(duration "${wine[MCI status through the module]:-}")" ''
  row '  of which str-mgr finds the end of the command' \
    "$(duration "${native[str-mgr FindLastNonSpace of a command]:-}")" '—' ''
  row 'the same query, mciSendStringA directly' '—' \
    "$(duration "${wine[MCI status, mciSendStringA directly]:-}")" ''
  row '"MCI ": what the module adds' '—' "$(percent "${wine[MCI overhead]:-}")" 'at most +3 %'
  row '"AAVI" replay of the open clip' "$(native_figure "AAVI replay")" \
    "$(duration "${wine[AAVI replay]:-}")" ''
  row '"AAVI" reopen (another clip)' "$(native_figure "AAVI reopen")" \
    "$(duration "${wine[AAVI reopen]:-}")" ''
  row '"AAVI" replay / reopen' "$(ratio "${native[AAVI replay]:-}" "${native[AAVI reopen]:-}")" \
    "${wine[AAVI replay/reopen]:-—}" 'at most 0.5'
  row '"AWAV" replay, tone ended' "$(native_figure "AWAV replay")" \
    "$(duration "${wine[AWAV replay, tone ended]:-}")" ''
  row '"AWAV" reopen, tone ended' "$(native_figure "AWAV reopen")" \
    "$(duration "${wine[AWAV reopen, tone ended]:-}")" ''
  row '"AWAV" replay / reopen, tone ended' \
    "$(ratio "${native[AWAV replay]:-}" "${native[AWAV reopen]:-}")" \
    "${wine[AWAV replay/reopen, tone ended]:-—}" 'at most 0.5'
  row '"AWAV" replay, tone still playing' "$(native_figure "AWAV replay while playing")" \
    "$(duration "${wine[AWAV replay, tone playing]:-}")" ''
  row '"AWAV" reopen, tone still playing' "$(native_figure "AWAV reopen while playing")" \
    "$(duration "${wine[AWAV reopen, tone playing]:-}")" ''
  row '"AWAV" replay / reopen, tone still playing' \
    "$(ratio "${native[AWAV replay while playing]:-}" "${native[AWAV reopen while playing]:-}")" \
    "${wine[AWAV replay/reopen, tone playing]:-—}" 'at most 0.5'
  row '"AWAV" replay: what a tone still playing adds' '—' \
    "$(difference "${wine[AWAV replay, tone playing]:-}" "${wine[AWAV replay, tone ended]:-}")" \
    'at most 20 ms'
  row '"AWAV" reopen: what a tone still playing adds' '—' \
    "$(difference "${wine[AWAV reopen, tone playing]:-}" "${wine[AWAV reopen, tone ended]:-}")" \
    'at most 20 ms'
  row '"AWAV" replay straight after the last one' '—' \
    "$(duration "${wine[AWAV replay, straight after the last]:-}")" ''
  row 'QVP_wndProc, a message passed on' "$(native_figure "QVP_wndProc other message")" '—' ''
  row 'QVP_wndProc, WM_PAINT' "$(native_figure "QVP_wndProc WM_PAINT")" '—' ''
  row 'QVP_wndProc, WM_SIZE' "$(native_figure "QVP_wndProc WM_SIZE")" '—' ''
  row 'one simulated platform call (in each native figure)' \
    "$(duration "${native[SimulatedPlatformCall]:-}")" '—' ''
}

# The table with the 32-bit DLL's Wine figures, and beside them the 64-bit
# DLL's: the same rows made from the other run, their Wine cells added.
tables() {
  local narrow wide
  read_wine "$work/wine.tsv"
  narrow=$(table)
  read_wine "$work/wine64.tsv"
  wide=$(table)
  awk -F'|' -v OFS='|' 'NR == FNR { cell[FNR] = $4; next }
    FNR == 1 { $4 = " Wine, 32-bit DLL "; cell[1] = " Wine, 64-bit DLL " }
    { $4 = $4 "|" cell[FNR]; print }' <(printf '%s\n' "$wide") <(printf '%s\n' "$narrow")
}

tables
{
  printf '# qvplayer benchmarks\n\n'
  tables
  cat <<'EOF'

Benchmarks, not tests: nothing fails on these figures.

- Native: Google Benchmark (`bench/native_bench.cpp`), the `native-release` build (optimised, no
  sanitizers), 5 repetitions of each, medians of the wall time per request. The module runs on the
  simulated platform, whose bookkeeping of each platform call (one simulated platform call, above)
  is part of every figure. There a tone that has ended is one played with "SWAV" (a simulated
  play that waits runs to its end); one still playing, with "AWAV".
- Wine: `bench/wine_bench.cpp`, the i686 DLL under Wine with the real winmm and user32, timed
  with QueryPerformanceCounter; the same program built for x86-64 times the 64-bit DLL. The two sides of each comparison run in alternating rounds (which
  side goes first alternates too); each figure is the median of its rounds. "MCI " sends
  `status <alias> length` for an open wave device through the module and straight to
  mciSendStringA, 201 rounds of 400 calls each. "AAVI" (160 x 120 window) and "AWAV" replay the open
  clip or ask for the other of two clips, which closes and opens. "AWAV" is measured on a tone that
  has played to its end and on one that has played for 0.2 s and still sounds (21 rounds of one
  request each); what a playing tone adds is the difference of the two. Last, 3 rounds of 4
  replays straight after one another.
EOF
  printf '\nMachine: %s, %s cores; %s.\n' "$(uname -m)" "$(nproc)" "$(wine --version 2>/dev/null || echo wine)"
} >"$report"
printf 'bench: report in %s\n' "$report" >&2
