# Recording the null sink's monitor, for the sound tests; source it. The
# script sets `work` (a scratch folder, removed on exit), `rate` and a `fail`
# function first. Only parec, od and awk are used, so a base Debian image
# with pulseaudio-utils is enough.
#   start_recording FILE     records until stop_recording
#   stop_recording [SECONDS] after SECONDS, for what is still on its way
#   measure FILE             prints: samples, peak, and how many samples
#                            stand above a tenth of full scale

[ -n "${PULSE_SERVER:-}" ] || fail "PULSE_SERVER is not set: start the null sink first (source cmake/services.sh; start_services)"
command -v parec >/dev/null || fail "parec is missing (Debian package pulseaudio-utils)"

recorder=""
stop_recorder_and_clean_up() {
  if [ -n "$recorder" ]; then kill "$recorder" 2>/dev/null || true; wait "$recorder" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop_recorder_and_clean_up EXIT

# A short latency: with the default, parec holds back seconds of audio.
start_recording() {  # file
  parec -d null.monitor --raw --format=s16le --rate="$rate" --channels=1 --latency-msec=50 >"$1" 2>"$work/parec.log" &
  recorder=$!
  # A fresh server delivers the first samples only after a second or two.
  local tries=100
  while [ ! -s "$1" ]; do
    kill -0 "$recorder" 2>/dev/null || { cat "$work/parec.log" >&2; fail "parec could not record null.monitor"; }
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "parec recorded nothing from null.monitor in 10 s"
    sleep 0.1
  done
}

stop_recording() {  # [seconds]
  sleep "${1:-0}"
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  recorder=""
}

measure() {  # file
  od -An -v -td2 -w2 "$1" | awk '
    { v = $1 < 0 ? -$1 : $1; if (v > peak) peak = v; if (v > 3277) loud++; n++ }
    END { printf "%d %d %d\n", n, peak, loud }'
}
