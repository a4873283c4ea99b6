#!/usr/bin/env bash
# The folder map of the Insights layout as a user meets it, under a
# virtual X display. The fixture "Tree" holds 30 folders of different
# sizes and no file of its own: the largest, "Big", with two subfolders;
# "Media", holding all of its subtree in "Library" (photos with camera data
# and a video); 28 more with files dated over three years. It is scanned
# with `kelvane scan` and the window starts on it in the Insights layout:
# the map shows 24 blocks and "6 more folders". A click on the largest
# block opens "Big" (the saved session's scope moves to it) and "Enclosing
# Folder" shows in the panel; Ctrl+Up goes back to the scan root's folder
# and again to the whole list. The map takes the focus from a press let go
# elsewhere: Home and Return open the largest block again.
#
# Started again on the Insights screen with Genre added last and Settings
# opened on its Insights tab: unchecking "Folder map" drops the map from
# the open screen, and Genre moved with Ctrl+Up between "Summary" and
# "Since last scan" gets its own grid between them, as the blocks the
# screen logs show. Started with only Kinds and Files by year shown: a
# click on the largest kinds bar shows the table of that kind, and a click
# on a year's column the table of that year, each keeping as many files
# (counted by kelprobe with the list's filter) as `kelvane stats --json`
# counts in that bucket. A screenshot of each step goes to OUTPUT-DIR.
#
#   bash app/insights/tests/e2e/folder_map_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# The largest block is found on the screen: the map is the first wide and
# tall area of the accent colour right of the sidebar, and its first block
# is the largest; the bars and columns are found by their shapes. Exits 77 (skipped) only when Xvfb, the X tools or python3
# are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
repo=$(cd "$(dirname "$0")/../../../.." && pwd)
e2e_begin "app kelvane out build" "python3 convert" "$@"

fresh_home folder-map
tree=$work/Tree
# 28 plain folders, 4 to 31 files of 4 KB to 40 KB, dated over three years.
for i in $(seq 1 28); do
  folder=$(printf '%s/Folder %02d' "$tree" "$i")
  mkdir -p "$folder"
  for n in $(seq 1 $((i % 4 + 1))); do
    head -c $((i * 4000 + n)) /dev/zero >"$folder/file$n.bin"
    touch -d "$((2021 + n % 3))-0$((n % 9 + 1))-15 12:00:00" "$folder/file$n.bin"
  done
done
# The largest, with two subfolders of its own.
mkdir -p "$tree/Big/Raw" "$tree/Big/Edits"
head -c 600000 /dev/zero >"$tree/Big/Raw/a.raw"
head -c 400000 /dev/zero >"$tree/Big/Edits/b.tif"
# All of a subtree in one folder: photos with camera data and a video.
mkdir -p "$tree/Media/Library/Photos" "$tree/Media/Library/Videos"
cp "$repo/metadata/tests/data/photo.jpg" "$tree/Media/Library/Photos/camera.jpg"
cp "$repo/metadata/tests/data/photo.jpg" "$tree/Media/Library/Photos/camera2.jpg"
if [[ -n ${build:-} ]] && kelfixture=$(build_tool kelfixture 2>/dev/null); then
  "$kelfixture" video "$tree/Media/Library/Videos/clip.mp4" || echo "note: no video"
fi

"$kelvane" scan "$tree" >/dev/null 2>&1 || fail "kelvane scan failed"
list=$(list_field id | head -1)
[[ -n $list ]] || fail "no list"
# The window starts on the list in the Insights layout.
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
python3 - "$list" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
session = {"listID": int(sys.argv[1]), "layout": "insights", "sort": [], "foldersFirst": False,
           "search": ""}
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "LastSession": {"$data": base64.b64encode(json.dumps(session).encode()).decode()}}))
PY

# The centre of the largest block, in the window's coordinates: the first
# area right of the sidebar at least 120 wide and 120 high whose pixels are
# of the accent colour (blue well above red), or nothing.
largest_block() {
  local window=$1
  import -window "$window" "$work/window.png" 2>/dev/null || return 1
  convert "$work/window.png" ppm:- 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts, pos = [], 0
while len(parts) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    start = pos
    while not data[pos:pos+1].isspace(): pos += 1
    parts.append(data[start:pos])
width, height = int(parts[1]), int(parts[2])
pixels = data[pos + 1:]
def accent(x, y):
    i = 3 * (y * width + x)
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    return b > r + 40 and b > 120
for y in range(0, height - 120, 4):
    x = width // 4
    while x < width - 120:
        if accent(x, y) and accent(x + 119, y) and accent(x, y + 119) and accent(x + 119, y + 119) \
                and accent(x + 60, y + 60):
            print(x + 60, y + 60)
            sys.exit(0)
        x += 4
sys.exit(1)
'
}

scope_is_none() { [[ $(session_scope) == None ]]; }

start_app
main=$(visible_window Tree)
if [[ -z $main ]]; then
  fail "folder map: no window titled Tree"
  cat "$home/app.log" >&2
else
  wait_screen_settled 20
  point=$(wait_until 30 largest_block "$main" >/dev/null && largest_block "$main")
  shoot folder-map
  echo "e2e-folder-map.png should show the map with 24 blocks and \"6 more folders\", Big first"
  if [[ -z $point ]]; then
    fail "folder map: no block of the map found on the screen"
  else
    read -r x y <<<"$point"
    scope0=$(session_scope)
    [[ $scope0 == None ]] || fail "folder map: the list starts scoped to $scope0"
    click "$main" "$x" "$y"
    wait_scope_change "$scope0" || fail "folder map: a click on the largest block opened nothing"
    big=$(session_scope)
    wait_screen_settled 20
    shoot folder-map-opened
    echo "e2e-folder-map-opened.png should show Big's map (Raw, Edits) and \"Enclosing Folder\""

    # Up to the scan root's folder, then to the whole list.
    press "$main" ctrl+Up
    wait_scope_change "$big" || fail "folder map: Ctrl+Up left the scope in Big"
    root=$(session_scope)
    [[ $root != None ]] || fail "folder map: Ctrl+Up went past the scan root's folder"
    press "$main" ctrl+Up
    wait_until 20 scope_is_none || fail "folder map: Ctrl+Up left the scope at $(session_scope)"
    wait_screen_settled 20
    shoot folder-map-back

    # The keyboard: the map takes the focus from a press on it (let go
    # above it, so nothing opens); Home hovers the largest block, Return
    # opens it.
    pointer_to "$main" "$x" "$y"
    xdotool mousedown 1 mousemove --sync --window "$main" "$x" "$((y - 220))" mouseup 1
    [[ $(session_scope) == None ]] || fail "folder map: a press let go elsewhere opened a folder"
    press "$main" Home
    press "$main" Return
    wait_scope_change None || fail "folder map: Home and Return opened nothing"
    [[ $(session_scope) == "$big" ]] ||
      fail "folder map: the keyboard opened $(session_scope), not the largest block ($big)"
    wait_screen_settled 20
    shoot folder-map-keyboard
    press "$main" ctrl+Up
    press "$main" ctrl+Up
    wait_until 20 scope_is_none || fail "folder map: Ctrl+Up twice left $(session_scope)"
  fi
  kill -0 "$app_pid" 2>/dev/null || fail "folder map: the program went away"
  quit_app folder-map "$main"
fi

# --- Settings › Insights re-lays out the open screen -----------------------
# The window starts on the Insights screen again, its sections the defaults
# with Genre last, the settings on their Insights tab. Unchecking "Folder
# map" in Settings drops the map from the screen (the screen logs the
# blocks it shows); Genre moved up between "Summary" and "Since last scan"
# with Ctrl+Up gets a grid of its own between them.
defaults='tiles+ history+ treemap+ suggestions+ kinds+ years+ extensions+ folders+ lastUsed+ cameras+ lenses+ codecs+'
# Writes the preferences: the window starts on the list in the Insights
# layout with the sections $1 ("ID+" shown, "ID-" hidden, "column.RAW" a
# breakdown), the settings on their Insights tab.
start_on_insights() {
  python3 - "$list" "$1" >"$XDG_CONFIG_HOME/Kelvane/preferences.json" <<'PY'
import base64, json, sys
def data(value):
    return {"$data": base64.b64encode(json.dumps(value).encode()).decode()}
session = {"listID": int(sys.argv[1]), "layout": "insights", "sort": [], "foldersFirst": False,
           "search": ""}
sections = []
for word in sys.argv[2].split():
    name, shown = word[:-1], word[-1] == "+"
    kind = {"column": {"_0": name[7:]}} if name.startswith("column.") else {name: {}}
    sections.append({"kind": kind, "shown": shown})
print(json.dumps({"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0",
                  "LastLayout": "insights", "LastSession": data(session), "SettingsTab": "insights",
                  "InsightsSections": data(sections)}))
PY
}
# The stored arrangement in the same words.
arrangement() {
  pref InsightsSections | python3 -c '
import json, sys
sections = json.load(sys.stdin) or []
words = []
for s in sections:
    (case, value), = s["kind"].items()
    words.append(("column." + value["_0"] if case == "column" else case) + ("+" if s["shown"] else "-"))
print(" ".join(words))'
}
arrangement_is() { [[ $(arrangement) == "$1" ]]; }
# The blocks the screen showed last, as it logged them.
shown_blocks() { grep -F "kelvane[insights] The Insights screen shows " "$home/app.log" | tail -1 | sed 's/.*screen shows //'; }
blocks_are() { [[ $(shown_blocks) == "$1" ]]; }
blocks_match() { [[ $(shown_blocks) =~ $1 ]]; }

start_on_insights "$defaults column.genre+"
: >"$home/app.log"
start_app
main=$(visible_window Tree)
if [[ -z $main ]]; then
  fail "insights settings: no window titled Tree"
else
  wait_until 60 blocks_match '^tiles, history, treemap, .*grid\.kinds$' ||
    fail "insights settings: the screen first shows \"$(shown_blocks)\""
  wait_screen_settled 20
  shoot insights-arranged-before
  echo "e2e-insights-arranged-before.png should show the summary, the folder history and the folder map"
  press "$main" ctrl+comma
  settings=$(visible_window Settings)
  if [[ -z $settings ]]; then
    fail "insights settings: Ctrl+, showed no window titled Settings"
  else
    wait_screen_settled 10
    # The list has the keyboard: Summary, Since last scan, Folder map.
    press "$settings" Home
    press "$settings" Down
    press "$settings" Down
    press "$settings" space
    wait_until 20 arrangement_is "tiles+ history+ treemap- ${defaults#tiles+ history+ treemap+ } column.genre+" ||
      fail "insights settings: unchecking Folder map left \"$(arrangement)\""
    wait_until 20 blocks_match '^tiles, history, (suggestions, )?grid\.kinds$' ||
      fail "insights settings: without the map the screen shows \"$(shown_blocks)\""
    # Genre, last, up between Summary and Since last scan.
    press "$settings" End
    for _ in $(seq 11); do press "$settings" ctrl+Up; done
    wait_until 20 arrangement_is "tiles+ column.genre+ history+ treemap- ${defaults#tiles+ history+ treemap+ }" ||
      fail "insights settings: Ctrl+Up left Genre at \"$(arrangement)\""
    wait_until 20 blocks_match '^tiles, grid\.column\.genre, history, (suggestions, )?grid\.kinds$' ||
      fail "insights settings: with Genre moved the screen shows \"$(shown_blocks)\""
    press "$settings" ctrl+w
    wait_hidden Settings || fail "insights settings: the settings window stayed open"
    wait_screen_settled 20
    shoot insights-arranged-after
    echo "e2e-insights-arranged-after.png should show the summary, Genre's panel, the folder history, no folder map"
  fi
  kill -0 "$app_pid" 2>/dev/null || fail "insights settings: the program went away"
  quit_app "insights settings" "$main"
fi

# --- A kinds bar and a year column narrow the list -------------------------
# Only Kinds and Files by year are shown: one grid, Kinds on the left.
# A click on the first (largest) bar of Kinds shows the table of that kind:
# the list's filter holds it, and it keeps as many files as `kelvane stats`
# counts for that kind. Started again, a click on a column of Files by year
# shows the table of that year, as many files as the stats count for it.
kelprobe=$(build_tool kelprobe) || exit 1
"$kelvane" stats "$list" --json >"$work/stats.json" 2>/dev/null || fail "kelvane stats failed"
only_kinds_years="kinds+ years+ tiles- history- treemap- suggestions- extensions- folders- lastUsed- cameras- lenses- codecs-"

# Finds, in the window $1, the first bar of the kinds panel (mode "bar": a
# run at least 40 wide and 4 to 10 high of one colour, in the left half) or
# a column of the year chart (mode "column": a run at least 12 wide and 20
# high of one saturated colour, in the right half); prints its centre.
find_mark() {
  import -window "$1" "$work/window.png" 2>/dev/null || return 1
  convert "$work/window.png" ppm:- 2>/dev/null | python3 -c '
import sys
mode = sys.argv[1]
data = sys.stdin.buffer.read()
parts, pos = [], 0
while len(parts) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    start = pos
    while not data[pos:pos+1].isspace(): pos += 1
    parts.append(data[start:pos])
width, height = int(parts[1]), int(parts[2])
px = data[pos + 1:]
def at(x, y):
    i = 3 * (y * width + x)
    return px[i], px[i + 1], px[i + 2]
def same(a, b):
    return all(abs(p - q) <= 6 for p, q in zip(a, b))
left, right = (width // 5, int(width * 0.58)) if mode == "bar" else (int(width * 0.62), width - 20)
# The background: the colour most of the searched half has.
counts = {}
for y in range(60, height - 30, 7):
    for x in range(left, right, 7):
        counts[at(x, y)] = counts.get(at(x, y), 0) + 1
background = max(counts, key=counts.get)
for y in range(60, height - 30):
    x = left
    while x < right:
        c = at(x, y)
        if same(c, background) or (mode == "column" and max(c) - min(c) < 60):
            x += 1
            continue
        run = x
        while run < right and same(at(run, y), c): run += 1
        if run - x >= (40 if mode == "bar" else 12):
            mid = (x + run) // 2
            top = y
            bottom = y
            while bottom + 1 < height and same(at(mid, bottom + 1), c): bottom += 1
            tall = bottom - top + 1
            # A mark stands alone on the background.
            alone = all(same(at(px_, py_), background) for px_, py_ in
                        ((x - 3, y), (min(run + 2, width - 1), y), (mid, max(top - 3, 0)))) and \
                (mode == "column" or same(at(mid, min(bottom + 3, height - 1)), background))
            if alone and ((mode == "bar" and 4 <= tall <= 10) or (mode == "column" and tall >= 20)):
                print(mid, (top + bottom) // 2)
                sys.exit(0)
        x = run
sys.exit(1)' "$2"
}
mark_found() { mark=$(find_mark "$1" "$2"); [[ -n $mark ]]; }
shown_filter() { pref LastSession | python3 -c 'import json, sys; v = json.load(sys.stdin) or {}; print(json.dumps(v["extraFilter"]) if "extraFilter" in v and v.get("layout") == "list" else "")'; }
filter_shown() { [[ -n $(shown_filter) ]]; }
# How many files of the list the filter $1 keeps.
filtered_files() {
  "$kelprobe" view "$library" "$list" --files-only --filter "$1" --totals 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["totals"]["count"])'
}
# The count of the bucket of `kelvane stats` in DIMENSION whose key the
# filter $2 names (a kind's name, or the year its dates fall in).
stats_count() {
  python3 - "$work/stats.json" "$1" "$2" <<'PY'
import json, re, sys
stats, dimension, text = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
for bucket in stats[dimension]:
    key = bucket["key"]
    if dimension == "byKind" and re.search(r'"%s"' % re.escape(key), text):
        print(key, bucket["count"]); break
    if dimension == "byYearModified" and key.isdigit() and re.search(r"\b%s-01-01" % key, text):
        print(key, bucket["count"]); break
PY
}

for step in kinds years; do
  start_on_insights "$only_kinds_years"
  : >"$home/app.log"
  start_app
  main=$(visible_window Tree)
  if [[ -z $main ]]; then
    fail "$step: no window titled Tree"
    continue
  fi
  wait_until 60 blocks_are "grid.kinds" || fail "$step: the screen shows \"$(shown_blocks)\""
  wait_screen_settled 20
  if [[ $step == kinds ]]; then mode=bar; dimension=byKind; else mode=column; dimension=byYearModified; fi
  if ! wait_until 30 mark_found "$main" "$mode"; then
    fail "$step: no $mode found on the screen"
    shoot "$step-missing"
  else
    shoot "$step-insights"
    read -r x y <<<"$mark"
    click "$main" "$x" "$y"
    if ! wait_until 20 filter_shown; then
      fail "$step: a click on the $mode at $x,$y showed no table of its files"
    else
      filter=$(shown_filter)
      read -r key expected <<<"$(stats_count "$dimension" "$filter")"
      files=$(filtered_files "$filter")
      echo "note: the $mode of $key: $files files shown, kelvane stats counts ${expected:-none}"
      [[ -n $expected && $files == "$expected" ]] ||
        fail "$step: the table keeps $files files, kelvane stats counts ${expected:-no bucket} for $filter"
      wait_screen_settled 20
      shoot "$step-table"
      echo "e2e-$step-table.png should show the table of $key, its status reading $expected files"
    fi
  fi
  kill -0 "$app_pid" 2>/dev/null || fail "$step: the program went away"
  quit_app "$step" "$main"
done

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "folder map e2e passed; screenshots in $out"
