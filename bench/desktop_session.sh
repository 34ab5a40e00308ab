# Sourced by the desktop benchmark scripts: a work folder, an Xvfb screen of their own and the
# program they run, all taken away when the script ends.
#   desktop_session_start           makes $work and sets the EXIT trap
#   desktop_xvfb_start [OPTIONS]    (again) starts a 1920 x 1080 x 24 Xvfb, exports DISPLAY
# The script sets $program to the pid of the program it runs, and back to "" once it has ended.
work=""
xvfb=""
program=""

desktop_session_end() {
  # A job killed before it has become the program runs this too: only the script cleans up.
  [[ $BASHPID == "$$" ]] || return 0
  [[ -n $program ]] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [[ -n $work ]] && rm -rf "$work"
}

desktop_session_start() {
  work=$(mktemp -d)
  trap desktop_session_end EXIT
}

desktop_xvfb_start() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  local file=$work/display
  rm -f "$file"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 "$@" -nolisten tcp -ac 3>"$file" >/dev/null 2>&1 &
  xvfb=$!
  local i
  for ((i = 0; i < 150; i++)); do [[ -s $file ]] && break; sleep 0.1; done
  [[ -s $file ]] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n1 "$file")"
}
