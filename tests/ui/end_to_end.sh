#!/usr/bin/env bash
# The real program under Xvfb: past the about window, a picture from the history menu, generate,
# save as HTML, a screenshot of the screen kept in the build folder, then exit with the settings
# saved. Usage: end_to_end.sh <skribly executable> <folder for the screenshot>
set -euo pipefail

source "$(dirname "$0")/xvfb_session.sh"
run_inside_xvfb "$@"
program=$2
artifacts=$3
name=end_to_end

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The settings file lies beside the program, so a copy of it gets its own history.
cp "$program" "$work/skribly"
convert -size 320x200 radial-gradient:white-black "BMP3:$work/picture.bmp"
printf '[FILE HISTORY]\r\nFile1=%s\r\n' "$work/picture.bmp" >"$work/Skribly.cfg"

export QT_QPA_PLATFORM=xcb
# The window opens at its first size, whatever an earlier run left.
export XDG_STATE_HOME=$work/state
"$work/skribly" >"$work/skribly.log" 2>&1 &
pid=$!
main=$(pass_about_window)

# File menu by keyboard: Load, Save, Print, Exit, then the first history item.
xdotool key --delay 150 alt+f Down Down Down Down Return
sleep 0.5
xdotool key ctrl+g
sleep 3

import -window root "$artifacts/end_to_end_screenshot.png"

save_text_as "$work/result.htm" "$work/result.htm"
grep -q '<PRE><TT>' "$work/result.htm" || fail "the saved file is no HTML page"
rows=$(text_rows "$work/result.htm")
[ "$rows" -gt 10 ] || fail "the saved page holds $rows lines: the picture was not converted"

exit_program "$main"
grep -q "File1=$work/picture.bmp" "$work/Skribly.cfg" || fail "the settings were not saved at exit"
echo "end_to_end: ok, screenshot in $artifacts/end_to_end_screenshot.png ($rows lines saved)"
