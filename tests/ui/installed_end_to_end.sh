#!/usr/bin/env bash
# The program installed to a fresh prefix and run by an ordinary user with a home of its own,
# under Xvfb: it opens the picture named on its command line, generates, saves under a name
# without extension, and exits. Its settings must land in the user's config folder, nothing may
# be written beside the installed program, and the saved page must be the converter's page for
# the same picture. Usage: installed_end_to_end.sh <build folder> <folder for the screenshot>
set -euo pipefail

source "$(dirname "$0")/xvfb_session.sh"
run_inside_xvfb "$@"
build=$2
artifacts=$3
name=installed_end_to_end

# CI runs as root; the program must then run as a user who owns nothing of the installation.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  elif command -v runuser >/dev/null; then
    as_user=(runuser -u nobody --)
  else
    echo "$name: skipped, neither setpriv nor runuser can run the program as an ordinary user"
    exit 77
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
main=$(pass_about_window)

xdotool key ctrl+g
sleep 3
import -window root "$artifacts/installed_end_to_end_screenshot.png"
save_text_as "$work/out/result" "$work/out/result.htm"
exit_program "$main"

settings=$home/.config/Skribly/Skribly.cfg
[ -f "$settings" ] || fail "no settings in $settings"
[ ${#as_user[@]} -eq 0 ] || [ "$(stat -c %U "$settings")" = nobody ] || fail "the program did not run as an ordinary user"
grep -q "File1=$work/picture.bmp" "$settings" || fail "the picture from the command line is not in the saved history"
[ "$(ls -A "$prefix/bin")" = "$installed" ] || fail "something was written beside the installed program: $(ls -A "$prefix/bin")"

"$prefix/bin/skribly-convert" --settings "$settings" -o "$work/converted.htm" "$work/picture.bmp"
diff <(grep -v 'Created on' "$work/out/result.htm") <(grep -v 'Created on' "$work/converted.htm") >"$work/page.diff" ||
  fail "the saved page is not the picture's text art: $(head -20 "$work/page.diff")"
rows=$(text_rows "$work/out/result.htm")
[ "$rows" -gt 10 ] || fail "the saved page holds $rows lines: the picture was not converted"
echo "$name: ok, settings in the user's config folder, $rows lines saved"
