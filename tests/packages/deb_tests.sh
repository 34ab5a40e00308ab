#!/usr/bin/env bash
# The Debian package on this machine (as root): it installs with apt-get, answers --version, runs
# as an xscreensaver hack on a virtual X server with no settings file and draws from its installed
# data, and is removed without leaving a file behind.
#   bash tests/packages/deb_tests.sh build/lumidrea_<version>_amd64.deb
set -uo pipefail
deb=$(realpath "${1:?the .deb to test}")
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d /tmp/lumidrea-deb.XXXXXX)
failures=0
xvfb_pid=""
run=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  dpkg-query -W -f='${Status}' lumidrea 2>/dev/null | grep -q "ok installed" &&
    apt-get remove -y -qq lumidrea >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
# A copy left by an interrupted run would hide what this install does.
dpkg-query -W -f='${Status}' lumidrea 2>/dev/null | grep -q "ok installed" && apt-get remove -y -qq lumidrea >/dev/null
if apt-get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
  pass "apt-get install $(basename "$deb")"
else
  cat "$work/install.log" >&2
  fail "apt-get install"; exit 1
fi
dpkg -L lumidrea >"$work/files"

# Installed where a user looks for it.
for path in /usr/bin/lumidrea /usr/bin/lumidrea-render /usr/bin/lumidrea-check /usr/bin/lumidrea-pack \
            /usr/bin/lumidrea-tiles /usr/lib/lumidrea/modules/lumidrea-gtk-ui.so /usr/share/lumidrea/dat/bara1.cfg /usr/share/lumidrea/dat/REVIEW.JPG \
            /usr/share/xscreensaver/config/lumidrea.xml /usr/share/applications/lumidrea.desktop \
            /usr/share/man/man6/lumidrea.6.gz /usr/share/doc/lumidrea/copyright; do
  [[ -f $path ]] || fail "not installed: $path"
done

# The program from the search path, not from a build tree.
answer=$(cd / && env -i PATH=/usr/bin:/bin lumidrea --version 2>&1)
[[ $answer == "lumidrea $version" ]] && pass "lumidrea --version: $answer" ||
  fail "lumidrea --version answered \"$answer\", not \"lumidrea $version\""

# The installed data checks clean with the installed checker.
if (cd / && env -i PATH=/usr/bin:/bin lumidrea-check /usr/share/lumidrea/dat >"$work/check.log" 2>&1); then
  pass "lumidrea-check on the installed data"
else
  cat "$work/check.log" >&2; fail "lumidrea-check on the installed data"
fi

# A virtual X server with a black root window.
Xvfb -displayfd 3 -screen 0 640x480x24 -br -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
  number=$(tr -dc 0-9 <"$work/display" 2>/dev/null)
  [[ -n $number ]] && break
  sleep 0.1
done
[[ -n ${number:-} ]] || { fail "Xvfb did not start"; exit 1; }

# As a hack, from an empty home: no settings file, so the data is the installed demo data. The
# stored choice is absent (the tile saver plays); --mode 3 plays the rose saver.
for mode_args in "" "--mode 3"; do
  name="lumidrea --root $mode_args"
  home=$work/home$((++run)); mkdir -p "$home"
  # shellcheck disable=SC2086
  (cd "$home" && exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=":$number" lumidrea --root $mode_args) \
    >"$work/hack.out" 2>"$work/hack.err" &
  hack=$!
  drawn=""
  for ((i = 0; i < 120; i++)); do
    sleep 0.5
    kill -0 "$hack" 2>/dev/null || break
    import -display ":$number" -window root "$work/screen.png" 2>/dev/null || continue
    # A picture, not a flat fill: a black screen, or a background with no frames over it (the
    # rose saver's grey when its scenes are missing), has one colour.
    colours=$(identify -format '%k' "$work/screen.png" 2>/dev/null)
    [[ -n $colours ]] && ((colours > 16)) && { drawn=yes; break; }
  done
  if kill -0 "$hack" 2>/dev/null; then
    kill -TERM "$hack"; wait "$hack"; code=$?
    [[ $code == 0 ]] || fail "$name: ended with $code on SIGTERM"
  else
    wait "$hack"; fail "$name: ended by itself with $?"
  fi
  [[ -n $drawn ]] || fail "$name: no picture on the screen (${colours:-no} colours)"
  # A saver that misses a data file says so on stderr (a hack shows no message box).
  [[ -s $work/hack.err ]] && { cat "$work/hack.err" >&2; fail "$name: wrote to stderr"; }
  [[ -n $drawn && ! -s $work/hack.err ]] && pass "$name: draws from the installed data"
  rm -f "$work/screen.png"
done
kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""

if apt-get remove -y -qq lumidrea >"$work/remove.log" 2>&1; then
  pass "apt-get remove lumidrea"
else
  cat "$work/remove.log" >&2; fail "apt-get remove"
fi
dpkg-query -W -f='${Status}' lumidrea 2>/dev/null | grep -q "ok installed" && fail "still installed after removal"
# Every file is gone; folders stay only where another package keeps them.
while read -r path; do
  if [[ -d $path ]]; then
    [[ -n $(ls -A "$path") ]] || fail "left an empty folder: $path"
  elif [[ -e $path || -L $path ]]; then
    fail "left behind: $path"
  fi
done <"$work/files"
[[ -e /usr/share/lumidrea || -e /usr/share/doc/lumidrea ]] && fail "left its own folders"
((failures == 0)) && pass "removed without a trace"

if ((failures)); then echo "$failures Debian package check(s) failed" >&2; exit 1; fi
echo "All Debian package checks passed"
