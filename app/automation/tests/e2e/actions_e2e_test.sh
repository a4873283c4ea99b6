#!/usr/bin/env bash
# `kelvane action` with kelvane-app running, under a virtual X display: the
# tool hands its actions to the application over the instance socket and
# the application runs them on its model (its log says so). A folder
# scanned by the tool appears in the sidebar with "Scanned Photos: N items,
# 4 KB."; scanned again after two files were added it says " +2 items,
# +4 KB since the last scan."; one tracked folder is in the library. While
# a `kelvane scan` holds the library's lock the application refuses with
# "Kelvane is already scanning. Try again when that scan ends." (exit 1).
# Ctrl-C in the tool ends the tool (130) while the application's scan,
# held at its test gate meanwhile, runs on to its end. With the application
# quit, the same commands give the same texts from the tool's own model.
# Screenshots in OUTPUT-DIR.
#
#   bash app/automation/tests/e2e/actions_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
source "$(dirname "$0")/../../../../cli/tests/scan_helpers.sh"
e2e_begin "app kelvane out build?" "python3" "$@"

fresh_home actions
launch_extras_seen
tree=$work/Photos
mkdir -p "$tree/2024"
head -c 1000 /dev/zero >"$tree/a.jpg"
head -c 3000 /dev/zero >"$tree/2024/b.jpg"

# How many lines of the application's log tell of command-line actions.
actions_logged() { grep -c "kelvane\[automation\] The command line's" "$home/app.log"; }
# Whether the log tells of N scans run for the command line.
scans_logged() { [[ $(grep -c "The command line's scan-folder: done" "$home/app.log") == "$1" ]]; }

# The number of tracked folders in the library.
folder_count() {
  "$kelvane" history --json 2>/dev/null | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'
}

# The application's scans wait at their test gate once their first rows
# are written; its passes are counted here.
app_gate=$(gate_folder app-scan)
app_pass=1

# Runs `kelvane action ARG…` in the background and lets the application's
# scan, if it starts one, through its gate: its output (both streams) in
# $answer, its exit code in $answer_code.
# through_gate ARG...
through_gate() {
  "$kelvane" action "$@" >"$work/answer" 2>&1 &
  local tool=$!
  wait_until 60 gate_or_gone "$tool"
  if [[ -e $app_gate/reached-$app_pass ]]; then
    gate_open "$app_gate" "$app_pass"
    app_pass=$((app_pass + 1))
  fi
  wait "$tool"
  answer_code=$?
  answer=$(cat "$work/answer")
}
gate_or_gone() { [[ -e $app_gate/reached-$app_pass ]] || ! kill -0 "$1" 2>/dev/null; }

KEL_TEST_GATE_SCAN=$app_gate start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "actions: no window"
  cat "$home/app.log" >&2
else
  wait_screen_settled 10 || true
  shoot actions-start

  # The first scan, run by the application: the folder shows in the sidebar.
  before=$(screen_sum)
  through_gate scan-folder "$tree"
  first=$answer
  [[ $answer_code == 0 ]] || fail "scan-folder: exit $answer_code"
  [[ $first =~ ^Scanned\ Photos:\ ([0-9]+)\ items,\ 4\ KB\.$ ]] || fail "first scan: $first"
  rows=${BASH_REMATCH[1]:-0}
  wait_log 10 "kelvane[automation] The command line's scan-folder: done" ||
    fail "the application didn't run the scan"
  wait_screen_settled 10 "$before" || fail "the sidebar didn't change"
  shoot actions-first-scan

  head -c 2000 /dev/zero >"$tree/c.jpg"
  head -c 2000 /dev/zero >"$tree/2024/d.jpg"
  before=$(screen_sum)
  through_gate scan-folder "$tree"
  second=$answer
  [[ $second == "Scanned Photos: $((rows + 2)) items, 8 KB. +2 items, +4 KB since the last scan." ]] ||
    fail "second scan: $second"
  wait_screen_settled 10 "$before" || true
  shoot actions-second-scan
  [[ $(folder_count) == 1 ]] || fail "one tracked folder, not $(folder_count)"
  app_stats=$("$kelvane" action stats Photos 2>&1)
  [[ $app_stats == "4 files in "* ]] || fail "stats in the application: $app_stats"
  [[ $(actions_logged) == 3 ]] || fail "$(actions_logged) actions logged, not 3"

  # A `kelvane scan` holds the lock (held at its gate): the application
  # says it is scanning.
  big=$work/big
  big_tree "$big" 40 500
  tool_gate=$(gate_folder tool-scan)
  KEL_TEST_GATE_SCAN=$tool_gate "$kelvane" scan "$big" >/dev/null 2>&1 &
  scan=$!
  pids+=("$scan")
  if gate_reached "$tool_gate" 1; then
    "$kelvane" action scan-folder "$tree" >/dev/null 2>"$work/err"
    [[ $? == 1 && $(cat "$work/err") == "Kelvane is already scanning. Try again when that scan ends." ]] ||
      fail "while kelvane scan runs: $(cat "$work/err")"
  else
    fail "the kelvane scan never reached its gate"
  fi
  gate_open "$tool_gate" 1
  wait "$scan" || fail "the held kelvane scan"

  # Ctrl-C in the tool while the application's scan waits at its gate: the
  # tool ends, the application's scan runs on to its end.
  scans_before=$(folder_field big /big scans)
  "$kelvane" action scan-folder "$big" >/dev/null 2>"$work/err" &
  tool=$!
  pids+=("$tool")
  gate_reached "$app_gate" "$app_pass" || fail "the application's scan never reached its gate"
  kill -INT "$tool"
  wait "$tool"
  code=$?
  [[ $code == 130 ]] || fail "Ctrl-C: exit $code, $(cat "$work/err")"
  gate_open "$app_gate" "$app_pass"
  wait_folder big /big scans $((scans_before + 1)) || fail "the application's scan didn't end"
  wait_scans_end 60 || fail "the application's scan is still running"
  [[ $(list_field state | head -1) == finished ]] || fail "the application's scan didn't finish"
  wait_until 20 scans_logged 3 || fail "the application didn't finish the action"
  shoot actions-after-ctrl-c
  app_items=$("$kelvane" action items 2>&1)

  quit_app actions
fi

# The application quit: the tool's own model gives the same texts.
headless_stats=$("$kelvane" action stats Photos 2>&1)
[[ $headless_stats == "${app_stats:-none}" ]] || fail "stats: \"$headless_stats\" without, \"${app_stats:-}\" with the application"
headless_items=$("$kelvane" action items 2>&1)
[[ $headless_items == "${app_items:-none}" ]] || fail "items differ without the application"
again=$("$kelvane" action scan-again Photos 2>&1)
[[ $again == "Scanned Photos: $((${rows:-0} + 2)) items, 8 KB. +0 items, +0 KB since the last scan." ]] ||
  fail "scan-again without the application: $again"
[[ $(folder_count) == 2 ]] || fail "the two tracked folders, not $(folder_count)"
# And the refusal while a `kelvane scan` held at its gate holds the lock.
headless_gate=$(gate_folder headless-scan)
KEL_TEST_GATE_SCAN=$headless_gate "$kelvane" scan "$big" >/dev/null 2>&1 &
scan=$!
pids+=("$scan")
gate_reached "$headless_gate" 1 || fail "the headless kelvane scan never reached its gate"
"$kelvane" action scan-folder "$tree" >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "Kelvane is already scanning. Try again when that scan ends." ]] ||
  fail "headless while a scan holds the lock: $(cat "$work/err")"
gate_open "$headless_gate" 1
wait "$scan" || fail "the held headless kelvane scan"

[[ $failures == 0 ]] && echo "actions e2e: ok"
exit $((failures > 0))
