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
read -ra first_item <<<"${KEL_GALLERY_ITEM_AT:-400 240}"
read -ra kind_menu <<<"${KEL_KIND_MENU_AT:-262 75}"
read -ra videos_item <<<"${KEL_VIDEOS_ITEM_AT:-286 144}"

# The preview window, titled with its file's name.
preview_window() { xdotool search --onlyvisible --name '\.(jpg|mp4|txt|pdf)( — Kelvane)?$' 2>/dev/null | head -1; }
preview_window_shown() { [[ -n $(preview_window) ]]; }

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
    # The thumbnails are made in the background.
    wait_screen_settled 30
    shoot gallery-photos
    list=$("$kelvane" lists | awk 'NR == 2 { print $1 }')
    media=$("$kelvane" export "$list" --output - --format csv --files-only \
              --filter '{"kind": ["image", "video"]}' | tail -n +2 | wc -l)
    echo "the bar should read \"Photos and videos\" and \"$media shown\" (e2e-gallery-photos.png)"
    # The slider by its arrow keys: 160 + 4 × 10.
    click "$main" "${size_slider[@]}"
    for _ in 1 2 3 4; do press "$main" Right; done
    wait_pref GalleryThumbnailSize 'value == 200' || fail "gallery: the size isn't kept at 200: $(pref GalleryThumbnailSize)"
    wait_screen_settled 20
    shoot gallery-size-200
    # "All Items", then "Names", from the bar's menu by keyboard.
    open_popup click "$main" "${gallery_menu[@]}" || fail "gallery: no menu"
    xdotool key Down Down Return
    wait_pref GalleryMediaOnly 'value is False' || fail "gallery: \"All Items\" isn't kept: $(pref GalleryMediaOnly)"
    wait_screen_settled 20
    shoot gallery-all-items
    open_popup click "$main" "${gallery_menu[@]}" || fail "gallery: no menu"
    xdotool key Down Down Down Down Return
    wait_pref GalleryCaption 'value == "name"' || fail "gallery: \"Names\" isn't kept: $(pref GalleryCaption)"
    wait_screen_settled 20
    shoot gallery-names
    # "Videos" in the filter bar's Kind menu: the count follows and the grid
    # starts at the top.
    videos=$("$kelvane" export "$list" --output - --format csv --files-only \
               --filter '{"kind": ["video"]}' | tail -n +2 | wc -l)
    open_popup click "$main" "${kind_menu[@]}" || fail "gallery: no Kind menu"
    before=$(screen_sum)
    click "$main" "${videos_item[@]}"
    wait_until 20 no_popup
    wait_screen_settled 20 "$before"
    shoot gallery-videos
    echo "the bar should read \"$videos shown\" (e2e-gallery-videos.png)"
    # Space previews the selected item in a window of its own.
    click "$main" "${first_item[@]}"
    press "$main" space
    wait_until 30 preview_window_shown
    preview=$(preview_window)
    if [[ -n $preview ]]; then
      wait_screen_settled 10
      shoot gallery-preview
      press "$preview" Escape
      wait_hidden "$(xdotool getwindowname "$preview")" || fail "gallery: the preview stayed open"
    else
      fail "gallery: Space opened no preview window"
    fi
    # Delete takes the selected item out of the list; Ctrl+Z puts it back.
    rows=$(newest_rows)
    press "$main" Delete
    wait_rows $((rows - 1)) || fail "gallery: Delete left $(newest_rows) rows, not $((rows - 1))"
    wait_screen_settled 20
    shoot gallery-deleted
    press "$main" ctrl+z
    wait_rows "$rows" || fail "gallery: Ctrl+Z left $(newest_rows) rows, not $rows"
    wait_screen_settled 20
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
wait_screen_settled 30
shoot gallery-restarted
[[ -n $main ]] && quit_app restart "$main"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "gallery e2e: done"
