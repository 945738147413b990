#!/usr/bin/env bash
# The Debian package made from this build's programs by scripts/package, which checks it with
# lintian, appstreamcli and desktop-file-validate; then unpacked into a scratch root (dpkg -x,
# never the machine's /usr) and run from there: the converter converts a picture with its Qt parts
# from the package, the manual page reads, and the program starts under Xvfb with a picture and
# exits. Usage: installed_package.sh <build folder> <folder for the package's listing>
set -euo pipefail

source "$(dirname "$0")/../ui/xvfb_session.sh"
run_inside_xvfb "$@"
build=$2
artifacts=$3
name=installed_package
root=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/package" "$build" "$work/out" >"$work/package.log" 2>&1 ||
  fail "scripts/package failed: $(tail -20 "$work/package.log")"
deb=$(tail -1 "$work/package.log")
[ -f "$deb" ] || fail "no package: $(tail -5 "$work/package.log")"
cp "$work/package.log" "$artifacts/package.log"
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "the package does not depend on Qt's widget library: $depends"
# The formats the program reads come with it: SVG, WebP and TIFF through Qt, HEIF and JPEG XL.
for library in libqt6svg6 qt6-image-formats-plugins libheif1 libjxl; do
  [[ $depends == *$library* ]] || fail "the package does not depend on $library: $depends"
done
# "Courier", the font of a new program's settings, is Liberation Mono on every machine that installs it.
[[ $depends == *fonts-liberation2* ]] || fail "the package does not depend on the fonts its defaults name: $depends"
dpkg-deb --contents "$deb" >"$artifacts/package-contents.txt"

scratch=$work/root
dpkg -x "$deb" "$scratch"
for file in usr/share/applications/skribly.desktop usr/share/metainfo/org.skribly.Skribly.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/skribly.svg usr/share/icons/hicolor/48x48/apps/skribly.png \
            usr/share/icons/hicolor/64x64/apps/skribly.png usr/share/icons/hicolor/128x128/apps/skribly.png \
            usr/share/bash-completion/completions/skribly-convert usr/share/zsh/vendor-completions/_skribly-convert \
            usr/share/fish/vendor_completions.d/skribly-convert.fish \
            usr/share/doc/skribly/copyright usr/share/doc/skribly/changelog.Debian.gz; do
  [ -f "$scratch/$file" ] || fail "the package lacks /$file"
done
grep -q '^License: Expat$' "$scratch/usr/share/doc/skribly/copyright" || fail "the copyright file names no licence"
for size in 48 64 128; do
  [ "$(identify -format %wx%h "$scratch/usr/share/icons/hicolor/${size}x$size/apps/skribly.png")" = "${size}x$size" ] ||
    fail "the ${size}x$size icon is not that size"
done
man -l "$scratch/usr/share/man/man1/skribly-convert.1.gz" 2>/dev/null | grep -q -- '--columns' ||
  fail "the manual page of skribly-convert does not read"

# Scaling needs the converter's Qt parts, which it must find in the package beside itself.
convert -size 320x200 radial-gradient:white-black "$work/picture.png"
env -u QT_QPA_PLATFORM XDG_CACHE_HOME="$work/cache" LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" \
  "$scratch/usr/bin/skribly-convert" --format txt --columns 40 -o "$work/picture.txt" "$work/picture.png" ||
  fail "the packaged converter failed"
[ "$(wc -l <"$work/picture.txt")" -gt 10 ] || fail "the packaged converter wrote $(wc -l <"$work/picture.txt") lines"
grep -qh "file=$scratch/usr/.*skribly-convert-qt.so" "$work"/loaded.* ||
  fail "the converter did not load its Qt parts from the package"

home=$work/home
mkdir -p "$home"
cp "$XAUTHORITY" "$home/.Xauthority"
cd "$work"
env -u XDG_CONFIG_HOME HOME="$home" XAUTHORITY="$home/.Xauthority" QT_QPA_PLATFORM=xcb \
  "$scratch/usr/bin/skribly" picture.png >"$work/skribly.log" 2>&1 &
pid=$!
main=$(pass_about_window)
exit_program "$main"
grep -q "File1=$work/picture.png" "$home/.config/Skribly/Skribly.cfg" ||
  fail "the packaged program did not open the picture or keep its settings"
echo "$name: ok, $(basename "$deb") ($(du -k "$deb" | cut -f1) KB) checked, unpacked and run"
