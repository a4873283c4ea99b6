#!/usr/bin/env bash
# The desktop program as a user meets it, under a virtual X display
# (Xvfb, 1400 × 900 × 24, no window manager): real key presses through
# xdotool, effects checked through the kelvane tool and the library, and a
# screenshot of the screen after each path in OUTPUT-DIR.
#
#   bash app/shell/tests/e2e/shell_e2e_test.sh KELVANE-APP KELVANE OUTPUT-DIR [BUILD-DIR]
#
# With BUILD-DIR it also installs the build into a temporary prefix and
# starts the installed program. Exits 77 (skipped) only when Xvfb can't
# start. Every path runs in a fresh temporary home (HOME and the XDG
# folders), so nothing of the user's is read or written.
set -uo pipefail
source "$(dirname "$0")/e2e_helpers.sh"
e2e_begin "app kelvane out build?" "" "$@"

# --- Fresh home: the window, its size, Settings, Quit ---------------------
fresh_home fresh
launch_extras_seen
fixture=$work/fixture
mkdir -p "$fixture/docs"
printf 'hello\n' >"$fixture/readme.txt"
head -c 5000 /dev/zero >"$fixture/docs/a.bin"
"$kelvane" scan "$fixture" >/dev/null 2>&1 || fail "fresh: kelvane scan"
start_app
main=$(visible_window Kelvane)
if [[ -z $main ]]; then
  fail "fresh: no visible window \"Kelvane\""; cat "$home/app.log" >&2
else
  geometry=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 1240x780 ]] || fail "fresh: first size $geometry"
  hints=$(xprop -id "$main" WM_NORMAL_HINTS)
  grep -q "minimum size: 900 by 560" <<<"$hints" || fail "fresh: minimum size hints: $hints"
  press "$main" ctrl+comma
  settings=$(visible_window Settings)
  [[ -n $settings ]] || fail "fresh: Ctrl+, showed no Settings window"
  shoot fresh-settings
  if [[ -n $settings ]]; then
    press "$settings" ctrl+w
    wait_hidden Settings || fail "fresh: Ctrl+W left Settings open"
    press "$main" ctrl+comma
    [[ -n $(visible_window Settings) ]] || fail "fresh: Settings didn't open again"
    grep -q '"SettingsTab"' "$XDG_CONFIG_HOME/Kelvane/preferences.json" 2>/dev/null &&
      fail "fresh: Settings wrote a tab without a tab being chosen"
  fi
  shoot fresh
  quit_app fresh
  lists=$("$kelvane" lists --json 2>&1) || fail "fresh: kelvane lists after quitting: $lists"
  grep -q '"name": "fixture"' <<<"$lists" && grep -q '"state": "finished"' <<<"$lists" ||
    fail "fresh: kelvane lists doesn't show the finished scan: $lists"
fi
grep -q "kelvane\[launch\] Launched at login: false" "$home/app.log" ||
  fail "fresh: no launch line in the log"

# --- Two starts at once leave one process ----------------------------------
fresh_home twice
launch_extras_seen
start_app
first=$app_pid
start_app
second=$app_pid
# The one that isn't the instance ends once its request is answered.
for _ in $(seq 150); do
  kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
[[ -n $(visible_window Kelvane) ]] || fail "twice: no window"
alive=0
for pid in "$first" "$second"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
[[ $alive == 1 ]] || fail "twice: $alive processes run"
for pid in "$first" "$second"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    code=$?
    [[ $code == 0 ]] || fail "twice: the second start exited $code"
  else
    app_pid=$pid
  fi
done
[[ $(visible_now Kelvane) == 1 ]] || fail "twice: $(visible_now Kelvane) visible windows"
quit_app twice

# --- Launched at login: made, not shown; a later start shows it ------------
fresh_home login
launch_extras_seen
start_app --login
wait_log 60 "kelvane[launch] Launched at login: true" ||
  fail "login: the log doesn't say true: $(cat "$home/app.log")"
# Once it has decided what opens after the start, the window would have
# shown.
wait_log 60 "kelvane[launch] Opened after the start:" || fail "login: the start never settled"
[[ $(visible_now Kelvane) == 0 ]] || fail "login: a window showed after a login launch"
kill -0 "$app_pid" 2>/dev/null || fail "login: the process ended"
timeout 10 "$app" 2>>"$home/app.log" || fail "login: the later start failed"
[[ -n $(visible_window Kelvane) ]] || fail "login: the later start showed no window"
shoot login
quit_app login

# --- A library that is no database is never touched -----------------------
fresh_home garbage
launch_extras_seen
mkdir -p "$XDG_DATA_HOME/Kelvane"
head -c 65536 /dev/urandom >"$library"
before=$(sha256sum <"$library")
start_app
if [[ -n $(visible_window Kelvane) ]]; then
  # The model's error shows as an alert on the window; Return dismisses it.
  alert=$(timeout 20 xdotool search --sync --onlyvisible --name "^Your library couldn" \
            2>/dev/null | head -1)
  shoot garbage-library
  if [[ -n $alert ]]; then
    press "$alert" Return
  else
    fail "garbage: no alert saying the library couldn't be opened"
  fi
  quit_app garbage
else
  fail "garbage: no window"
fi
[[ $(sha256sum <"$library") == "$before" ]] || fail "garbage: the library file changed"

# --- The session ending (SIGTERM) quits as Quit does ----------------------
fresh_home term
launch_extras_seen
start_app
if [[ -n $(visible_window Kelvane) ]]; then
  kill -TERM "$app_pid"
  wait_exit "$app_pid"
  [[ $exit_code == 0 ]] || fail "term: SIGTERM ended the program with $exit_code"
else
  fail "term: no window"
fi

# --- No display: one sentence, exit 1 -------------------------------------
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" 2>&1 >/dev/null)
code=$?
[[ $code == 1 ]] || fail "no display: exit $code"
[[ $message == "Kelvane needs a graphical display, and none was found." ]] ||
  fail "no display: said: $message"
# A display that is named but can't be reached says the same, not Qt's abort.
fresh_home unreachable
launch_extras_seen
message=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 "$app" 2>&1 >/dev/null)
code=$?
[[ $code == 1 && $message == "Kelvane needs a graphical display, and none was found." ]] ||
  fail "unreachable display: exit $code, said: $message"

# --- Installed into a prefix, the program starts from there ---------------
if [[ -n $build ]]; then
  prefix=$work/prefix
  if cmake --install "$build" --prefix "$prefix" >/dev/null; then
    for file in bin/kelvane-app bin/kelvane lib/kelvane/libkelvane-media.so \
                share/applications/kelvane.desktop share/icons/hicolor/scalable/apps/kelvane.svg; do
      [[ -e $prefix/$file ]] || fail "install: no $file"
    done
    for size in 16 24 32 48 64 128 256 512; do
      png=$prefix/share/icons/hicolor/${size}x${size}/apps/kelvane.png
      [[ $(identify -format '%wx%h' "$png" 2>/dev/null) == "${size}x${size}" ]] ||
        fail "install: $png is not ${size}x${size}"
    done
    desktop-file-validate "$prefix/share/applications/kelvane.desktop" ||
      fail "install: the desktop file doesn't validate"
    fresh_home installed
    launch_extras_seen
    "$prefix/bin/kelvane-app" 2>>"$home/app.log" &
    app_pid=$!
    pids+=("$app_pid")
    if [[ -n $(visible_window Kelvane) ]]; then quit_app installed; else fail "install: no window"; fi
  else
    fail "install: cmake --install failed"
  fi
fi

[[ $failures -eq 0 ]] && echo "shell e2e: ok"
exit $((failures > 0))
