#!/usr/bin/env bash
# The program installed to a fresh prefix and run by an ordinary user with a home of its own,
# under Xvfb: it opens the picture named on its command line, generates, saves under a name
# without extension, and exits. Its settings must land in the user's config folder, nothing may
# be written beside the installed program, and the saved page must be the converter's page for
# the same picture. Usage: installed_end_to_end.sh <build folder> <folder for the screenshot>
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  build=$(realpath "$1")
  artifacts=$(realpath "$2")
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$build" "$artifacts"
fi
build=$2
artifacts=$3
skip=77

# CI runs as root; the program must then run as a user who owns nothing of the installation.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  elif command -v runuser >/dev/null; then
    as_user=(runuser -u nobody --)
  else
    echo "installed_end_to_end: skipped, neither setpriv nor runuser can run the program as an ordinary user"
    exit $skip
  fi
fi
give_to_user() { [ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$@"; }

work=$(mktemp -d)
chmod 755 "$work"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "installed_end_to_end: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/skribly.desktop" || fail "the installed desktop entry is not valid"
fi
# The user may write beside the program, so a settings file put there would not go unnoticed.
give_to_user "$prefix/bin"
installed=$(ls -A "$prefix/bin")

home=$work/home
mkdir -p "$home" "$work/out"
cp "$XAUTHORITY" "$home/.Xauthority"
give_to_user "$home" "$home/.Xauthority" "$work/out"
convert -size 320x200 radial-gradient:white-black "BMP3:$work/picture.bmp"
chmod 644 "$work/picture.bmp"

cd "$work"
env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" XAUTHORITY="$home/.Xauthority" QT_QPA_PLATFORM=xcb \
  "${as_user[@]}" "$prefix/bin/skribly" picture.bmp >"$work/skribly.log" 2>&1 &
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

wait_for_window '^Skribly$' 10 >/dev/null || fail "the about window did not appear: $(cat "$work/skribly.log")"
sleep 5.5
xdotool mousemove 640 512 click 1
main=$(wait_for_window '^Skribly - 1\.0\.0\.3 \(Beta\)$' 5) || fail "the main window did not appear after the about window"
xdotool windowfocus --sync "$main"
sleep 0.5
xdotool key ctrl+g
sleep 3
import -window root "$artifacts/installed_end_to_end_screenshot.png"

xdotool key ctrl+s
wait_for_window 'Save|save' 5 >/dev/null || fail "the save dialog did not appear"
sleep 0.5
xdotool key --delay 20 ctrl+a
xdotool type --delay 20 "$work/out/result"
xdotool key Return
deadline=$((SECONDS + 5))
until [ -s "$work/out/result.htm" ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
[ -s "$work/out/result.htm" ] || fail "saving under a name without extension wrote no result.htm: $(ls "$work/out")"

xdotool windowfocus --sync "$main"
xdotool key --delay 150 alt+f x
# An error at exit (settings that cannot be written) waits in a message box and keeps the program.
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  import -window root "$artifacts/installed_end_to_end_at_exit.png"
  fail "the program did not end after Exit; the screen is in $artifacts/installed_end_to_end_at_exit.png"
fi
wait "$pid" || fail "the program ended with status $?"
pid=""

settings=$home/.config/Skribly/Skribly.cfg
[ -f "$settings" ] || fail "no settings in $settings"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %U "$settings")" = nobody ] || fail "the program did not run as an ordinary user"
grep -q "File1=$work/picture.bmp" "$settings" || fail "the picture from the command line is not in the saved history"
[ "$(ls -A "$prefix/bin")" = "$installed" ] || fail "something was written beside the installed program: $(ls -A "$prefix/bin")"

"$prefix/bin/skribly-convert" --settings "$settings" -o "$work/converted.htm" "$work/picture.bmp"
diff <(grep -v 'Created on' "$work/out/result.htm") <(grep -v 'Created on' "$work/converted.htm") >"$work/page.diff" ||
  fail "the saved page is not the picture's text art: $(head -20 "$work/page.diff")"
rows=$(sed -n '/<PRE><TT>/,/<\/TT><\/PRE>/p' "$work/out/result.htm" | wc -l)
[ "$rows" -gt 10 ] || fail "the saved page holds $rows lines: the picture was not converted"
echo "installed_end_to_end: ok, settings in the user's config folder, $rows lines saved"
