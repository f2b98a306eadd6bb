#!/usr/bin/env bash
# The wave clips the module plays reach the sound system: a recording of the
# null sink's monitor holds silence while nothing plays, and a tone while
# play_wave.exe plays one with "SWAV"; a tone asked for again, while it plays
# or after a host paused it, plays again from its beginning to its end.
#   sound_reaches_sink.sh WINE_RUN PLAY_WAVE_EXE
# Needs the services of cmake/services.sh (PULSE_SERVER, DISPLAY, WINEPREFIX).
set -euo pipefail

wine_run=$1
play_wave=$2
clip=tone_long.wav  # 3 s, 550 Hz at half of full scale
rate=22050

fail() { printf 'sound_reaches_sink: FAIL: %s\n' "$*" >&2; exit 1; }
say() { printf 'sound_reaches_sink: %s\n' "$*"; }

work=$(mktemp -d /tmp/qvp-sound.XXXXXX)
# shellcheck source=sink_recording.sh
source "$(dirname "$0")/sink_recording.sh"

# Silence while nothing plays.
start_recording "$work/quiet.raw"
stop_recording 1
read -r samples peak loud < <(measure "$work/quiet.raw")
say "nothing playing: $samples samples, peak $peak"
[ "$samples" -ge $((rate / 2)) ] || fail "the recording of silence holds only $samples samples"
[ "$peak" -le 64 ] || fail "the sink is not silent while nothing plays (peak $peak)"

# The tone while the module plays it.
start_recording "$work/tone.raw"
set +e
"$wine_run" "$play_wave" "$clip"
played=$?
set -e
stop_recording 0.3
case $played in
  0) ;;
  2) fail "MCI error 265 on play: no sound sink is reachable (PulseAudio's null sink, PULSE_SERVER)" ;;
  *) fail "play_wave.exe could not play $clip (exit $played)" ;;
esac
read -r samples peak loud < <(measure "$work/tone.raw")
say "while playing: $samples samples, peak $peak, $loud samples above a tenth of full scale"
[ "$peak" -ge 8000 ] || fail "the tone did not reach the sink (peak $peak)"
# A 550 Hz sine stands above a tenth of its peak most of the time: of 3 s,
# at least 2 s' worth must have arrived.
[ "$loud" -ge $((rate * 2)) ] || fail "only $loud loud samples: the tone reached the sink for less than 2 s"

# Runs of 50 ms windows of a recording: S silence, L about 440 Hz, H about
# 880 Hz (zero crossings per window), e.g. "S10 L9 H31 L9 H51 S6".
runs() {  # file
  od -An -v -td2 -w2 "$1" | awk -v size=$((rate / 20)) '
    function emit(c) { if (c == last) count++; else { if (last != "") out = out " " last count; last = c; count = 1 } }
    { v = $1 < 0 ? -$1 : $1; if (v > peak) peak = v
      positive = $1 >= 0; if (n > 0 && positive != before) crossings++; before = positive; n++
      if (n == size) { emit(peak < 1000 ? "S" : crossings < 66 ? "L" : "H"); n = 0; peak = 0; crossings = 0 } }
    END { if (last != "") out = out " " last count; print substr(out, 2) }'
}
# The sounding runs: silences and runs under 3 windows (a window across a
# change of tone, a gap of the sink) left out, neighbours merged.
sounding() {  # runs
  printf '%s\n' $1 | awk '
    { c = substr($0, 1, 1); k = substr($0, 2) + 0; if (c == "S" || k < 3) next
      if (c == last) count += k; else { if (last != "") out = out " " last count; last = c; count = k } }
    END { if (last != "") out = out " " last count; print substr(out, 2) }'
}

# tone_two_part.wav: 0.4 s at 440 Hz, then 2.6 s at 880 Hz. Asked for again
# 2 s in (or paused 2 s in, and asked for again 0.3 s later), it must be
# heard in its 880 Hz part, then from its 440 Hz beginning (at least 0.3 s of
# it), then in its 880 Hz part to the end (at least 2.3 s), and no more.
for how in again pause; do
  start_recording "$work/$how.raw"
  set +e
  "$wine_run" "$play_wave" tone_two_part.wav "$how" 2000
  played=$?
  set -e
  stop_recording 0.3
  [ "$played" -eq 0 ] || fail "play_wave.exe could not play tone_two_part.wav $how (exit $played)"
  heard=$(runs "$work/$how.raw")
  say "asked for again ($how): $heard"
  if [[ ! "$(sounding "$heard")" =~ H[0-9]+\ L([0-9]+)\ H([0-9]+)$ ]]; then
    fail "the tone asked for again ($how) did not start again from its beginning: $(sounding "$heard")"
  fi
  [ "${BASH_REMATCH[1]}" -ge 6 ] || fail "only ${BASH_REMATCH[1]} windows of the tone's beginning after it was asked for again ($how)"
  [ "${BASH_REMATCH[2]}" -ge 46 ] || fail "the tone asked for again ($how) did not play to its end: ${BASH_REMATCH[2]} windows of its 880 Hz part"
done
say "ok"
