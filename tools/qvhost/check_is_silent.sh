#!/usr/bin/env bash
# qvhost /check plays nothing aloud: a recording of the null sink's monitor
# holds next to nothing while it checks a 3 s tone, and the tone itself while
# qvhost plays it with "SWAV", which proves the recording hears.
#   check_is_silent.sh WINE_RUN
# Runs in the folder of qvhost.exe, with the test clips in clips\; needs the
# services of cmake/services.sh (PULSE_SERVER, DISPLAY, WINEPREFIX).
set -euo pipefail

wine_run=$1
clip='clips\tone_long.wav'  # 3 s, 550 Hz at half of full scale
rate=22050

fail() { printf 'check_is_silent: FAIL: %s\n' "$*" >&2; exit 1; }
say() { printf 'check_is_silent: %s\n' "$*"; }

work=$(mktemp -d /tmp/qvhost-silent.XXXXXX)
# shellcheck source=../../tests/windows/sink_recording.sh
source "$(dirname "$0")/../../tests/windows/sink_recording.sh"

loud_samples() {  # file
  local samples peak loud
  read -r samples peak loud < <(measure "$1")
  echo "$loud"
}

run_host() {  # transcript arguments...
  local transcript=$1 status=0
  shift
  "$wine_run" qvhost.exe "$@" >"$transcript" 2>&1 || status=$?
  tr -d '\r' <"$transcript"
  [ "$status" -eq 0 ] || fail "qvhost $* ended with status $status"
}

start_recording "$work/check.raw"
run_host "$work/check.txt" /check "$clip"
stop_recording 0.5  # what is still on its way to the sink
grep -q '  wave    0  3000 ms' "$work/check.txt" || fail "the check did not find the tone playable"
check_loud=$(loud_samples "$work/check.raw")
say "checking the 3 s tone: $check_loud samples above a tenth of full scale"

start_recording "$work/play.raw"
run_host "$work/play.txt" "SWAV $clip"
stop_recording 0.5  # what is still on its way to the sink
play_loud=$(loud_samples "$work/play.raw")
say "playing it: $play_loud samples above a tenth of full scale"

# The recording hears the tone when it plays: at least 2 s of its 3 s.
[ "$play_loud" -ge $((rate * 2)) ] || fail "the recording holds only $play_loud loud samples of the played tone"
# An instant of it may reach the sink before the check pauses it; a check
# that lets it play on is heard for seconds.
[ "$check_loud" -lt "$rate" ] || fail "the check let the tone sound for $check_loud samples (1 s is $rate)"
say "ok"
