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
# elsewhere: Home and Return open the largest block again. A screenshot of each step goes to OUTPUT-DIR.
#
#   bash app/insights/tests/e2e/folder_map_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR BUILD-DIR
#
# The largest block is found on the screen: the map is the first wide and
# tall area of the accent colour right of the sidebar, and its first block
# is the largest. Exits 77 (skipped) only when Xvfb, the X tools or python3
# are missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
repo=$(cd "$(dirname "$0")/../../../.." && pwd)
e2e_begin "app kelvane out build?" "python3 convert" "$@"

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
    xdotool mousemove --sync --window "$main" "$x" "$y" mousedown 1 \
      mousemove --sync --window "$main" "$x" "$((y - 220))" mouseup 1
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

if ((failures > 0)); then
  echo "$failures failure(s); screenshots in $out"
  exit 1
fi
echo "folder map e2e passed; screenshots in $out"
