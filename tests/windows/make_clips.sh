#!/usr/bin/env bash
# Makes the clips the end-to-end tests play: small solid-colour videos in the
# codecs Wine draws (Microsoft Video 1, Cinepak), tones in the common wave
# formats, and files that are broken on purpose.
#   make_clips.sh OUTDIR
set -euo pipefail
out=$1
samples=$(cd "$(dirname "$0")/../../samples" && pwd)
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
# Two seconds of blue, then four of red: the window shows where a play started.
ff -f lavfi -i "color=c=blue:s=64x48:r=10:d=2" -f lavfi -i "color=c=red:s=64x48:r=10:d=4" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" -c:v msvideo1 -pix_fmt rgb555le blue_then_red.avi

tone tone_a.wav 440 0.5 pcm_s16le 1 22050
tone tone_b.wav 660 1.0 pcm_s16le 1 22050
tone tone_long.wav 550 3.0 pcm_s16le 1 22050
# 0.4 s at 440 Hz, then 2.6 s at 880 Hz: a recording shows where a play started.
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*if(lt(t\,0.4)\,440\,880)*t):s=22050:d=3" -c:a pcm_s16le \
  tone_two_part.wav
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

# What qvhost /check meets in a screen's folder of clips: check/ holds
# clips that play and clips that do not, check_good/ only clips that play.
rm -rf check check_good
mkdir -p check/more check_good
cp "$samples/testcard.avi" "$samples/chime.wav" check/
cp green.avi check/cinepak.avi
# A codec Wine lacks: the open fails with MCI error 266.
ff -f lavfi -i "color=c=red:s=64x48:r=10:d=1" -c:v mpeg4 check/mpeg4.avi
# Top-down raw frames: Wine opens and plays them, but draws nothing.
ff -f lavfi -i "color=c=red:s=64x48:r=10:d=1" -c:v rawvideo -pix_fmt bgr24 check/rawvideo.avi
cp truncated.avi text.avi check/
: >check/empty.wav
cp format_u8_1ch_11025.wav check/u8_mono_11025.wav
# 64-bit samples: the wave device opens the clip and gives up once it plays.
tone check/float64.wav 500 0.5 pcm_f64le 1 22050
cp red.avi "check/my clip.avi"
cp red.avi "check/Bob's clip, take 2.avi"
# Windows allows no double quote in a name; Wine shows such a file all the same.
cp red.avi 'check/say "hello".avi'
cp red.avi check/locked.avi
printf 'Clips for the welcome screen.\r\n' >check/notes.txt
cp blue.avi check/more/blue.avi
cp "$samples/testcard.avi" "$samples/chime.wav" check_good/
cp green.avi check_good/cinepak.avi
cp format_u8_1ch_11025.wav check_good/u8_mono_11025.wav
cp red.avi "check_good/my clip.avi"
mkdir -p check_good/sub
cp blue.avi check_good/sub/blue.avi
# A wave whose header gives no channels: Wine's wave driver divides by the
# count and crashes the process that opens it. The clip after it is not reached.
rm -rf check_crash
mkdir -p check_crash
cp "$samples/chime.wav" "$samples/testcard.avi" check_crash/
ff -f lavfi -i "sine=frequency=440:duration=0.5:sample_rate=22050" -c:a pcm_s16le \
  -fflags +bitexact -flags:a +bitexact check_crash/no_channels.wav
printf '\000\000' | dd of=check_crash/no_channels.wav bs=1 seek=22 conv=notrunc status=none

touch .stamp
