#!/usr/bin/env bash
# The real program under Xvfb: past the about window, a picture from the history menu, generate,
# save as HTML, a screenshot of the screen kept in the build folder, then exit with the settings
# saved. Usage: end_to_end.sh <skribly executable> <folder for the screenshot>
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  program=$(realpath "$1")
  artifacts=$(realpath "$2")
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$program" "$artifacts"
fi
program=$2
artifacts=$3

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "end_to_end: $*" >&2; exit 1; }

# The settings file lies beside the program, so a copy of it gets its own history.
cp "$program" "$work/skribly"
convert -size 320x200 radial-gradient:white-black "BMP3:$work/picture.bmp"
printf '[FILE HISTORY]\r\nFile1=%s\r\n' "$work/picture.bmp" >"$work/Skribly.cfg"

export QT_QPA_PLATFORM=xcb
"$work/skribly" >"$work/skribly.log" 2>&1 &
pid=$!

wait_for_window() { # name, seconds
  local deadline=$((SECONDS + $2)) found=""
  until found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$found" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  echo "$found"
}

wait_for_window '^Skribly$' 10 >/dev/null || fail "the about window did not appear"
# The about window ignores presses during its first five seconds; a press after them ends it.
sleep 5.5
xdotool mousemove 640 512 click 1
main=$(wait_for_window '^Skribly - 1\.0\.0\.3 \(Beta\)$' 5) || fail "the main window did not appear after the about window"
xdotool windowfocus --sync "$main"
sleep 0.5

# File menu by keyboard: Load, Save, Print, Exit, then the first history item.
xdotool key --delay 150 alt+f Down Down Down Down Return
sleep 0.5
xdotool key ctrl+g
sleep 3

import -window root "$artifacts/end_to_end_screenshot.png"

xdotool key ctrl+s
dialog=$(wait_for_window 'Save|save' 5) || fail "the save dialog did not appear"
sleep 0.5
xdotool key --delay 20 ctrl+a
xdotool type --delay 20 "$work/result.htm"
xdotool key Return
deadline=$((SECONDS + 5))
until [ -s "$work/result.htm" ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
[ -s "$work/result.htm" ] || fail "saving wrote no file"
grep -q '<PRE><TT>' "$work/result.htm" || fail "the saved file is no HTML page"
rows=$(sed -n '/<PRE><TT>/,/<\/TT><\/PRE>/p' "$work/result.htm" | wc -l)
[ "$rows" -gt 10 ] || fail "the saved page holds $rows lines: the picture was not converted"

xdotool windowfocus --sync "$main"
xdotool key --delay 150 alt+f x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not end after Exit"; fi
wait "$pid" || fail "the program ended with status $?"
pid=""
grep -q "File1=$work/picture.bmp" "$work/Skribly.cfg" || fail "the settings were not saved at exit"
echo "end_to_end: ok, screenshot in $artifacts/end_to_end_screenshot.png ($rows lines saved)"
