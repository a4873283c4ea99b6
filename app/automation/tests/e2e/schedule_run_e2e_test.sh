#!/usr/bin/env bash
# A scheduled scan run by kelvane-app under a virtual X display, on the
# wall clock. The preferences hold a schedule of a tracked folder, daily at
# the next minute (a CSV report into a report folder, 3 reports kept), and
# three earlier runs whose reports lie in that folder. Once the minute has
# come the folder holds three reports (the new one and the two newest
# earlier ones), the oldest is in the home Trash with its .trashinfo, and
# its run has lost its report path; the run was announced.
#
# With the report folder made read-only, the next start catches the missed
# slot up: the scan succeeded, so the run is done, its summary says that the
# report (by its own name) couldn't be saved, the new scan stays in the
# library, and it is announced. (The program logs each run and whether it
# was announced; no notification service runs here.)
# Screenshots in OUTPUT-DIR.
#
#   bash app/automation/tests/e2e/schedule_run_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) only when Xvfb, the X tools or python3 are missing.
# Run as root, the program runs without the permission override (setpriv)
# for the read-only half; where that can't be done, that half is left out,
# and the script says so.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out build?" "python3" "$@"

fresh_home schedule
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
folder_id=$("$kelvane" history --json 2>/dev/null |
              python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')
[[ $folder_id =~ ^[0-9]+$ ]] || { fail "no tracked folder: $folder_id"; exit 1; }
earlier=("$reports/Photos 2026-01-01 0900.csv" "$reports/Photos 2026-01-02 0900.csv"
         "$reports/Photos 2026-01-03 0900.csv")
for report in "${earlier[@]}"; do printf 'Name\nold\n' >"$report"; done

# Writes the schedule (due at the next minute when $1 is "next", else at
# the start of the current minute, which a start then catches up), its
# runs (kept as they are but for their dates, moved two days back), and the
# report folder's bookmark into the preferences.
# write_schedule next|caught-up
write_schedule() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$1" "$folder_id" "$reports" \
    "${earlier[@]}" <<'PY'
import base64, json, os, sys, time, uuid
path, when, folder, reports = sys.argv[1:5]
earlier = sys.argv[5:]
REF = 978307200.0
def data(value):
    return {"$data": base64.b64encode(json.dumps(value).encode()).decode()}
def undata(value):
    return json.loads(base64.b64decode(value["$data"]))
prefs = json.load(open(path))
now = time.time()
if when == "next":
    slot = (int(now + 15) // 60 + 1) * 60  # 15 to 75 s ahead
else:
    slot = int(now) // 60 * 60
local = time.localtime(slot)
schedules = undata(prefs["Schedules"]) if "Schedules" in prefs else [{
    "id": str(uuid.uuid4()).upper(), "folderID": int(folder), "isEnabled": True,
    "frequency": {"daily": {}}, "exportFormat": "csv", "destinationPath": reports,
    "keepReports": 3, "notifies": True}]
for s in schedules:
    s["hour"], s["minute"] = local.tm_hour, local.tm_min
    s["created"] = now - REF - 3 * 86400
    s.pop("timingChanged", None)
if "ScheduleRuns" in prefs:
    runs = undata(prefs["ScheduleRuns"])
else:
    runs = [{"id": str(uuid.uuid4()).upper(), "scheduleID": schedules[0]["id"],
             "outcome": "done", "summary": "Earlier.", "reportPath": report}
            for report in reversed(earlier)]
# Before the slot, and for "next" after yesterday's, so that only the slot
# to come is due.
base = now - 120 if when == "next" else now - 2 * 86400
for i, run in enumerate(runs):
    run["started"] = base - REF - i * 60
    run["finished"] = run["started"] + 5
# Bookmarks (as the program's folder panel leaves them) of the report
# folder and of the scanned folder, which the command line doesn't keep.
b64 = lambda text: base64.b64encode(text.encode()).decode()
def bookmark(folder):
    return data({"version": 1, "path": b64(folder), "inode": os.stat(folder).st_ino,
                 "pathInVolume": b64(folder)})
photos = os.path.join(os.path.dirname(reports), "Photos")
prefs["Schedules"] = data(schedules)
prefs["ScheduleRuns"] = data(runs)
prefs["FolderBookmarks"] = {reports: bookmark(reports), photos: bookmark(photos)}
json.dump(prefs, open(path, "w"))
open(os.path.join(os.path.dirname(reports), "slot"), "w").write(str(slot))
PY
}

# The stored runs, newest first, as JSON lines.
runs() {
  pref ScheduleRuns | python3 -c '
import json, sys
for run in json.load(sys.stdin) or []:
    print(json.dumps(run))'
}
run_count_is() { [[ $(runs | wc -l) == "$1" ]]; }
# A field of the newest run.
newest() { runs | head -1 | python3 -c 'import json, sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }
log_count() { grep -cF "$1" "$home/app.log" 2>/dev/null || true; }

# The report folder made read-only needs the program without the permission
# override when run as root.
unprivileged_app=$app
can_deny=1
if ((EUID == 0)); then
  if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    unprivileged_app=$work/kelvane-app
    printf '#!/bin/sh\nexec setpriv --bounding-set -dac_override,-dac_read_search -- "%s" "$@"\n' \
      "$app" >"$unprivileged_app"
    chmod +x "$unprivileged_app"
  else
    can_deny=0
    echo "note: setpriv can't drop the permission override: no read-only report folder"
  fi
fi

# ---- The slot comes while the program runs ----
write_schedule next
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "schedule: no window"
  cat "$home/app.log" >&2
  exit 1
fi
wait_screen_settled 10 || true
shoot schedule-waiting
wait_until 180 run_count_is 4 || fail "the scheduled run never happened"
[[ $(newest outcome) == done ]] || fail "the run failed: $(newest summary)"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) + 978307200 >= float(sys.argv[2]) else 1)' \
  "$(newest started)" "$(cat "$work/slot")" || fail "the run started before its time"
[[ $(newest summary) == *" Report saved." ]] || fail "summary: $(newest summary)"
new_report=$(newest reportPath)
[[ -f $new_report && $(dirname "$new_report") == "$reports" ]] || fail "no new report: $new_report"
[[ $(basename "$new_report") =~ ^Photos\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{4}\.csv$ ]] ||
  fail "report name: $new_report"
count=$(find "$reports" -maxdepth 1 -type f -name '*.csv' | wc -l)
[[ $count == 3 ]] || fail "the report folder holds $count reports: $(ls "$reports")"
[[ ! -e ${earlier[0]} && -f ${earlier[1]} && -f ${earlier[2]} ]] ||
  fail "the wrong reports were recycled: $(ls "$reports")"
trash=$XDG_DATA_HOME/Trash
oldest=$(basename "${earlier[0]}")
[[ -f $trash/files/$oldest ]] || fail "the oldest report is not in the Trash"
grep -qx "Path=${earlier[0]// /%20}" "$trash/info/$oldest.trashinfo" 2>/dev/null ||
  fail "no .trashinfo for the oldest report"
grep -qF "\"reportPath\": \"${earlier[0]}\"" <<<"$(runs)" && fail "the recycled report's run kept its path"
[[ $(runs | grep -c '"reportPath"') == 3 ]] || fail "runs with reports: $(runs | grep -c reportPath)"
[[ $(log_count "done, announced: Photos scanned") == 1 ]] || fail "the run wasn't announced"
shoot schedule-ran
quit_app schedule "$main"

# ---- A read-only report folder: the scan done, the report not saved ----

# Starts the program on a slot it catches up at once and waits until run N
# is recorded.
# caught_up_run N NAME
caught_up_run() {
  write_schedule caught-up
  start_app
  main=$(visible_window Kelvane)
  [[ -n $main ]] || { fail "$2: no window"; return 1; }
  wait_until 120 run_count_is "$1" || fail "$2: the missed slot wasn't caught up"
}

if ((can_deny)); then
  app=$unprivileged_app
  lists_before=$(list_field id | wc -l)
  chmod 555 "$reports"
  caught_up_run 5 read-only
  # The scan succeeded: the run is done, and its summary names the report
  # that couldn't be saved, never the hidden file it was written to.
  [[ $(newest outcome) == done ]] || fail "read-only: the run: $(newest outcome) $(newest summary)"
  [[ $(newest reportPath) == None ]] || fail "read-only: a run without a report has one"
  summary=$(newest summary)
  [[ $summary == *"The report “Photos "*".csv” couldn’t be saved"* && $summary != *".partial"* ]] ||
    fail "read-only: the run's summary: $summary"
  wait_scans_end 60
  [[ $(list_field id | wc -l) == $((lists_before + 1)) ]] || fail "read-only: the run's scan is gone"
  [[ $(log_count "done, announced: Photos scanned") == 2 ]] || fail "read-only: the run wasn't announced"
  shoot schedule-report-not-saved
  quit_app read-only "$main"
  chmod 755 "$reports"
fi

if ((failures > 0)); then
  echo "--- app.log" >&2
  grep -v '^kelvane\[scan\]' "$home/app.log" | tail -40 >&2
  exit 1
fi
echo "schedule run: ok"
