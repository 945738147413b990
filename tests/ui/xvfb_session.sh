# Helpers for the end-to-end tests that drive the real program under Xvfb, sourced by them. The
# test sets `pid` to the program's process and `name` to its own name for messages.

# The calling script, given two paths, runs again with them made absolute inside a fresh Xvfb
# server of its own: as "--inside PATH PATH".
run_inside_xvfb() {
  [ "${1:-}" != "--inside" ] || return 0
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$(realpath "$1")" "$(realpath "$2")"
}

fail() { echo "$name: $*" >&2; exit 1; }

wait_for_window() { # title pattern, seconds; prints the window's id
  local deadline=$((SECONDS + $2)) found=""
  until found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$found" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  echo "$found"
}

# The about window ignores presses during its first five seconds; a press after them ends it.
# Prints the main window's id.
pass_about_window() {
  wait_for_window '^Skribly$' 10 >/dev/null || fail "the about window did not appear"
  sleep 5.5
  xdotool mousemove 640 512 click 1
  local main
  main=$(wait_for_window '^Skribly - 1\.0\.0\.3 \(Beta\)$' 5) || fail "the main window did not appear after the about window"
  xdotool windowfocus --sync "$main"
  sleep 0.5
  echo "$main"
}

save_text_as() { # name typed into the save dialog, file expected
  xdotool key ctrl+s
  wait_for_window 'Save|save' 5 >/dev/null || fail "the save dialog did not appear"
  sleep 0.5
  xdotool key --delay 20 ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  local deadline=$((SECONDS + 5))
  until [ -s "$2" ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
  [ -s "$2" ] || fail "saving as $1 wrote no $2"
}

# File > Exit; an error at exit (settings that cannot be written) would wait in a message box and
# keep the program running.
exit_program() { # main window's id
  xdotool windowfocus --sync "$1"
  xdotool key --delay 150 alt+f x
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "the program did not end after Exit"; fi
  wait "$pid" || fail "the program ended with status $?"
  pid=""
}

text_rows() { # page; the lines of its text art
  sed -n '/<PRE><TT>/,/<\/TT><\/PRE>/p' "$1" | wc -l
}
