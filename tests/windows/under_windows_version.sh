#!/usr/bin/env bash
# Runs a test program under a Windows version that Wine reports, set by the
# prefix's HKCU\Software\Wine value Version, and names the setting to the
# program in QVP_WINDOWS_VERSION. The program is a GoogleTest one: it must
# pass exactly TESTS tests, so that a filter that no longer matches fails.
#   under_windows_version.sh SETTING TESTS WINE_RUN PROGRAM [ARGUMENT...]
# win98 and winxp are 32-bit Windows: they run in a 32-bit prefix beside the
# usual one ($WINEPREFIX-win32, made on first use and kept). win7 and win10
# run in the usual 64-bit (WoW64) prefix, which gets its default back
# afterwards. Needs the services of cmake/services.sh.
set -euo pipefail
setting=$1 tests=$2 wine_run=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../cmake/services.sh
source "$here/../../cmake/services.sh"

export WINEPREFIX="${WINEPREFIX:-$here/../../build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
case $setting in
  win98 | winxp) export WINEPREFIX="$WINEPREFIX-win32" arch=win32 ;;
  win7 | win10) arch="" ;;
  *) printf 'under_windows_version: no such setting: %s\n' "$setting" >&2; exit 2 ;;
esac

qvp_prepare_prefix "$arch"
if [ -z "$arch" ]; then trap 'qvp_set_windows_version ""' EXIT; fi
qvp_set_windows_version "$setting"
output=$(mktemp /tmp/qvp-version.XXXXXX)
status=0
QVP_WINDOWS_VERSION=$setting "$wine_run" "$@" >"$output" 2>&1 || status=$?
tr -d '\r' <"$output"
passed=$(tr -d '\r' <"$output" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p')
rm -f "$output"
[ "$status" -eq 0 ] || exit "$status"
if [ "$passed" != "$tests" ]; then
  printf 'under_windows_version: %s tests passed, not %s: does the filter still name them?\n' \
    "${passed:-no}" "$tests" >&2
  exit 1
fi
