#!/usr/bin/env bash
# The gallery as a user meets it, under a virtual X display: a folder of
# pictures, a video, documents and a subfolder scanned through the Scan
# button with the gallery as the last layout; the gallery's count checked
# against `kelvane export … --filter '<kind image, video>'`, the arrow keys
# on the size slider, "All Items" chosen from the bar's menu by keyboard,
# "Videos" chosen in the filter bar's Kind menu (the count follows), an
# item selected and previewed with Space, removed with Delete (`kelvane
# lists` shows one row fewer) and put back with Ctrl+Z, and after a restart the gallery back with the choices kept in
# preferences.json. A screenshot of the screen after each step goes to
# OUTPUT-DIR.
#
#   bash app/layouts/tests/e2e/gallery_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR
#
# Run by hand (its fixed waits are not meant for a loaded machine). Exits
# 77 (skipped) only when Xvfb, the X tools, python3 or ImageMagick are
# missing.
set -uo pipefail
source "$(dirname "$0")/../../../shell/tests/e2e/e2e_helpers.sh"
e2e_begin "app kelvane out" "python3 convert" "$@"

# Where the controls are, in the window's own coordinates at its first size
# (1240 × 780): the gallery's menu button at the left end of its bar, the
# size slider at the bar's right end, the grid's first item, and the
# filter bar's Kind menu with its "Videos" item.
gallery_menu=(300 113)
size_slider=(1140 113)
first_item=(${KEL_GALLERY_ITEM_AT:-400 240})
kind_menu=(${KEL_KIND_MENU_AT:-262 75})
videos_item=(${KEL_VIDEOS_ITEM_AT:-286 144})

fresh_home gallery
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
printf '{"IntroShownVersion": "4", "KelWhatsNewShownVersion": "4.0", "LastLayout": "gallery"}\n' \
  >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
fixture=$work/fixture
mkdir -p "$fixture/sub"
for i in 1 2 3 4 5 6; do
  convert -size 640x480 "gradient:hsb($((i * 50)),80%,90%)-hsb($((i * 50 + 120)),90%,40%)" \
    "$fixture/photo $i.jpg"
done
head -c 20000 /dev/urandom >"$fixture/clip.mp4"
printf 'notes\n' >"$fixture/notes.txt"
printf '%%PDF-1.4\n' >"$fixture/report.pdf"
printf 'inner\n' >"$fixture/sub/inner.txt"

start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "gallery: no window"; cat "$home/app.log" >&2
else
  if scan_with_button "$main" "$fixture"; then
    sleep 2
    shoot gallery-photos
    list=$("$kelvane" lists | awk 'NR == 2 { print $1 }')
    media=$("$kelvane" export "$list" --output - --format csv --files-only \
              --filter '{"kind": ["image", "video"]}' | tail -n +2 | wc -l)
    echo "the bar should read \"Photos and videos\" and \"$media shown\" (e2e-gallery-photos.png)"
    # The slider by its arrow keys: 160 + 4 × 10.
    click "$main" "${size_slider[@]}"
    for _ in 1 2 3 4; do press "$main" Right; done
    sleep 1
    shoot gallery-size-200
    # "All Items", then "Names", from the bar's menu by keyboard.
    click "$main" "${gallery_menu[@]}"
    sleep 0.5
    xdotool key Down Down Return
    sleep 1
    shoot gallery-all-items
    click "$main" "${gallery_menu[@]}"
    sleep 0.5
    xdotool key Down Down Down Down Return
    sleep 1
    shoot gallery-names
    # "Videos" in the filter bar's Kind menu: the count follows and the grid
    # starts at the top.
    videos=$("$kelvane" export "$list" --output - --format csv --files-only \
               --filter '{"kind": ["video"]}' | tail -n +2 | wc -l)
    click "$main" "${kind_menu[@]}"
    sleep 0.5
    click "$main" "${videos_item[@]}"
    sleep 1.5
    shoot gallery-videos
    echo "the bar should read \"$videos shown\" (e2e-gallery-videos.png)"
    # Space previews the selected item in a window of its own.
    click "$main" "${first_item[@]}"
    sleep 0.5
    press "$main" space
    sleep 1.5
    shoot gallery-preview
    preview=$(xdotool search --onlyvisible --name '\.(jpg|mp4|txt|pdf)$' 2>/dev/null | head -1)
    if [[ -n $preview ]]; then
      press "$preview" Escape
      wait_hidden "$(xdotool getwindowname "$preview")" || fail "gallery: the preview stayed open"
    else
      fail "gallery: Space opened no preview window"
    fi
    # Delete takes the selected item out of the list; Ctrl+Z puts it back.
    rows=$(newest_rows)
    press "$main" Delete
    wait_rows $((rows - 1)) || fail "gallery: Delete left $(newest_rows) rows, not $((rows - 1))"
    sleep 0.5
    shoot gallery-deleted
    press "$main" ctrl+z
    wait_rows "$rows" || fail "gallery: Ctrl+Z left $(newest_rows) rows, not $rows"
    sleep 0.5
    shoot gallery-undone
  fi
  quit_app gallery "$main"
fi

prefs=$XDG_CONFIG_HOME/Kelvane/preferences.json
grep -q '"GalleryMediaOnly": *false' "$prefs" || fail "no GalleryMediaOnly false in $(cat "$prefs")"
grep -q '"GalleryThumbnailSize": *200' "$prefs" || fail "no GalleryThumbnailSize 200 in $(cat "$prefs")"
grep -q '"GalleryCaption": *"name"' "$prefs" || fail "no GalleryCaption name in $(cat "$prefs")"

# After a restart the gallery comes back as it was left.
start_app
main=$(visible_window "fixture|Kelvane")
sleep 3
shoot gallery-restarted
[[ -n $main ]] && quit_app restart "$main"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "gallery e2e: done"
