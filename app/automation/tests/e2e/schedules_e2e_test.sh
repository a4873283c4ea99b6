#!/usr/bin/env bash
# The Schedules window as a user meets it, under a virtual X display, with
# a session bus of its own on which a fake notification server and a fake
# file manager run (kel-fake-desktop of the build folder, recording every
# call):
# - the sidebar's "Schedules" row opens the window on its empty state; "New Schedule" (Space, Down, Return)
#   adds a schedule of the library's folder, off; the keyboard then edits
#   it: Tab to the "Export" picker, C for CSV, Alt+C and a typed path for
#   the reports folder, Alt+T turns it on, Alt+R runs it now: "Running…"
#   shows, the run is recorded and shows in "Last runs", and the server got
#   "Photos scanned" with "Open Report" and "Show in File Manager";
# - the server's user picks "schedule.reveal": the file manager is asked to
#   show the report; a click on the notification ("default") brings the
#   main window forward with the folder's list open;
# - preferences.json holds the schedule on, with its timing change stamped;
# - "Open Kelvane at login" (Alt+L) writes the autostart entry, which
#   desktop-file-validate accepts, and removes it again; with the autostart
#   folder unwritable the window says so and the switch stays off.
# Screenshots in OUTPUT-DIR.
#
#   bash app/automation/tests/e2e/schedules_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools, python3 or dbus-daemon are
# missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out build" "python3 dbus-daemon dbus-send" "$@"

fake=$build/platform/kel-fake-desktop
[[ -x $fake ]] || { fail "no kel-fake-desktop in the build folder \"$build\""; exit 1; }

fresh_home schedules
launch_extras_seen
photos=$work/Photos
reports=$work/Reports
mkdir -p "$photos/2024" "$reports"
head -c 1000 /dev/zero >"$photos/a.jpg"
head -c 3000 /dev/zero >"$photos/2024/b.jpg"
"$kelvane" scan "$photos" >/dev/null 2>"$work/scan.err" || {
  fail "kelvane scan: $(cat "$work/scan.err")"
  exit 1
}
# The scanned folder's bookmark, as the program's folder panel leaves it
# (the command line keeps none), so a scheduled run may scan it again.
python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$photos" <<'PY'
import base64, json, os, sys
path, folder = sys.argv[1:]
prefs = json.load(open(path))
b64 = lambda text: base64.b64encode(text.encode()).decode()
mark = {"version": 1, "path": b64(folder), "inode": os.stat(folder).st_ino,
        "pathInVolume": b64(folder)}
prefs["FolderBookmarks"] = {folder: {"$data": b64(json.dumps(mark))}}
json.dump(prefs, open(path, "w"))
PY

# ---- The session bus and the fake desktop services ----
dbus-daemon --session --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.err" &
pids+=($!)
wait_until 30 test -s "$work/bus.address" || { fail "dbus-daemon gave no address"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
desktop_log=$work/desktop.log
"$fake" "$desktop_log" >"$work/fake.out" 2>&1 &
pids+=($!)
wait_until 30 grep -qx ready "$work/fake.out" || { fail "kel-fake-desktop didn't start"; exit 1; }

# The calls the fake services recorded: "Notify SUMMARY|ACTION,ACTION…|ID"
# and "ShowItems URI…", one a line.
desktop_calls() {
  python3 - "$desktop_log" <<'PY'
import json, sys
try:
    lines = open(sys.argv[1]).read().splitlines()
except FileNotFoundError:
    lines = []
for line in lines:
    call = json.loads(line)
    if call["call"] == "Notify":
        print("Notify %s|%s|%d" % (call["summary"], ",".join(call["actions"][0::2]), call["id"]))
    else:
        print(call["call"], " ".join(call["uris"]))
PY
}
called() { grep -qF -- "$1" <<<"$(desktop_calls)"; }
# The fake server's user choosing KEY on notification ID.
invoke() {
  dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
    /org/kelvane/FakeDesktop org.kelvane.FakeDesktop.Invoke "uint32:$1" "string:$2"
}

# The stored schedules and runs.
schedule_field() {
  pref Schedules | python3 -c '
import json, sys
schedules = json.load(sys.stdin) or []
print(json.dumps(schedules[0].get(sys.argv[1])) if schedules else "none")' "$1"
}
schedule_field_is() { [[ $(schedule_field "$1") == "$2" ]]; }
run_count() { pref ScheduleRuns | python3 -c 'import json, sys; print(len(json.load(sys.stdin) or []))'; }
run_count_is() { [[ $(run_count) == "$1" ]]; }
newest_run() {
  pref ScheduleRuns | python3 -c 'import json, sys; print((json.load(sys.stdin) or [{}])[0].get(sys.argv[1]))' "$1"
}

start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "schedules: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 10 || true

shoot schedules-start

# ---- Open the window from the sidebar ----
# "Schedules" is the sidebar's last row: with one folder and the five
# built-in smart filters, at 365 in the window's first size.
click "$main" 80 365
schedules=$(visible_window Schedules)
[[ -n $schedules ]] || { fail "the Schedules row opened no window"; cat "$home/app.log" >&2; exit 1; }
wait_screen_settled 10 || true
shoot schedules-empty

# ---- A schedule of the library's folder ----
# The keyboard starts on "New Schedule"; its menu's first item is the
# library's only folder.
open_popup press "$schedules" space || fail "New Schedule showed no menu"
xdotool key Down Return
wait_until 20 no_popup
wait_until 20 schedule_field_is folderID "$("$kelvane" history --json | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')" ||
  fail "no schedule was added for the folder"
schedule_field_is isEnabled false || fail "the new schedule is on"
wait_screen_settled 10 || true
shoot schedules-added

# The new schedule's editor has the keyboard on "Export": C for CSV.
press "$schedules" c
wait_until 20 schedule_field_is exportFormat '"csv"' || fail "CSV wasn't chosen: $(schedule_field exportFormat)"
before=$(screen_sum)
press "$schedules" alt+c
choose_in_panel "Choose the folder the reports go to\\." "$reports" ||
  fail "the reports folder panel"
wait_until 20 schedule_field_is destinationPath "\"$reports\"" ||
  fail "the reports folder wasn't stored: $(schedule_field destinationPath)"
wait_screen_settled 10 "$before" || true
shoot schedules-blocked-no-more
press "$schedules" alt+t
wait_until 20 schedule_field_is isEnabled true || fail "Turn On didn't turn it on"
schedule_field_is timingChanged null && fail "turning it on stamped no timing change"
wait_screen_settled 10 || true
shoot schedules-on

# ---- Run Now ----
press "$schedules" alt+r
# "Running…" while it runs: the screen changes at once.
shoot schedules-running
wait_until 120 run_count_is 1 || fail "Run Now recorded no run"
[[ $(newest_run outcome) == done ]] || fail "the run failed: $(newest_run summary)"
report=$(newest_run reportPath)
[[ -f $report && $(dirname "$report") == "$reports" ]] || fail "no report: $report"
wait_screen_settled 10 || true
shoot schedules-ran
wait_until 30 called "Notify Photos scanned|default,schedule.open,schedule.reveal|" ||
  fail "the server got no notification with both actions: $(desktop_calls)"
note_id=$(desktop_calls | sed -n 's/^Notify Photos scanned|.*|\([0-9]*\)$/\1/p' | head -1)

# ---- The notification's actions ----
if [[ -n $note_id ]]; then
  invoke "$note_id" schedule.reveal
  [[ $report == /* ]] || report=/nonexistent
  report_uri=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$report")
  wait_until 30 called "ShowItems $report_uri" ||
    fail "Show in File Manager asked no file manager: $(desktop_calls)"
fi
# A second run for a notification that is clicked itself.
press "$schedules" alt+r
wait_until 120 run_count_is 2 || fail "the second Run Now recorded no run"
wait_until 30 eval '(( $(desktop_calls | grep -c "^Notify Photos") >= 2 ))' ||
  fail "the second run wasn't announced"
second_id=$(desktop_calls | sed -n 's/^Notify Photos scanned|.*|\([0-9]*\)$/\1/p' | tail -1)
list_name=$(list_field name | head -1)
if [[ -n $second_id ]]; then
  invoke "$second_id" default
  wait_until 30 test -n "$(visible_window "$list_name" 1)" ||
    fail "a click on the notification didn't show the folder's list \"$list_name\""
  wait_until 20 focus_is "$(visible_window "$list_name" 1)" ||
    fail "a click on the notification didn't bring the main window forward"
fi
wait_screen_settled 10 || true
shoot schedules-notification-clicked

# ---- Open Kelvane at login ----
entry=$XDG_CONFIG_HOME/autostart/kelvane.desktop
press "$schedules" alt+l
wait_file 20 "$entry" || fail "the login switch wrote no autostart entry"
if [[ -f $entry ]]; then
  desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 ||
    fail "the autostart entry doesn't validate: $(cat "$work/validate.txt")"
  grep -qx 'Exec=kelvane-app --login' "$entry" || fail "the entry starts: $(grep Exec "$entry")"
fi
wait_screen_settled 10 || true
shoot schedules-login-on
press "$schedules" alt+l
wait_until 20 test ! -e "$entry" || fail "turning the switch off left the entry"
# The autostart folder is a file now: the entry can't be written.
rm -rf "$XDG_CONFIG_HOME/autostart"
touch "$XDG_CONFIG_HOME/autostart"
before=$(screen_sum)
press "$schedules" alt+l
wait_log 20 "Kelvane couldn’t change its login item." || fail "the failed change wasn't reported"
wait_screen_settled 10 "$before" || true
shoot schedules-login-failed
[[ -f $XDG_CONFIG_HOME/autostart ]] || fail "the autostart file was replaced"

quit_app schedules "$main"
((failures == 0)) || exit 1
echo "PASS"
