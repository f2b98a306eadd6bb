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
# count and crashes the process that opens it.
rm -rf check_crash
mkdir -p check_crash
cp "$samples/chime.wav" "$samples/testcard.avi" check_crash/
ff -f lavfi -i "sine=frequency=440:duration=0.5:sample_rate=22050" -c:a pcm_s16le \
  -fflags +bitexact -flags:a +bitexact check_crash/no_channels.wav
printf '\000\000' | dd of=check_crash/no_channels.wav bs=1 seek=22 conv=notrunc status=none
# An MP3 in a wave, as ffmpeg makes it (no bytes a second in its header):
# Wine's MP3 decoder divides by zero as the clip starts to play.
ff -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" -c:a libmp3lame check_crash/mp3.wav

# What /check must see through to the end (check_play/): a 2 s clip of
# changing frames, the same with bytes damaged in its middle (the AVI
# driver reads 4 of its 20 frames) and cut short near its end (15 of 20);
# a 20 s clip, which the check takes in far less than its playing time; a
# wave cut short, and one whose length MCI misjudges.
rm -rf check_play
mkdir -p check_play
ff -f lavfi -i "testsrc=s=160x120:r=10:d=2" -c:v msvideo1 -pix_fmt rgb555le check_play/good.avi
cp check_play/good.avi check_play/damaged.avi
head -c 2000 /dev/zero | tr '\0' '\377' | dd of=check_play/damaged.avi bs=1 seek=11000 conv=notrunc status=none
head -c 20000 check_play/good.avi >check_play/cut.avi
ff -f lavfi -i "testsrc=s=64x48:r=10:d=20" -c:v msvideo1 -pix_fmt rgb555le check_play/long.avi
tone check_play/tone.wav 440 1.0 pcm_s16le 1 22050
head -c 30000 check_play/tone.wav >check_play/cut.wav
# 1 s of Microsoft ADPCM, whose length MCI gives as 704 ms.
tone check_play/adpcm.wav 440 1.0 adpcm_ms 1 22050
# Codecs Wine lacks, in AVI (check_codecs/), with a sound track for one.
rm -rf check_codecs
mkdir -p check_codecs
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -c:v ffv1 check_codecs/ffv1.avi
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" \
  -c:v huffyuv -c:a pcm_s16le -ac 1 -shortest check_codecs/huffyuv.avi
# A screen's folder as people keep it (check_mixed/): clips, a script, notes
# and an MP4, and a subfolder of clips.
rm -rf check_mixed
mkdir -p check_mixed/more/deeper
cp red.avi "$samples/chime.wav" "$samples/demo.qvs" check_mixed/
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -c:v mpeg4 check_mixed/movie.mp4
printf 'Clips for the welcome screen.\r\n' >check_mixed/notes.txt
cp blue.avi check_mixed/more/blue.avi
cp tone_a.wav check_mixed/more/deeper/tone.wav
# A folder whose clips are all in subfolders (check_subfolders/).
rm -rf check_subfolders
mkdir -p check_subfolders/one check_subfolders/two/deeper
cp red.avi check_subfolders/one/
cp tone_a.wav check_subfolders/two/deeper/
# Names a screen cannot hand over in the ANSI code page (check_names/).
rm -rf check_names
mkdir -p check_names
cp red.avi $'check_names/\xce\xa9mega.avi'                   # Omega, in UTF-8
cp red.avi $'check_names/\xe6\x97\xa5\xe6\x9c\xac.avi'   # two Japanese characters

# Clips whose reasons the check must get right (check_reasons/): a good
# clip, an IMA ADPCM wave cut in its third block, an empty .avi, an MP4
# named .avi, and MP3 waves, whole and cut. ffmpeg writes no byte rate into
# an MP3 wave's header, which crashes Wine's decoder (check_crash/): these
# get 4080 bytes a second (little-endian at offset 28), which makes MCI's
# length the sound's; the play of the whole one's last 20 ms starts the
# decoder in a frame whose bits lie in the frame before, and it complains
# on standard error.
rm -rf check_reasons
mkdir -p check_reasons
cp red.avi check_reasons/good.avi
tone check_reasons/ima.wav 440 1.0 adpcm_ima_wav 1 22050
head -c 2500 check_reasons/ima.wav >check_reasons/ima_cut.wav
rm check_reasons/ima.wav
: >check_reasons/empty.avi
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -c:v mpeg4 -f mp4 check_reasons/mp4.avi
ff -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" -c:a libmp3lame check_reasons/mp3.wav
printf '\360\017\000\000' | dd of=check_reasons/mp3.wav bs=1 seek=28 conv=notrunc status=none
head -c 2500 check_reasons/mp3.wav >check_reasons/mp3_cut.wav

# A folder for the check's report page (check_report/): clips whose frames
# say which they are by their colour, with as many key frames as the encoder
# makes (every other frame), since Wine's AVI driver decodes a play from
# where it starts, without the key frame before. good.avi: 1 s blue, then
# 1 s red. damaged.avi: 1 s lime, 0.4 s blue, 0.6 s yellow, its chunk of
# frame 13 overwritten, so that the player stops after frame 13, in the
# blue. (The first frame the check reads back is the last one the player
# decoded before it was stopped: a second of one colour leaves a busy
# machine all the time it needs.) A wave, one cut short, a file that is no
# clip.
rm -rf check_report
mkdir -p check_report
# bands NAME COLOUR:SECONDS...: solid colours one after the other.
bands() {
  local name=$1 inputs=() filter="" n=0 band
  shift
  for band in "$@"; do
    inputs+=(-f lavfi -i "color=c=${band%%:*}:s=64x48:r=10:d=${band##*:}")
    filter+="[$n:v]"
    n=$((n + 1))
  done
  ff "${inputs[@]}" -filter_complex "${filter}concat=n=$n:v=1:a=0" -c:v msvideo1 -keyint_min 1 \
    -pix_fmt rgb555le "$name"
}
bands check_report/good.avi blue:1 red:1
bands check_report/damaged.avi lime:1 blue:0.4 yellow:0.6
# The fourteenth frame chunk of the "movi" list (the stream header's index
# names the chunk id too).
movi=$(grep -obUa movi check_report/damaged.avi | head -n 1 | cut -d: -f1)
frame13=$(grep -obUa '00dc' check_report/damaged.avi | cut -d: -f1 |
  awk -v movi="$movi" '$1 > movi && ++n == 14 { print; exit }')
head -c 16 /dev/zero | tr '\0' '\377' |
  dd of=check_report/damaged.avi bs=1 seek="$frame13" conv=notrunc status=none
cp check_play/tone.wav check_play/cut.wav check_report/
printf 'Clips for the welcome screen.\r\n' >check_report/notes.txt

touch .stamp
