#!/usr/bin/env bash
# A report that can't be shown, as a user without a file manager meets it
# under a virtual X display: no session bus (so no file manager answers)
# and an xdg-open that knows no application for folders (it ends with 3).
# The preferences hold a schedule of a tracked folder with one earlier run
# whose report lies in the folder "reports". Window ▸ Schedules opens the
# Schedules window on it; "Show" beside the run in "Last runs" hands the
# report's folder to xdg-open, and an alert says "Couldn't open “reports”:
# no application is set to open folders." with "Copy Path", which puts the
# folder's path on the clipboard (read back with xclip).
# Screenshots in OUTPUT-DIR.
#
#   bash app/automation/tests/e2e/failed_show_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3 or xclip are
# missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out build?" "python3 xclip" "$@"

fresh_home failed-show
launch_extras_seen
photos=$work/Photos
reports=$work/reports
mkdir -p "$photos" "$reports"
head -c 1000 /dev/zero >"$photos/a.jpg"
"$kelvane" scan "$photos" >/dev/null 2>"$work/scan.err" || {
  fail "kelvane scan: $(cat "$work/scan.err")"
  exit 1
}
folder_id=$("$kelvane" history --json 2>/dev/null |
              python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')
report="$reports/Photos 2026-01-02 0900.csv"
printf 'Name\na.jpg\n' >"$report"
# The schedule (daily, at an hour long past today, so nothing runs) and its
# one run, an hour ago.
python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$folder_id" "$reports" "$report" <<'PY'
import base64, json, sys, time, uuid
path, folder, reports, report = sys.argv[1:]
REF = 978307200.0
data = lambda value: {"$data": base64.b64encode(json.dumps(value).encode()).decode()}
prefs = json.load(open(path))
now = time.time()
schedule = {"id": str(uuid.uuid4()).upper(), "folderID": int(folder), "isEnabled": False,
            "frequency": {"daily": {}}, "hour": 3, "minute": 0, "exportFormat": "csv",
            "destinationPath": reports, "keepReports": 3, "notifies": False,
            "created": now - REF - 86400}
run = {"id": str(uuid.uuid4()).upper(), "scheduleID": schedule["id"], "outcome": "done",
       "summary": "Photos scanned. Report saved.", "reportPath": report,
       "started": now - REF - 3600, "finished": now - REF - 3595}
prefs["Schedules"] = data([schedule])
prefs["ScheduleRuns"] = data([run])
json.dump(prefs, open(path, "w"))
PY
# xdg-open records its argument and knows no application for it.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\nexit 3\n' "$opened" >"$work/bin/xdg-open"

start_app
main=$(visible_window Kelvane)
[[ -n $main ]] || { fail "no window"; cat "$home/app.log" >&2; exit 1; }
wait_screen_settled 10 || true

# --- Window ▸ Schedules ------------------------------------------------------------
open_popup press "$main" alt+w || { fail "the Window menu didn't open"; exit 1; }
xdotool key Down Return
wait_until 20 no_popup
schedules=$(visible_window Schedules 30)
[[ -n $schedules ]] || { fail "Window ▸ Schedules opened no window"; exit 1; }
wait_screen_settled 10 || true
shoot failed-show-schedules

# --- Show beside the run: the folder can't be opened ----------------------------------
# The wheel scrolls the schedule down to "Last runs", at its end; "Show" is
# at the right end of the run's row (its place in the window's first size).
pointer_to "$schedules" 600 400 && xdotool click --repeat 20 --delay 30 5
wait_screen_settled 10 || true
shoot failed-show-last-runs
click "$schedules" 812 500
wait_until 20 test -s "$opened" || fail "Show handed nothing to xdg-open"
folder_uri=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$reports")
[[ $(head -1 "$opened" 2>/dev/null) == "$folder_uri" ]] ||
  fail "xdg-open was given \"$(head -1 "$opened" 2>/dev/null)\", not $folder_uri"
title="Couldn.t open “reports”: no application is set to open folders\\."
alert=$(visible_window "$title" 20)
if [[ -z $alert ]]; then
  fail "no alert said the folder couldn't be opened"
  xdotool search --onlyvisible --name '' getwindowname %@ >&2
else
  wait_screen_settled 10 || true
  shoot failed-show-alert
  # "OK" has the keyboard; Tab reaches "Copy Path".
  press "$alert" Tab
  xdotool key space
  wait_hidden "$title" || fail "Copy Path left the alert open"
  copied() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$reports" ]]; }
  wait_until 20 copied || fail "Copy Path copied \"$(xclip -o -selection clipboard 2>/dev/null)\""
fi

quit_app failed-show "$main"
((failures == 0)) || exit 1
echo "failed show e2e: ok"
