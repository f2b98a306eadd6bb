# What the Windows programs need under Wine: a virtual display, a null sound
# sink and a Wine prefix. Source this file, then start_services; it sets
# DISPLAY, PULSE_SERVER and WINEPREFIX and stops what it started on exit.
# WINEPREFIX may be set beforehand to use a prefix of one's own.

qvp_services_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qvp_run_dir=""
qvp_xvfb_pid=""
qvp_pulse_pid=""

qvp_say() { printf 'run: %s\n' "$*" >&2; }

qvp_wait_for() {  # path seconds
  local tries=$(($2 * 10))
  while [ ! -e "$1" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  [ -e "$1" ]
}

stop_services() {
  # Runs from an EXIT trap under `set -e` too: nothing here may fail the script.
  if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null; then
    wineserver -k >/dev/null 2>&1 || true
    # The 32-bit prefix of the Windows version matrix, when there is one.
    if [ -d "$WINEPREFIX-win32" ]; then WINEPREFIX="$WINEPREFIX-win32" wineserver -k >/dev/null 2>&1 || true; fi
  fi
  if [ -n "$qvp_pulse_pid" ]; then kill "$qvp_pulse_pid" 2>/dev/null || true; wait "$qvp_pulse_pid" 2>/dev/null || true; fi
  if [ -n "$qvp_xvfb_pid" ]; then kill "$qvp_xvfb_pid" 2>/dev/null || true; wait "$qvp_xvfb_pid" 2>/dev/null || true; fi
  qvp_pulse_pid=""
  qvp_xvfb_pid=""
  [ -n "$qvp_run_dir" ] && rm -rf "$qvp_run_dir"
  qvp_run_dir=""
  return 0
}

start_services() {
  qvp_run_dir=$(mktemp -d /tmp/qvplayer-run.XXXXXX)
  trap stop_services EXIT

  # Xvfb picks a free display itself and writes its number once it accepts
  # connections, so runs started side by side never share one.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$qvp_run_dir/display" \
    >"$qvp_run_dir/xvfb.log" 2>&1 &
  qvp_xvfb_pid=$!
  local tries=100
  while [ ! -s "$qvp_run_dir/display" ] && [ "$tries" -gt 0 ] && kill -0 "$qvp_xvfb_pid" 2>/dev/null; do
    sleep 0.1; tries=$((tries - 1))
  done
  if [ ! -s "$qvp_run_dir/display" ]; then
    qvp_say "Xvfb did not start:"; cat "$qvp_run_dir/xvfb.log" >&2; return 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$qvp_run_dir/display")"

  export PULSE_RUNTIME_PATH="$qvp_run_dir/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"
  cat >"$qvp_run_dir/pulse.pa" <<PA
load-module module-null-sink sink_name=null
set-default-sink null
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/socket
PA
  pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=false -n -F "$qvp_run_dir/pulse.pa" \
    >"$qvp_run_dir/pulse.log" 2>&1 &
  qvp_pulse_pid=$!
  if ! qvp_wait_for "$PULSE_RUNTIME_PATH/socket" 10; then
    qvp_say "PulseAudio did not start:"; cat "$qvp_run_dir/pulse.log" >&2; return 1
  fi
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/socket"

  export WINEPREFIX="${WINEPREFIX:-$qvp_services_root/build/wineprefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  qvp_prepare_prefix "" || return 1
  # The Windows version of the full suites is the prefix's default, whatever
  # an interrupted run of another setting left.
  qvp_set_windows_version ""
}

# Makes $WINEPREFIX once: a 64-bit (WoW64) prefix, or with "win32" a 32-bit
# one. Its windows are unmanaged: with no window manager on the display,
# Wine waits two seconds for one each time it hides or destroys a managed
# top-level window.
qvp_prepare_prefix() {  # [win32]
  # A prefix made before wine64 was installed is 32-bit only, and the
  # 64-bit programs cannot run in it.
  if [ -z "$1" ] && [ -f "$WINEPREFIX/system.reg" ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    case $WINEPREFIX in
      "$qvp_services_root"/build/*)
        qvp_say "$WINEPREFIX is a 32-bit prefix; making it afresh as a 64-bit one"
        rm -rf "$WINEPREFIX" ;;
      *)
        qvp_say "$WINEPREFIX is a 32-bit prefix: the 64-bit programs need one made while wine64 is installed"
        return 1 ;;
    esac
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    local start=$SECONDS
    qvp_say "creating the Wine prefix $WINEPREFIX${1:+ ($1)}, once"
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ -n "$1" ]; then WINEARCH=$1 wineboot -i >/dev/null 2>&1; else wineboot -i >/dev/null 2>&1; fi
    wineserver -w
    qvp_say "created the Wine prefix in $((SECONDS - start)) s"
  fi
  if [ ! -f "$WINEPREFIX/.qvplayer-unmanaged" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.qvplayer-unmanaged"
  fi
  # A program that crashes ends at once, with its exception as its exit code:
  # the debugger Wine starts for it does nothing. winedbg, the default, can
  # wait for minutes without a terminal, and a test would end only at its
  # time limit. Both registry views: 32-bit programs read their own.
  if [ ! -f "$WINEPREFIX/.qvplayer-no-debugger" ]; then
    local view
    for view in 32 64; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /d 'cmd /c exit %ld %ld' /f /reg:$view >/dev/null 2>&1 || true
    done
    wineserver -w
    touch "$WINEPREFIX/.qvplayer-no-debugger"
  fi
}

# The Windows version Wine reports in $WINEPREFIX (win98, winxp, win7,
# win10), or with "" the prefix's default.
qvp_set_windows_version() {  # setting
  if [ -n "$1" ]; then
    wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1
  else
    wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
  fi
}
