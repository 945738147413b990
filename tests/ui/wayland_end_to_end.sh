#!/usr/bin/env bash
# The program on a Wayland compositor (weston, headless, with a runtime folder of its own) at a
# scale of 200%: it must start with a picture, generate, save and exit with nothing on standard
# error, and its page must be the one the converter writes unscaled for the same picture and
# settings. The program itself must start there without a word too.
# Usage: wayland_end_to_end.sh <wayland_session program> <skribly-convert> <skribly>
set -euo pipefail
session_program=$1
converter=$2
program=$3
name=wayland_end_to_end
fail() { echo "$name: $*" >&2; exit 1; }
command -v weston >/dev/null || fail "weston is not installed (scripts/deps installs it)"

work=$(mktemp -d)
weston_pid=""
program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

runtime=$work/runtime
mkdir -m 0700 "$runtime" "$work/config" "$work/session"
socket=skribly-test
XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$work/config \
  weston --backend=headless-backend.so --socket=$socket --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
[ -S "$runtime/$socket" ] || fail "weston did not start: $(tail -5 "$work/weston.log")"

on_wayland=(env -u DISPLAY -u XAUTHORITY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
            QT_SCALE_FACTOR=2 XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state")
# The program as its users start it, with a picture, up to its about window.
convert -size 64x48 gradient:white-black "$work/start.png"
"${on_wayland[@]}" "$program" "$work/start.png" >"$work/program.log" 2>&1 &
program_pid=$!
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended at start: $(head -5 "$work/program.log")"
[ ! -s "$work/program.log" ] || fail "the program wrote at start: $(head -5 "$work/program.log")"
kill "$program_pid"
program_pid=""

status=0
"${on_wayland[@]}" SKRIBLY_SESSION_DIR="$work/session" \
  "$session_program" >"$work/session.log" 2>"$work/stderr.log" || status=$?
[ $status -eq 0 ] || fail "the program failed on Wayland (status $status): $(grep -A5 Failure "$work/session.log" | head -20)"
[ ! -s "$work/stderr.log" ] || fail "the program wrote on standard error: $(head -5 "$work/stderr.log")"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR XDG_CACHE_HOME="$work/cache" \
  "$converter" --settings "$work/session/Skribly.cfg" -o "$work/converted.htm" "$work/session/picture.bmp"
diff <(grep -v 'Created on' "$work/session/page.htm") <(grep -v 'Created on' "$work/converted.htm") >"$work/page.diff" ||
  fail "the page made at 200% is not the converter's: $(head -10 "$work/page.diff")"
echo "$name: ok, the page at 200% on Wayland is the converter's"
