#!/usr/bin/env bash
# Makes the sample clips beside this script; they are checked in, so this
# runs only when they should change.
#   testcard.avi  4 s of ffmpeg's test pattern, 160x120, 10 frames a second,
#                 Microsoft Video 1 (a codec every Windows, and Wine, plays)
#   chime.wav     a 0.8 s two-tone chime, 16-bit mono, 22050 Hz
set -euo pipefail
cd "$(dirname "$0")"

ff() { ffmpeg -loglevel error -nostdin -y "$@"; }

# -fflags +bitexact keeps ffmpeg's version out of the files, so a re-run
# with the same ffmpeg changes nothing.
ff -f lavfi -i "testsrc=size=160x120:rate=10:duration=4" \
  -c:v msvideo1 -pix_fmt rgb555le -fflags +bitexact -flags:v +bitexact testcard.avi
ff -f lavfi -i "aevalsrc=exprs='0.45*(sin(2*PI*880*t)+0.6*sin(2*PI*1320*t))*exp(-5*t)':s=22050:d=0.8" \
  -c:a pcm_s16le -ac 1 -fflags +bitexact -flags:a +bitexact chime.wav
