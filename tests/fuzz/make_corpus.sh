#!/usr/bin/env bash
# Writes the seed corpus of the fuzz target: a few inputs in its step format
# (fuzz_requests.cpp) that walk the main paths, so the fuzzer starts from
# requests that work rather than from noise. The corpus/ folder also keeps
# inputs the fuzzer found that reach code these do not (named by their
# SHA-1), chosen by libFuzzer's -merge=1 -use_counters=0 for the edges they
# add.
#   make_corpus.sh [OUTDIR]   (default: the corpus/ folder beside this script)
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)/corpus}
mkdir -p "$out"

byte() { local b; for b in "$@"; do printf "\\x$(printf %02x "$b")"; done; }
word() { byte $(($1 >> 8 & 255)) $(($1 & 255)); }
long() { word $(($1 >> 16 & 65535)); word $(($1 & 65535)); }

# Opcodes and operands, as the target decodes them.
CODE_SAVI=0 CODE_AAVI=1 CODE_SWAV=2 CODE_AWAV=3 CODE_MCI=4 CODE_MCIR=5 CODE_MCIE=6 CODE_RESZ=7 CODE_CENV=8
NO_WINDOW=0 WINDOW0=1 WINDOW1=9 SUBCLASSED=5 SHORT0=6 HIGH_ONES0=71
SPACES=0 RED=1 BLUE=9 TONE_A=17 TONE_B=25 RED_UPPER=33 RED_QUOTED=41 MY_CLIP=49 QUOTES=57 INNER_QUOTE=65
CLOSE_VIDEO=3 CLOSE_WAVE=11 CLOSE_ALL=19 STATUS_LENGTH=27 STATUS_MODE=35 LEADING_SPACES=43 SYSINFO=51
PLAY_NOTIFY=59 EMPTY_COMMAND=67 LONG_NAME=4 LONG_NAME_QUOTE=132
NO_ARGUMENT=0 SAME_ARGUMENT=1 OTHER_ARGUMENT=2
WM_SIZE=0 WM_PAINT=1 WM_DESTROY=2 WM_CLOSE=4 WM_ERASEBKGND=5 WM_USER1=7
FAIL_OPEN=0 FAIL_CLOSE=1 FAIL_PLAY=2 FAIL_WINDOW=3 FAIL_PUT=4 FAIL_UPDATE=5 FAIL_STRING=7
FAIL_ERROR_TEXT=8 FAIL_SET_PROC=9 FAIL_BEGIN_PAINT=10 FAIL_CLIENT_RECT=12
# MCI errors by index: 257 263 265 274 275 289 296 346, then one without text.
E257=0 E275=4 E296=6 E346=7 E_NO_TEXT=8
DURING_OPEN=0 DURING_PLAY=1 DURING_WINDOW=2 DURING_STRING=3 DURING_HOST_PROC=4
NESTED_MESSAGE=0 NESTED_RESIZE=1 NESTED_DESTROY=2 NESTED_CLOSE_BEHIND=3
HOST_WM_DESTROY=2  # the message the host's procedure makes its request on
ANY_WINDOW=7       # the window selector followed by any 32-bit number

# request CODE WINDOW TEXT [ARGUMENT [ARGUMENT_WINDOW]]
request() {
  byte 0 "$1" 0; word 0; byte "$2" "$3"
  local argument=${4:-$NO_ARGUMENT}
  byte "$argument"
  [ "$argument" = "$SAME_ARGUMENT" ] || byte "${5:-$NO_WINDOW}"
}
lower_request() { byte 0 "$1" 15; word 0; byte "$2" "$3" "$NO_ARGUMENT" "$NO_WINDOW"; }
create_window() { byte 14; word "$1"; word "$2"; }
destroy_window() { byte 15 "$1"; }
resize_window() { byte 16 "$1"; word "$2"; word "$3"; }
message() { byte 17 "$1" "$2"; long 0; long 0; }
fail_mci() { byte 11 "$1" "$2"; }
fail_user() { byte 11 "$1"; }
# during TARGET NESTED_OP WINDOW_SELECTOR [more operand bytes]: 24 operand bytes
during() {
  local target=$1 op=$2; shift 2
  local operands=("$@")
  while [ ${#operands[@]} -lt 24 ]; do operands+=(0); done
  byte 13 "$target" "$op" "${operands[@]}"
}
# A request made by the host's own procedure on a message (HOST_WM_...):
# host_request MESSAGE CODE WINDOW TEXT
host_request() { during $DURING_HOST_PROC "$1" "$2" 0 0 0 "$3" "$4" $NO_ARGUMENT $NO_WINDOW; }
# A request or message for a window given as a number (a clip's pop-up, say).
request_to() { byte 0 "$1" 0; word 0; byte $ANY_WINDOW; long "$2"; byte "$3" $NO_ARGUMENT $NO_WINDOW; }
message_to() { byte 17 $ANY_WINDOW; long "$1"; byte "$2"; long 0; long 0; }
close_behind_back() { byte 20 "$1"; }
string_reply() { byte 21 ${#1}; printf '%s' "$1"; byte 1; }
quote_class() { byte 22 "$1"; }
environment() { byte 23 "$1"; }
no_block() { byte 24; long 0; byte 1; }
host_subclass_on() { byte 25 "$1" "$2"; }  # WINDOW LAYER
host_subclass_off() { byte 26 "$1"; }      # the host's layer on top of WINDOW
host_device() { byte 27 "$1"; }            # 0 a video device, 1 a wave one, under QVanimation

{
  create_window 64 48
  request $CODE_AAVI $WINDOW0 $RED
  message $WINDOW0 $WM_PAINT
  resize_window $WINDOW0 128 96
  request $CODE_SAVI $WINDOW0 $RED
  request $CODE_AAVI $WINDOW0 $BLUE
  create_window 320 240
  request $CODE_AAVI $WINDOW1 $BLUE
  message $WINDOW1 $WM_USER1
  request $CODE_MCI $NO_WINDOW $STATUS_LENGTH
  request $CODE_MCIR $NO_WINDOW $SPACES
  request $CODE_AAVI $NO_WINDOW $BLUE
  request $CODE_AAVI $WINDOW0 $MY_CLIP $SAME_ARGUMENT
  destroy_window $WINDOW0
  request $CODE_MCIE $NO_WINDOW $SPACES
} >"$out/video-in-windows"

{
  request $CODE_AWAV $NO_WINDOW $TONE_A
  request $CODE_AWAV $NO_WINDOW $TONE_A
  request $CODE_AWAV $NO_WINDOW $SPACES
  request $CODE_AWAV $NO_WINDOW $TONE_A
  request $CODE_SWAV $NO_WINDOW $TONE_B
  request $CODE_MCI $NO_WINDOW $CLOSE_WAVE
  request $CODE_AWAV $NO_WINDOW $TONE_B
  request $CODE_MCIE $NO_WINDOW $SPACES
  request $CODE_AWAV $NO_WINDOW $TONE_B
  lower_request $CODE_AWAV $NO_WINDOW $RED_UPPER
} >"$out/wave-replay-and-reopen"

{
  create_window 64 48
  fail_mci $FAIL_PLAY $E296
  request $CODE_AAVI $WINDOW0 $RED
  request $CODE_MCIE $NO_WINDOW $SPACES
  request $CODE_AAVI $WINDOW0 $RED
  fail_user $FAIL_CLIENT_RECT
  request $CODE_AAVI $WINDOW0 $RED
  fail_mci $FAIL_WINDOW $E346
  request $CODE_AAVI $WINDOW0 $BLUE
  fail_mci $FAIL_OPEN $E275
  request $CODE_SAVI $WINDOW0 $RED
  message $WINDOW0 $WM_PAINT
  message $WINDOW0 $WM_DESTROY
  request $CODE_AAVI $WINDOW0 $RED
  fail_mci $FAIL_PUT $E257
  resize_window $WINDOW0 10 10
  fail_user $FAIL_CLIENT_RECT
  resize_window $WINDOW0 20 20
  fail_mci $FAIL_UPDATE $E257
  message $WINDOW0 $WM_PAINT
  fail_user $FAIL_BEGIN_PAINT
  message $WINDOW0 $WM_PAINT
  fail_mci $FAIL_CLOSE $E257
  destroy_window $WINDOW0
  fail_mci $FAIL_OPEN $E_NO_TEXT
  request $CODE_AWAV $NO_WINDOW $TONE_A
  fail_user $FAIL_ERROR_TEXT
  fail_mci $FAIL_PLAY $E257
  request $CODE_AWAV $NO_WINDOW $TONE_A
  request $CODE_MCIE $NO_WINDOW $SPACES
} >"$out/failures"

{
  create_window 64 48
  create_window 80 60
  request $CODE_AAVI $WINDOW0 $RED
  during $DURING_PLAY $NESTED_MESSAGE $WINDOW0 $WM_PAINT
  request $CODE_SAVI $WINDOW0 $RED
  during $DURING_WINDOW $NESTED_RESIZE $WINDOW0 0 50 0 40
  request $CODE_AAVI $WINDOW0 $RED
  during $DURING_PLAY $NESTED_DESTROY $WINDOW0
  request $CODE_SAVI $WINDOW0 $RED
  during $DURING_OPEN $NESTED_MESSAGE $WINDOW1 $WM_DESTROY
  request $CODE_AAVI $WINDOW1 $BLUE
  during $DURING_STRING $NESTED_CLOSE_BEHIND 0
  request $CODE_MCI $WINDOW1 $STATUS_MODE
  request $CODE_AAVI $WINDOW1 $BLUE
  close_behind_back 0
  request $CODE_AAVI $WINDOW1 $BLUE $OTHER_ARGUMENT $WINDOW0
} >"$out/nested-messages"

# The windows' ends: a clip played from the window's WM_DESTROY handler, and
# requests that name the pop-up MCI made for the clip (the simulation numbers
# windows in the order they are made: the video devices' pop-ups count too).
{
  create_window 64 48
  request $CODE_AAVI $WINDOW0 $RED
  host_request $HOST_WM_DESTROY $CODE_AAVI $WINDOW0 $BLUE
  destroy_window $WINDOW0
  create_window 64 48
  request $CODE_AAVI $NO_WINDOW $RED
  request_to $CODE_AAVI 0x00D10110 $RED
  request_to $CODE_SAVI 0x00000110 $RED
  request $CODE_AAVI $WINDOW1 $RED
  request_to $CODE_AAVI 0x00D10110 $RED
  request_to $CODE_AAVI 0x00000110 $BLUE
  message_to 0x00D10114 $WM_CLOSE
  request_to $CODE_AAVI 0x00D10114 $BLUE
  request $CODE_AAVI $WINDOW1 $RED
  request $CODE_MCI $NO_WINDOW $CLOSE_VIDEO
} >"$out/window-lifecycle"

{
  string_reply "+4294967295 frames"
  request $CODE_MCI $NO_WINDOW $STATUS_LENGTH
  request $CODE_MCIR $NO_WINDOW $SPACES
  string_reply "$(printf '7%.0s' $(seq 255))"
  request $CODE_MCI $NO_WINDOW $SYSINFO
  request $CODE_MCIR $NO_WINDOW $SPACES
  request $CODE_MCI $NO_WINDOW $EMPTY_COMMAND
  request $CODE_MCIE $NO_WINDOW $SPACES
  request $CODE_MCI $NO_WINDOW $LEADING_SPACES
  request $CODE_MCI $NO_WINDOW $PLAY_NOTIFY
  fail_mci $FAIL_STRING $E_NO_TEXT
  request $CODE_MCI $NO_WINDOW $CLOSE_ALL
  request $CODE_MCIE $NO_WINDOW $SPACES
  request $CODE_MCI $NO_WINDOW $LONG_NAME
  byte 10; printf 'mcir'; word 0; long 0; printf 'x\0y%.0s' $(seq 85); byte 32 0; long 0
} >"$out/command-strings"

{
  environment 0x02
  request $CODE_RESZ $NO_WINDOW $SPACES
  environment 0x20
  request $CODE_CENV $NO_WINDOW $SPACES
  environment 0x00
  request $CODE_CENV $NO_WINDOW $SPACES
  request $CODE_CENV $NO_WINDOW $SPACES
  byte 0 9; printf 'MCIX'; word 0; byte 0 0 0 0
  no_block
  request $CODE_RESZ $NO_WINDOW $SPACES
  no_block
} >"$out/set-up"

{
  create_window 64 48
  quote_class 2
  request $CODE_AAVI $WINDOW0 $RED_QUOTED
  quote_class 0
  request $CODE_AAVI $WINDOW0 $RED_QUOTED
  request $CODE_AAVI $WINDOW0 $QUOTES
  request $CODE_AAVI $WINDOW0 $INNER_QUOTE
  request $CODE_AWAV $NO_WINDOW $LONG_NAME_QUOTE
  request $CODE_AAVI $WINDOW0 $LONG_NAME
  request $CODE_AAVI $WINDOW0 $SPACES
} >"$out/names"

# One window by each of its names, with the host's own subclasses put on
# and taken off around the module's, and a device of the host's under the
# video alias.
{
  create_window 64 48
  create_window 80 60
  request $CODE_AAVI $WINDOW0 $RED
  host_subclass_on $WINDOW0 0
  request $CODE_AAVI $SHORT0 $RED
  message $WINDOW0 $WM_PAINT
  request $CODE_AAVI $WINDOW1 $RED
  host_subclass_on $WINDOW0 1
  request $CODE_AAVI $HIGH_ONES0 $RED
  host_subclass_off $WINDOW0
  host_subclass_off $WINDOW0
  resize_window $WINDOW0 128 96
  request $CODE_AAVI $WINDOW1 $BLUE
  host_subclass_on $WINDOW1 2
  request $CODE_SAVI $SHORT0 $BLUE
  host_device 1
  resize_window $WINDOW0 100 80
  message $WINDOW0 $WM_PAINT
  request $CODE_AAVI $WINDOW0 $BLUE
  close_behind_back 0
  host_device 0
  request $CODE_AAVI $WINDOW1 $RED
  destroy_window $WINDOW0
  destroy_window $WINDOW1
} >"$out/host-windows"
