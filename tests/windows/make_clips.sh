#!/usr/bin/env bash
# Makes the clips the end-to-end tests play: small solid-colour videos in the
# codecs Wine draws (Microsoft Video 1, Cinepak), tones in the common wave
# formats, and files that are broken on purpose.
#   make_clips.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -loglevel error -nostdin -y "$@"; }

# video NAME COLOUR CODEC SECONDS [SIZE]: 10 frames a second.
video() {
  local pixels=rgb555le
  [ "$3" = cinepak ] && pixels=rgb24
  ff -f lavfi -i "color=c=$2:s=${5:-64x48}:r=10:d=$4" -c:v "$3" -pix_fmt "$pixels" "$1"
}

# tone NAME HERTZ SECONDS CODEC CHANNELS RATE
tone() {
  ff -f lavfi -i "sine=frequency=$2:duration=$3:sample_rate=$6" -af "volume=4" \
    -ac "$5" -ar "$6" -c:a "$4" "$1"
}

video red.avi red msvideo1 2
video blue.avi blue msvideo1 2
video green.avi green cinepak 2
video yellow_long.avi yellow msvideo1 6
cp blue.avi "my clip.avi"

tone tone_a.wav 440 0.5 pcm_s16le 1 22050
tone tone_b.wav 660 1.0 pcm_s16le 1 22050
tone tone_long.wav 550 3.0 pcm_s16le 1 22050
for bits in u8 s16le; do
  for channels in 1 2; do
    for rate in 8000 11025 22050 44100 48000; do
      tone "format_${bits}_${channels}ch_${rate}.wav" 500 0.6 "pcm_$bits" "$channels" "$rate"
    done
  done
done

: >empty.avi
head -c 1000 red.avi >truncated.avi
printf 'This is a text file, not a video.\r\n' >text.avi
printf 'This is a text file, not a wave.\r\n' >text.wav
# A RIFF WAVE whose format chunk is cut short.
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\001\000' >broken.wav
mkdir -p folder.avi

touch .stamp
