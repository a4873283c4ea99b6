#!/usr/bin/env bash
# The program held to its times, under a virtual X display: Stop ends a
# running scan within 1.5 s, Ctrl+Q with nothing running ends the program
# within 1.5 s (a sanitized build adds its leak check, hence the margin
# over half a second), and Ctrl+W hides the window while a second start
# brings the same one back (the second start waits up to 3 s for the
# first's answer). Effects are checked through `kelvane lists --json`.
#
#   bash app/shell/tests/e2e/timing_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# e2e: runs alone (beside other paths on a loaded machine the times would
# measure the load, not the program).
#
# Exits 77 (skipped) only when Xvfb or the X tools are missing. Every step
# runs in a fresh temporary home.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out" "" "$@"

# Where the window's controls are at its first size (1240 × 780, under the
# menu bar): the Scan button's face at the toolbar's left end, Stop at the
# status bar's right end.
scan_face=(40 36)
stop=(-53 -16)
panel_title="Choose folders or files to list\\."

# --- Stop mid-scan of 5,000 files ends it within a second -----------------
fresh_home stop
launch_extras_seen
big=$work/big
make_big_tree "$big"
# The scan waits at the test gate once its first rows are written: Stop is
# pressed while it is held, and timed from when it goes on.
gate=$(gate_folder scan)
KEL_TEST_GATE_SCAN=$gate start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "stop: no window"
else
  click "$main" "${scan_face[@]}"
  if choose_in_panel "$panel_title" "$big"; then
    gate_reached "$gate" 1 || fail "stop: the scan never reached its gate"
    grep -q scanning <<<"$(list_field state)" || fail "stop: no list is scanning"
    # The library holds the scan before the window does: Stop is there once
    # the window has opened the scan's list (it takes the list's name) and
    # laid out its status bar.
    [[ -n $(visible_window big 20) ]] || fail "stop: the window never showed the scan"
    wait_screen_settled 3
    shoot window-stop-scanning
    click "$main" "${stop[@]}"
    wait_log 30 "kelvane[scan] Stopping the scan" || fail "stop: the click on Stop didn't reach the scan"
    started=$(date +%s%N)
    gate_open "$gate" 1
    if wait_scans_end 10 any; then
      elapsed=$((($(date +%s%N) - started) / 1000000))
      # A poll of the library takes its own time; the scan itself must end
      # within the second.
      echo "stop: no list scanning $elapsed ms after the scan went on, stopped"
      ((elapsed <= 1500)) || fail "stop: the scan ended $elapsed ms after Stop"
      # Stopped, not run to its end.
      grep -q finished <<<"$(list_field state)" &&
        fail "stop: the scan ran to its end: $("$kelvane" lists --json 2>&1)"
    else
      fail "stop: a list stays scanning: $("$kelvane" lists --json 2>&1)"
    fi
    shoot window-stop
  fi
  quit_app stop "$main"
fi

# --- Ctrl+Q with nothing running ends the program at once -----------------
fresh_home quit
fixture=$work/quiet
mkdir -p "$fixture/a"
printf 'one\n' >"$fixture/a/one.txt"
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "quit: kelvane scan failed"
start_on_list "$(list_field id | head -1)"
start_app
main=$(visible_window quiet)
if [[ -z $main ]]; then
  fail "quit: the list's window didn't show"
  tail -20 "$home/app.log" >&2
else
  wait_screen_settled 10 || true
  started=$(date +%s%N)
  press "$main" ctrl+q
  wait_exit "$app_pid"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  echo "quit took $elapsed ms"
  [[ $exit_code == 0 ]] || fail "quit: Ctrl+Q ended with $exit_code"
  ((elapsed < ${KEL_E2E_QUIT_LIMIT_MS:-1500})) || fail "quit: quitting took $elapsed ms"
fi

# --- Ctrl+W hides; a second start shows the same window --------------------
fresh_home reopen
launch_extras_seen
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "reopen: no window"
else
  press "$main" ctrl+w
  wait_hidden Kelvane || fail "reopen: Ctrl+W left the window visible"
  kill -0 "$app_pid" 2>/dev/null || fail "reopen: the process ended on Ctrl+W"
  started=$(date +%s%N)
  # The limit only catches a hang: a sanitized build on a busy machine can
  # take seconds just to load, and the program waits up to 3 s for an answer.
  timeout 10 "$app" 2>>"$home/app.log"
  code=$?
  elapsed=$((($(date +%s%N) - started) / 1000000))
  [[ $code == 0 ]] || fail "reopen: the second start exited $code after $elapsed ms"
  again=$(visible_window Kelvane)
  [[ $again == "$main" ]] || fail "reopen: shown window $again is not the first one $main"
  shoot reopen
  # A stopped instance doesn't answer: the second start says so and fails.
  kill -STOP "$app_pid"
  message=$(timeout 10 "$app" 2>&1 >/dev/null)
  code=$?
  kill -CONT "$app_pid"
  [[ $code == 1 && $message == "Kelvane is already running but doesn’t respond." ]] ||
    fail "reopen: a second start beside a stopped instance: exit $code, said: $message"
  # A killed instance's socket doesn't block the next start.
  kill -9 "$app_pid"
  wait "$app_pid" 2>/dev/null
  [[ -S $XDG_RUNTIME_DIR/kelvane/app.socket ]] || fail "reopen: no socket left by the killed instance"
  start_app
  [[ -n $(visible_window Kelvane) ]] || fail "reopen: no window after a killed instance"
  quit_app reopen-after-kill
fi

[[ $failures -eq 0 ]] && echo "timing e2e: ok"
exit $((failures > 0))
