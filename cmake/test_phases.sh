# ./run test: the phases side by side, quiet unless something fails. Sourced
# by ./run after services.sh, with the working directory at the project's
# root.
#
# The phases: the native unit tests (CTest, a process per CPU), the
# end-to-end tests of the 32-bit and of the 64-bit DLL, and fuzzing. The
# end-to-end tests run in lanes, each with a virtual display, a null sound
# sink and Wine prefixes of its own (build/lanes/N, made afresh on every run
# from build/wineprefix and build/wineprefix-win32), and one test at a time:
# in a lane a test has what it has under `ctest` alone, so the sound tests
# record a sink nothing else plays into, the pictures read back are of a
# display nothing else draws on, and a test that ends its prefix's
# wineserver, or sets the prefix's Windows version, ends or sets only its
# lane's. The lanes take the tests from one queue, the costliest first
# (the COST property of tests/windows/CMakeLists.txt).
#
# On the screen: a line when a phase starts and one when it ends; a failing
# test's output in full and the command that reruns it alone. Everything
# else is in the logs under build/logs/.

qvp_us=$'\x1f'  # the field separator of the queue and the events

qvp_phase_name() {  # phase
  case $1 in
    native) echo "native unit tests" ;;
    windows) echo "end-to-end tests, 32-bit DLL" ;;
    windows64) echo "end-to-end tests, 64-bit DLL" ;;
    fuzz) echo "fuzzing" ;;
  esac
}

# Tests side by side: one lane per CPU this process may run on, at most 8
# (the longest suite, not the lanes, bounds the time beyond that); QVP_LANES
# sets another number.
qvp_lane_count() {
  local lanes=${QVP_LANES:-$(nproc)}
  [[ $lanes =~ ^[1-9][0-9]*$ ]] || lanes=1
  [ "$lanes" -le 8 ] || lanes=8
  echo "$lanes"
}

# Screen lines go to standard error and to the run's log.
qvp_tell() { printf 'run: %s\n' "$*" | tee -a "$qvp_logs/run.log" >&2; }

qvp_event() {  # field...
  local IFS=$qvp_us
  { flock 7; printf '%s\n' "$*" >>"$qvp_logs/events"; } 7>"$qvp_logs/events.lock"
}

# The tests of a Windows build, one line each (cmake/test_list.cmake).
qvp_test_list() {  # preset output
  local json=$qvp_logs/$1.json
  ctest --preset "$1" --show-only=json-v1 >"$json" 2>"$json.err" ||
    { cat "$json.err" >&2; return 1; }
  cmake -DJSON="$json" -DOUT="$2" -P cmake/test_list.cmake
}

# A regular expression that matches NAME and nothing else, for ctest -R.
qvp_exact() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"; }

# The command that reruns one test alone, as a person types it.
qvp_rerun() {  # phase name
  printf './run test %s %q' "$1" "$2"
}

# --- Wine prefixes and lanes ---------------------------------------------

# build/wineprefix and build/wineprefix-win32, made once and kept: the
# lanes' prefixes are copies of them.
qvp_prepare_templates() {
  local wine64=$root/build/wineprefix wine32=$root/build/wineprefix-win32 start=$SECONDS making=()
  qvp_template_ready "$wine64" && [ -d "$wine64/drive_c/windows/syswow64" ] || making+=(build/wineprefix)
  qvp_template_ready "$wine32" || making+=(build/wineprefix-win32)
  [ "${#making[@]}" -gt 0 ] || return 0
  local named=${making[0]}
  [ "${#making[@]}" -eq 1 ] || named="${making[0]} and ${making[1]}"
  qvp_tell "making the Wine prefixes for the lanes: $named, once"
  (
    export WINEPREFIX=$wine64
    start_services || exit 1
    WINEPREFIX=$wine32 qvp_prepare_prefix win32 || exit 1
    WINEPREFIX=$wine32 wineboot -u
    stop_services
    WINEPREFIX=$wine64 wineserver -w
    WINEPREFIX=$wine32 wineserver -w
  ) >>"$qvp_logs/prefixes.log" 2>&1 || {
    cat "$qvp_logs/prefixes.log" >&2
    qvp_tell "$named could not be made (${qvp_logs#"$root"/}/prefixes.log)"
    return 1
  }
  qvp_tell "made $named in $((SECONDS - start)) s"
}

# A prefix is ready once made for the project and brought up to the Wine
# installed: Wine updates an older prefix at its first use, which in a
# lane would write the DLLs the lanes share with the template.
qvp_template_ready() {  # prefix
  local inf=/usr/share/wine/wine.inf stamp
  [ -f "$1/.qvplayer-no-debugger" ] || return 1
  [ -f "$inf" ] || return 0
  stamp=$(tr -d '\r\n' <"$1/.update-timestamp" 2>/dev/null || true)
  [ "$stamp" = "$(stat -c %Y "$inf")" ] || [ "$stamp" = disable ]
}

# A lane's prefixes: hard links to the template's system DLLs, which nothing
# writes, and copies of everything else (the registry, the users' folders),
# which Wine and the tests write.
qvp_make_lane() {  # number
  local lane=build/lanes/$1 prefix
  for prefix in wineprefix wineprefix-win32; do
    if [ -f "$lane/$prefix/system.reg" ]; then
      WINEPREFIX=$root/$lane/$prefix wineserver -k >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$lane"
  mkdir -p "$lane"
  for prefix in wineprefix wineprefix-win32; do
    cp -al "build/$prefix" "$lane/$prefix"
    (cd "build/$prefix" && find . -type f ! -path './drive_c/windows/system32/*' \
      ! -path './drive_c/windows/syswow64/*' ! -path './drive_c/windows/winsxs/*' \
      -exec cp -p --remove-destination --parents -t "$root/$lane/$prefix" {} +)
  done
}

# One test in the lane's services, its output to LOG.
qvp_run_test() {  # log timeout directory command...
  local log=$1 timeout=$2 directory=$3
  shift 3
  qvp_wait_child qvp_in_folder "$directory" timeout -k 10 "$timeout" "$@" </dev/null >"$log" 2>&1
}

qvp_in_folder() {  # folder command...
  cd "$1" && shift && exec "$@"
}

# What a background phase runs (a test, CTest, the fuzzer) runs as a
# process group of its own (set -m, for that one command), waited for, so
# that the phase's TERM trap runs at once and ends the whole group.
qvp_wait_child() {  # command...
  local status=0
  set -m
  "$@" &
  qvp_child=$!
  set +m
  wait "$qvp_child" || status=$?
  qvp_child=""
  return "$status"
}

qvp_on_term() {
  [ -z "${qvp_child:-}" ] || kill -TERM -- "-$qvp_child" 2>/dev/null || true
  exit 143
}

qvp_next_job() {  # prints the next line of the queue, or fails when it is empty
  local line
  {
    flock 8
    IFS= read -r line <"$qvp_logs/queue" || return 1
    sed -i 1d "$qvp_logs/queue"
  } 8>"$qvp_logs/queue.lock"
  printf '%s\n' "$line"
}

# A lane: its services, then the tests of the queue one after another.
qvp_lane() {  # number
  local number=$1 line phase cost timeout directory name log start status
  trap "" INT  # the run ends it with TERM
  trap qvp_on_term TERM
  export WINEPREFIX=$root/build/lanes/$number/wineprefix
  if ! start_services; then
    qvp_event lane-failed "$number"
    return 1
  fi
  while line=$(qvp_next_job); do
    IFS=$qvp_us read -r -a fields <<<"$line"
    phase=${fields[0]} cost=${fields[1]} timeout=${fields[2]} directory=${fields[3]} name=${fields[4]}
    log=$qvp_logs/$phase/${name//\//_}.log
    printf 'lane %s: %s %s\n' "$number" "$phase" "$name" >&2
    start=$SECONDS status=0
    qvp_run_test "$log" "$timeout" "$directory" "${fields[@]:5}" || status=$?
    qvp_event test "$phase" "$status" "$((SECONDS - start))" "$number" "$name" "$log" "$timeout"
  done
  stop_services
}

# --- the phases that run in the background beside the lanes ---------------

# The native unit tests through CTest; a failing test's output is cut out
# of CTest's own log.
qvp_native_phase() {
  local start=$SECONDS status=0 log=$qvp_logs/native.log summary name output
  trap "" INT  # the run ends it with TERM
  trap qvp_on_term TERM
  qvp_wait_child ctest --preset native -j "$(nproc)" >"$log" 2>&1 || status=1
  summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 tests, \1 failed/p' "$log")
  if [ "$status" -ne 0 ] && [ -f build/native/Testing/Temporary/LastTestsFailed.log ]; then
    mkdir -p "$qvp_logs/native"
    while IFS=: read -r _ name; do
      output=$qvp_logs/native/${name//\//_}.log
      qvp_native_output "$name" >"$output"
      qvp_event fail native "$name" "$output" "$(qvp_rerun native "$name")"
    done <build/native/Testing/Temporary/LastTestsFailed.log
  elif [ "$status" -ne 0 ]; then
    qvp_event fail native "CTest" "$log" "ctest --preset native"
  fi
  qvp_event end native "$status" "$((SECONDS - start))" "${summary:-see build/logs/test/native.log}"
}

# A native test's output, cut out of CTest's log of its last run.
qvp_native_output() {  # name
  awk -v name="$1" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); printing = 0; next }
    inside && /^<end of output>$/ { inside = 0; next }
    inside && printing { print; next }
    inside && /^Output:$/ { getline; printing = 1 }' build/native/Testing/Temporary/LastTest.log
}

# The fuzz target's build, then every input of the committed corpus and
# every reproducer of a finding, each alone (a fault found once fails every
# run), then fuzzing for SECONDS from the committed corpus alone, with a seed
# printed, so that `./run fuzz SECONDS SEED` takes the same path again.
qvp_fuzz_phase() {  # seconds seed
  local seconds=$1 seed=$2 start=$SECONDS status=0 input output summary finding
  local dir=$qvp_logs/fuzz
  trap "" INT  # the run ends it with TERM
  trap qvp_on_term TERM
  mkdir -p "$dir"
  if ! qvp_wait_child qvp_build_fuzz >"$dir/build.log" 2>&1; then
    qvp_event fail fuzz "the fuzz target's build" "$dir/build.log" "./run fuzz"
    qvp_event end fuzz 1 "$((SECONDS - start))" "the fuzz target did not build"
    return 1
  fi
  # All in one process; when that fails, each alone, to name each input
  # that fails.
  local inputs=()
  for input in tests/fuzz/corpus/* tests/fuzz/crashes/*; do
    case $input in *.md) ;; *) inputs+=("$input") ;; esac
  done
  if ! qvp_wait_child build/fuzz/tests/fuzz/qvp_fuzz "${inputs[@]}" >"$dir/replay.log" 2>&1; then
    status=1
    local failing=0
    for input in "${inputs[@]}"; do
      output=$dir/replay-${input//\//_}.log
      if ! qvp_wait_child build/fuzz/tests/fuzz/qvp_fuzz "$input" >"$output" 2>&1; then
        failing=$((failing + 1))
        qvp_event fail fuzz "$input" "$output" "QVP_FUZZ_TRACE=1 build/fuzz/tests/fuzz/qvp_fuzz $input"
      fi
    done
    if [ "$failing" -eq 0 ]; then
      qvp_event fail fuzz "the committed inputs, replayed in one process (each alone passes)" \
        "$dir/replay.log" "./run test fuzz"
    fi
  fi
  summary="${#inputs[@]} committed inputs replayed"
  rm -rf build/fuzz/run-corpus
  if qvp_wait_child qvp_fuzz_run "$seconds" "$seed" "$dir/fuzz.log" build/fuzz/run-corpus; then
    summary="$summary; $(qvp_fuzz_executed "$dir/fuzz.log") inputs in $seconds s with seed $seed, no finding"
  else
    status=1
    finding=$(qvp_fuzz_finding "$dir/fuzz.log")
    qvp_fuzz_report "$dir/fuzz.log" >"$dir/finding.log"
    qvp_event fail fuzz "fuzzing with seed $seed" "$dir/finding.log" "$(qvp_fuzz_replay "$finding" "$seconds" "$seed")"
    summary="$summary; a finding after fuzzing with seed $seed"
  fi
  qvp_event end fuzz "$status" "$((SECONDS - start))" "$summary"
}

qvp_build_fuzz() {
  cmake --preset fuzz && cmake --build --preset fuzz
}

qvp_fuzz_seed() { echo $(((RANDOM << 15 | RANDOM) + 1)); }

# Fuzzing from the committed corpus and CORPUS (what it learns goes there),
# with SEED; the log to LOG. Without a seed the fuzzer picks one (and
# writes it in its log). A seed takes the same path on every run from the
# same corpus: the fuzzer rereads no folder while it runs (-reload=0), and
# the addresses it meets (the module's procedure, the simulation's
# windows), which the fuzzer compares input bytes with, are the same from
# run to run (setarch -R, where the system allows it).
qvp_fuzz_run() {  # seconds seed log corpus
  local seed_option=() same_addresses=()
  [ -z "$2" ] || seed_option=(-seed="$2")
  if setarch -R true 2>/dev/null; then same_addresses=(setarch -R); fi
  mkdir -p "$4" build/fuzz/findings
  "${same_addresses[@]}" build/fuzz/tests/fuzz/qvp_fuzz "${seed_option[@]}" -max_total_time="$1" \
    -timeout=10 -reload=0 -print_final_stats=1 -artifact_prefix=build/fuzz/findings/ \
    "$4" tests/fuzz/corpus 2>"$3"
}

qvp_fuzz_executed() {  # log
  grep -o 'stat::number_of_executed_units: [0-9]*' "$1" | grep -o '[0-9]*$'
}

qvp_fuzz_finding() {  # log: the file the fuzzer wrote the failing input to
  sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$1" | tail -n 1
}

# What the target printed about its finding: the log after the fuzzer's
# last progress line.
qvp_fuzz_report() {  # log
  awk '/^#[0-9]+\t/ { n = 0; delete kept; next } { kept[n++] = $0 } END { for (i = 0; i < n; i++) print kept[i] }' "$1"
}

# The commands that replay a finding, a line each (separated by 0x1e): the
# input alone, from its file or from its bytes (for the finding of another
# machine's run, CI's), and the same fuzzing again.
qvp_fuzz_replay() {  # finding seconds seed
  if [ -n "$1" ] && [ -f "$1" ]; then
    printf 'QVP_FUZZ_TRACE=1 build/fuzz/tests/fuzz/qvp_fuzz %s\x1e' "$1"
    printf "or from its bytes: echo %s | base64 -d >finding && QVP_FUZZ_TRACE=1 build/fuzz/tests/fuzz/qvp_fuzz finding\x1e" \
      "$(base64 -w0 "$1")"
    printf 'or the same fuzzing again: ./run fuzz %s %s' "$2" "$3"
  else
    printf './run fuzz %s %s' "$2" "$3"
  fi
}

# --- the run ----------------------------------------------------------------

# Prints what the events say as they come, until every phase has ended.
qvp_watch() {  # pid...
  local seen=0 lines line alive pid kind phase status seconds name log timeout
  local -A total passed failed
  local p
  for p in "${qvp_wine_phases[@]}"; do
    total[$p]=$(grep -c . "$qvp_logs/$p.tests" || true)
    passed[$p]=0 failed[$p]=0
  done
  while :; do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    { flock 7; mapfile -t -s "$seen" lines <"$qvp_logs/events"; } 7>"$qvp_logs/events.lock"
    seen=$((seen + ${#lines[@]}))
    for line in "${lines[@]}"; do
      IFS=$qvp_us read -r -a fields <<<"$line"
      kind=${fields[0]}
      case $kind in
        test)
          phase=${fields[1]} status=${fields[2]} seconds=${fields[3]} name=${fields[5]} log=${fields[6]} timeout=${fields[7]}
          if [ "$status" -eq 0 ]; then
            passed[$phase]=$((passed[$phase] + 1))
            printf 'passed %4s s  %s %s (lane %s)\n' "$seconds" "$phase" "$name" "${fields[4]}" >>"$qvp_logs/run.log"
          else
            failed[$phase]=$((failed[$phase] + 1))
            qvp_failed=1
            local why="ended with status $status"
            [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || why="did not end within its time limit of ${timeout%.*} s"
            qvp_show_failure "$name, $(qvp_phase_name "$phase"), $why after $seconds s" "$log" \
              "$(qvp_rerun "$phase" "$name")"
          fi
          if [ $((passed[$phase] + failed[$phase])) -eq "${total[$phase]}" ]; then
            qvp_phase_end "$phase" "${failed[$phase]}" "$((SECONDS - qvp_wine_start))" \
              "${total[$phase]} tests, ${failed[$phase]} failed"
          fi
          ;;
        fail)
          qvp_failed=1
          qvp_show_failure "${fields[2]}, $(qvp_phase_name "${fields[1]}")" "${fields[3]}" "${fields[4]}"
          ;;
        end)
          [ "${fields[2]}" -eq 0 ] || qvp_failed=1
          qvp_phase_end "${fields[1]}" "${fields[2]}" "${fields[3]}" "${fields[4]}"
          ;;
        lane-failed)
          qvp_failed=1
          qvp_tell "lane ${fields[1]} could not start its services: build/logs/test/lane-${fields[1]}.log"
          ;;
      esac
    done
    [ "$alive" -eq 1 ] || [ "${#lines[@]}" -gt 0 ] || break
    sleep 0.5
  done
  # Tests no lane ran (every lane failed to start).
  for p in "${qvp_wine_phases[@]}"; do
    if [ $((passed[$p] + failed[$p])) -lt "${total[$p]}" ]; then
      qvp_failed=1
      qvp_phase_end "$p" 1 "$((SECONDS - qvp_wine_start))" \
        "$((total[$p] - passed[$p] - failed[$p])) of ${total[$p]} tests not run"
    fi
  done
}

qvp_logs_named() {
  printf 'the logs: build/logs/test/ (run.log: each end-to-end test; native.log: each native test)'
}

qvp_phase_end() {  # phase failed seconds summary
  if [ "$2" -eq 0 ]; then
    qvp_tell "$(qvp_phase_name "$1"): passed in $3 s ($4)"
  else
    qvp_tell "$(qvp_phase_name "$1"): FAILED after $3 s ($4)"
  fi
}

qvp_show_failure() {  # title log rerun (more than one command: separated by 0x1e)
  local more
  qvp_tell "FAILED: $1; its output (${2#"$root"/}):"
  tee -a "$qvp_logs/run.log" <"$2" >&2
  qvp_tell "to rerun it alone: ${3%%$'\x1e'*}"
  more=$3
  while [[ $more == *$'\x1e'* ]]; do
    more=${more#*$'\x1e'}
    qvp_tell "${more%%$'\x1e'*}"
  done
}

# One test run at a time in a folder: the lanes, the logs and the fuzzer's
# scratch corpus are the folder's. (A second clone runs beside it.)
qvp_claim_folder() {
  local owner=build/logs/test-run.pid
  mkdir -p build/logs
  if [ -f "$owner" ] && [ "$(cat "$owner")" != "$$" ] && kill -0 "$(cat "$owner")" 2>/dev/null; then
    qvp_say "another ./run test (process $(cat "$owner")) is running in this folder; wait for it to end"
    exit 1
  fi
  echo "$$" >"$owner"
}

# The phases named (native, windows, windows64, fuzz), side by side.
qvp_test_phases() {  # phase...
  local start=$SECONDS pids=() phase lanes n seed
  qvp_claim_folder
  qvp_logs=$root/build/logs/test
  qvp_failed=0
  qvp_wine_phases=()
  rm -rf "$qvp_logs"
  mkdir -p "$qvp_logs"
  : >"$qvp_logs/events"
  : >"$qvp_logs/run.log"
  for phase in "$@"; do
    case $phase in
      native)
        qvp_tell "$(qvp_phase_name native): started"
        qvp_native_phase &
        pids+=($!)
        ;;
      fuzz)
        seed=$(qvp_fuzz_seed)
        qvp_tell "$(qvp_phase_name fuzz): started (seed $seed)"
        qvp_fuzz_phase 60 "$seed" &
        pids+=($!)
        ;;
      windows | windows64) qvp_wine_phases+=("$phase") ;;
    esac
  done
  qvp_children=("${pids[@]}")
  trap qvp_interrupted INT TERM
  if [ "${#qvp_wine_phases[@]}" -gt 0 ]; then
    qvp_start_lanes "${qvp_wine_phases[@]}" || qvp_failed=1
    pids+=("${qvp_lane_pids[@]}")
  fi
  qvp_children=("${pids[@]}")
  qvp_watch "${pids[@]}"
  wait "${pids[@]}" 2>/dev/null || true
  trap - INT TERM
  if [ "$qvp_failed" -ne 0 ]; then
    qvp_tell "tests FAILED after $((SECONDS - start)) s; $(qvp_logs_named)"
    return 1
  fi
  qvp_tell "all tests passed in $((SECONDS - start)) s; $(qvp_logs_named)"
}

# Ctrl-C or TERM: the background phases and lanes end what they run and
# stop their services. (A background job ignores the terminal's SIGINT.)
qvp_interrupted() {
  trap - INT TERM
  kill -TERM "${qvp_children[@]}" 2>/dev/null || true
  wait "${qvp_children[@]}" 2>/dev/null || true
  qvp_tell "interrupted; the logs: build/logs/test/"
  exit 130
}

qvp_start_lanes() {  # phase...
  local phase lanes n
  qvp_lane_pids=()
  qvp_wine_start=$SECONDS
  : >"$qvp_logs/queue.unsorted"
  for phase in "$@"; do
    mkdir -p "$qvp_logs/$phase"
    if ! qvp_test_list "$phase" "$qvp_logs/$phase.tests"; then
      qvp_tell "$(qvp_phase_name "$phase"): FAILED: CTest could not list its tests"
      return 1
    fi
    sed "s/^/$phase$qvp_us/" "$qvp_logs/$phase.tests" >>"$qvp_logs/queue.unsorted"
  done
  # The costliest first; equal costs in the order of their declaration.
  sort -s -t "$qvp_us" -k2,2gr "$qvp_logs/queue.unsorted" >"$qvp_logs/queue"
  qvp_prepare_templates || return 1
  lanes=$(qvp_lane_count)
  for phase in "$@"; do
    qvp_tell "$(qvp_phase_name "$phase"): started ($(grep -c . "$qvp_logs/$phase.tests") tests; $lanes lanes side by side for both DLLs)"
  done
  for n in $(seq "$lanes"); do
    qvp_make_lane "$n"
    qvp_lane "$n" >>"$qvp_logs/lane-$n.log" 2>&1 &
    qvp_lane_pids+=($!)
    qvp_children+=($!)
  done
}

# One test alone, in a lane of its own (end-to-end) or through CTest
# (native): its output in full on the screen and in build/logs/rerun/.
qvp_test_one() {  # phase name
  local phase=$1 name=$2 line status=0 start=$SECONDS log
  qvp_claim_folder
  qvp_logs=$root/build/logs/rerun
  rm -rf "$qvp_logs"
  mkdir -p "$qvp_logs"
  : >"$qvp_logs/run.log"
  log=$qvp_logs/${name//\//_}.log
  if [ "$phase" = native ]; then
    ctest --preset native -R "$(qvp_exact "$name")" >"$qvp_logs/native.log" 2>&1 || status=$?
    if grep -q '^No tests were found' "$qvp_logs/native.log"; then
      qvp_tell "no native test is named $name: ctest --preset native -N lists them"
      return 2
    fi
    qvp_native_output "$name" >"$log"
    cat "$log" >&2
  else
    qvp_test_list "$phase" "$qvp_logs/$phase.tests" || return 1
    line=$(awk -F "$qvp_us" -v name="$name" '$4 == name' "$qvp_logs/$phase.tests")
    if [ -z "$line" ]; then
      qvp_tell "no test of the $phase build is named $name: ctest --preset $phase -N lists them"
      return 2
    fi
    qvp_prepare_templates || return 1
    qvp_make_lane 1
    # The output as it comes; Ctrl-C ends the test with the lane's services.
    (
      IFS=$qvp_us read -r -a fields <<<"$line"
      export WINEPREFIX=$root/build/lanes/1/wineprefix
      start_services >>"$qvp_logs/lane-1.log" 2>&1 || exit 1
      (cd "${fields[2]}" && exec timeout -k 10 "${fields[1]}" "${fields[@]:4}") </dev/null 2>&1 |
        tee "$log" >&2
    ) || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    qvp_tell "$name ($(qvp_phase_name "$phase")) passed in $((SECONDS - start)) s; its log: ${log#"$root"/}"
  else
    qvp_tell "$name ($(qvp_phase_name "$phase")) FAILED after $((SECONDS - start)) s; its log: ${log#"$root"/}"
    return 1
  fi
}
