#!/usr/bin/env bash
# A user who brings the previous major version's preferences file, under a
# virtual X display: a folder is scanned by the command line and the
# window starts on its list, from a preferences.json that also holds the
# previous version's keys: a flat table autosave with the kind column
# hidden, a column set named "Basic", the seven scan options, "KindSelection"
# 1 with "KeepFilters" true and a convertible "FilterPredicate". The first
# start carries them over before the library opens: the table shows the
# migrated columns (Name 300, Size 90, MD5 200), the header menu's "Column
# Sets" lists "Basic (3.x)", Settings › Profiles shows "Migrated from 3.x"
# selected, the sidebar lists the smart filter "Filter from 3.x"; the file
# holds "Migrated3xVersion" 1 and the report. A second start migrates
# nothing: the preferences file stays byte for byte but for where the
# windows stood. A start with 300,000 column sets of the previous version
# shows "Moving your settings from the previous version…" while they are
# carried over, then the window. Screenshots in OUTPUT-DIR.
#
#   bash app/onboarding/tests/e2e/migration_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Exits 77 (skipped) when Xvfb, the X tools or python3 are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3" "$@"

# The right end of the table's header, past its columns, in the window's
# own coordinates at its first size (1240 × 780, the menu bar included).
read -ra header_end <<<"${KEL_E2E_HEADER_END:-1200 103}"
migrated_id='"A7B00000-0000-4000-8000-000000000030"'
filter_id='A7B00000-0000-4000-9000-000000000030'
migration_keys="ColumnLayout ColumnSets4 ScanProfiles LastScanProfile SmartFilters Migrated3xVersion Migrated3xReport"

# The migration's keys of the preferences file, exactly as stored.
migrated_keys_text() {
  python3 - "$XDG_CONFIG_HOME/Kelvane/preferences.json" $migration_keys <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
print(json.dumps({key: prefs.get(key) for key in sys.argv[2:]}, sort_keys=True))
PY
}

fresh_home migration
folder=$work/Photos
mkdir -p "$folder"
printf 'one\n' >"$folder/one.txt"
head -c 2000 /dev/zero >"$folder/two.bin"
"$kelvane" scan "$folder" >/dev/null 2>&1 || fail "kelvane scan of Photos failed"
list=$(list_field id | head -1)
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
python3 - "$list" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
session = {"listID": int(sys.argv[1]), "layout": "list", "sort": [], "foldersFirst": False,
           "search": ""}
prefs = {
    "IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0", "SettingsTab": "profiles",
    "LastSession": {"$data": base64.b64encode(json.dumps(session).encode()).decode()},
    # The previous version's keys.
    "NSTableView Columns FilesTableView": ["name", 300, "kind", 120, "size", "90", "md5", 200],
    "NSTableView Hidden Columns FilesTableView": ["kind"],
    "ColumnSets": [{"name": "Basic", "columns": [
        {"identifier": "name", "visible": 1, "width": 250},
        {"identifier": "path", "visible": 1, "width": 400},
        {"identifier": "size", "visible": 0, "width": 80}]}],
    "scanSubfolders": True, "includeFolders": False, "ScanPackages": False,
    "ShowHiddenFiles": True, "calculateFolderSizeOption": False,
    "calculateChecksumOption": True, "basicScan": False,
    "KindSelection": 1, "KeepFilters": True,
    "FilterPredicate": "size > 1000 AND name CONTAINS[c] 'two'",
}
print(json.dumps(prefs))
PY

start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "no window titled Photos"
  cat "$home/app.log" >&2
else
  # What the migration wrote, before anything else happens.
  wait_pref Migrated3xVersion 'value == 1' || fail "Migrated3xVersion is $(pref Migrated3xVersion)"
  wait_pref Migrated3xReport 'value == {"columnsFromAutosave": 3, "hiddenSkipped": 1,
      "titleOverrides": 0, "columnSets": ["Basic (3.x)"], "profileCreated": True, "kindFilter": 1,
      "filterMigrated": True, "filterDropped": False, "keepFilters": True,
      "skippedIdentifiers": []}' || fail "the report is $(pref Migrated3xReport)"
  wait_pref ColumnLayout '([(c["id"], c["width"]) for c in value["columns"]] ==
      [("name", 300), ("size", 90), ("md5", 200)])' || fail "the layout is $(pref ColumnLayout)"
  wait_pref ColumnSets4 '([(c["id"], c["width"]) for c in value["Basic (3.x)"]["columns"]] ==
      [("name", 250), ("path", 400)])' || fail "the column sets are $(pref ColumnSets4)"
  wait_pref LastScanProfile "value == $migrated_id" || fail "LastScanProfile is $(pref LastScanProfile)"
  wait_pref ScanProfiles '([p["scan"] for p in value if p["name"] == "Migrated from 3.x"] ==
      [{"name": "Migrated from 3.x", "includeSubfolders": True, "includeFolders": False,
        "scanPackages": False, "calculateFolderSizes": False, "quickScan": False,
        "calculateChecksums": True, "includeHidden": True, "kindFilter": 1}])' || fail "the presets are $(pref ScanProfiles)"
  wait_pref SmartFilters "[f['name'] for f in value if f['id'] == '$filter_id'] == ['Filter from 3.x']" ||
    fail "the smart filters are $(pref SmartFilters)"
  # The previous version's keys are left as they were.
  wait_pref FilterPredicate "value == \"size > 1000 AND name CONTAINS[c] 'two'\"" ||
    fail "FilterPredicate changed: $(pref FilterPredicate)"

  # The table shows the migrated columns; the sidebar the smart filter.
  wait_screen_settled 20
  shoot migration-table
  echo "e2e-migration-table.png should show the columns Name, Size and MD5 and \"Filter from 3.x\" in the sidebar"

  # The header's menu: "Column Sets" (above its last item, "Reset
  # Columns", where Up from no selection lands) opened to the right.
  if open_popup right_click "$main" "${header_end[@]}"; then
    xdotool key Up Up Right
    wait_until 20 test_popups_above 1 || fail "\"Column Sets\" opened no submenu"
    wait_screen_settled 10
    shoot migration-column-sets
    echo "e2e-migration-column-sets.png should list \"Basic (3.x)\" under the built-in sets"
    xdotool key Escape Escape Escape
    wait_until 20 no_popup || fail "the header menu stayed open"
  else
    fail "no header menu"
  fi

  # Settings › Profiles starts on the preset of the next scan.
  press "$main" ctrl+comma
  settings=$(visible_window Settings)
  if [[ -z $settings ]]; then
    fail "Ctrl+, showed no window titled Settings"
  else
    wait_screen_settled 20
    shoot migration-profiles
    echo "e2e-migration-profiles.png should show \"Migrated from 3.x\" selected in Profiles"
    press "$settings" ctrl+w
    wait_until 20 window_unmapped "$settings" || fail "Ctrl+W left Settings open"
  fi
  quit_app migration "$main"
fi
after_first=$(migrated_keys_text)
cp "$XDG_CONFIG_HOME/Kelvane/preferences.json" "$work/after-first.json"

# --- The second start: nothing migrates again ---------------------------------
start_app
main=$(visible_window Photos)
if [[ -z $main ]]; then
  fail "the second start showed no window titled Photos"
else
  wait_screen_settled 20
  shoot migration-second-start
  quit_app second-start "$main"
fi
[[ $(migrated_keys_text) == "$after_first" ]] ||
  fail "the second start changed the migration's keys: $(diff <(echo "$after_first") <(migrated_keys_text))"
# Each start keeps where its windows stood (Qt's geometry data, base64
# "AdnQyw..."): under a display without a window manager they move by the
# frame's offset. Every other key stays byte for byte.
without_frames() {
  python3 - "$1" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
print(json.dumps({k: v for k, v in prefs.items()
                  if not (isinstance(v, dict) and str(v.get("$data", "")).startswith("AdnQyw"))}))
PY
}
[[ $(without_frames "$work/after-first.json") == \
   "$(without_frames "$XDG_CONFIG_HOME/Kelvane/preferences.json")" ]] ||
  fail "the second start changed the preferences file: $(diff "$work/after-first.json" \
    "$XDG_CONFIG_HOME/Kelvane/preferences.json" | cut -c1-300 | head -6)"

# --- A long migration: a note shows while it runs, then the window ---------
# 300,000 column sets of the previous version (a 20 MB file) take seconds
# to carry over; the note shows meanwhile, and the window after it.
fresh_home long-migration
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
python3 - >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import json
sets = [{"name": "Set %d" % i, "columns": [{"identifier": "size", "visible": 1, "width": 90}]}
        for i in range(300000)]
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "ColumnSets": sets}))
PY
# The note: a window of the program far narrower than the main window.
note_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "$(title_pattern Kelvane)" 2>/dev/null); do
    local width
    width=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')
    [[ -n $width ]] && ((width < 700)) && { printf '%s\n' "$id"; return 0; }
  done
  return 1
}
note_shown() { [[ -n $(note_window) ]]; }
not_note_shown() { ! note_shown; }
migrated() { [[ $(pref Migrated3xVersion) == 1 ]]; }
start_app
if wait_until 60 note_shown; then
  shoot long-migration-note
  echo "e2e-long-migration-note.png should show \"Moving your settings from the previous version…\""
  wait_until 120 migrated || fail "the long migration wrote no mark"
  wait_until 30 not_note_shown || fail "the note stayed after the migration"
else
  fail "no note showed while 300,000 column sets were carried over"
fi
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "the long migration's start showed no main window"
else
  wait_pref Migrated3xReport '(len(value["columnSets"]) == 300 and
      len(value["columnSetsLeftOut"]) == 299700)' || fail "the long migration's report is wrong"
  wait_screen_settled 20
  shoot long-migration-window
  quit_app long-migration "$main"
fi

[[ $failures -eq 0 ]] && echo "migration e2e: ok"
exit $((failures > 0))
