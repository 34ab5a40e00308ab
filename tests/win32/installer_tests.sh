#!/usr/bin/env bash
# The Windows installer under wine on a virtual X server, in a fresh wine prefix: a silent install
# puts every file and value in place; the installed screen saver runs on the installed data; a
# silent uninstall leaves no file and no key of ours, and keeps what is not ours; on a Japanese
# system it speaks Japanese.
#   bash tests/win32/installer_tests.sh BUILD_FOLDER   (with LUMIDREA-<version>-setup.exe and dat/)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: installer_tests.sh BUILD_FOLDER}")
setup=$(ls -t "$build"/LUMIDREA-*-setup.exe 2>/dev/null | head -n1)
[[ -n $setup ]] || { echo "no LUMIDREA-<version>-setup.exe in $build" >&2; exit 1; }
version=${setup##*/LUMIDREA-}; version=${version%-setup.exe}
source "$here/wine_session.sh"

screenshot_prefix=installer-

settings_key=$'HKLM\\SOFTWARE\\KOBALTINE\\QIRVA'
vendor_key=$'HKLM\\SOFTWARE\\KOBALTINE'
user_key=$'HKCU\\SOFTWARE\\KOBALTINE\\QIRVA'
user_vendor_key=$'HKCU\\SOFTWARE\\KOBALTINE'
desktop_key=$'HKCU\\Control Panel\\Desktop'
uninstall_key=$'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LUMIDREA'
other_saver=$'C:\\windows\\system32\\ssother.scr'

# The data of a value as reg prints it (a DWORD as 0x...), or "absent".
reg_value() {
  local data
  data=$(wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 } END { exit !found }') &&
    printf '%s\n' "$data" || echo absent
}
key_exists() { wine_run reg query "$1" >/dev/null 2>&1; }
expect_value() {  # key name expected (compared without regard to case, as Windows does)
  local got
  got=$(reg_value "$1" "$2")
  [[ ${got,,} == "${3,,}" ]] || fail "$1\\$2 is \"$got\", expected \"$3\""
}

# Where the installation lands, seen from this side.
program_dir() { echo "$WINEPREFIX/drive_c/Program Files/LUMIDREA"; }
system_scr() { echo "$WINEPREFIX/drive_c/windows/system32/LUMIDREA.scr"; }
start_menu_dir() { echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/LUMIDREA"; }

# The Start-menu folder holds exactly these entries.
expect_start_menu() {
  local got want
  got=$(cd "$(start_menu_dir)" 2>/dev/null && ls -1 | sort)
  want=$(printf '%s\n' "$@" | sort)
  [[ $got == "$want" ]] || fail "Start-menu entries: [${got//$'\n'/, }], expected [${want//$'\n'/, }]"
}

# Runs the setup program silently with these options (and the environment in setup_env).
setup_env=()
install_silently() {
  local code
  (cd "$WINE_SESSION" && env "${setup_env[@]}" timeout 300 "$WINE" "$(winepath_of "$setup")" /S "$@" >/dev/null 2>&1)
  code=$?
  [[ $code == 0 ]] || fail "the setup program ended with $code"
}
# The uninstaller hands over to a copy of itself in the temporary folder and returns at once; the
# copy removes the Add/Remove Programs entry last.
uninstall_silently() {
  local i
  (cd "$WINE_SESSION" && "$WINE" "$(winepath_of "$(program_dir)/uninstall.exe")" /S >/dev/null 2>&1) ||
    fail "the uninstaller did not start"
  for ((i = 0; i < 600; i++)); do
    key_exists "$uninstall_key" || { sleep 1; return 0; }
    sleep 0.2
  done
  fail "the uninstaller did not finish within two minutes"
}

# ---------------------------------------------------------------- install

test_silent_install() {
  current="silent install"
  install_silently
  local dir
  dir=$(program_dir)
  cmp -s "$build/LUMIDREA.scr" "$dir/LUMIDREA.scr" || fail "Program Files\\LUMIDREA\\LUMIDREA.scr is not the program"
  cmp -s "$build/LUMIDREA.scr" "$(system_scr)" || fail "System32\\LUMIDREA.scr is not the program"
  [[ ! -e $WINEPREFIX/drive_c/windows/syswow64/LUMIDREA.scr ]] || fail "a copy went to SysWOW64"
  diff -r "$build/dat" "$dir/dat" >/dev/null || fail "dat\\ differs from the built data"
  cmp -s "$build/LICENSE.txt" "$dir/LICENSE.txt" || fail "the licence is not installed"
  [[ -f $dir/uninstall.exe ]] || fail "no uninstaller"
  expect_start_menu "LUMIDREA Settings.lnk" "Uninstall LUMIDREA.lnk"

  expect_value "$settings_key" AppDir $'C:\\Program Files\\LUMIDREA\\'
  expect_value "$desktop_key" SCRNSAVE.EXE $'C:\\windows\\system32\\LUMIDREA.scr'
  expect_value "$desktop_key" ScreenSaveActive 1
  expect_value "$uninstall_key" DisplayName LUMIDREA
  expect_value "$uninstall_key" DisplayVersion "$version"
  expect_value "$uninstall_key" Publisher LUMIDREA
  expect_value "$uninstall_key" DisplayIcon $'C:\\Program Files\\LUMIDREA\\LUMIDREA.scr,0'
  expect_value "$uninstall_key" UninstallString $'"C:\\Program Files\\LUMIDREA\\uninstall.exe"'
  local size
  size=$(reg_value "$uninstall_key" EstimatedSize)
  [[ $size != absent ]] && (( size > 1000 )) || fail "EstimatedSize is $size, expected the size in KiB"
}

# ---------------------------------------------------------------- the installed saver

# The copy in System32 has no data beside it: it plays what AppDir names. Each run draws a
# picture (not one flat colour) with no message about a missing file, and ends on a key.
test_installed_saver_runs() {
  local cases=("system32 0" "programfiles 3")
  local row where mode scr i colours code
  for row in "${cases[@]}"; do
    read -r where mode <<<"$row"
    current="installed saver from $where, mode $mode"
    [[ $where == system32 ]] && scr=$(system_scr) || scr=$(program_dir)/LUMIDREA.scr
    wine_run reg add "$user_key" /v SaverNum /t REG_DWORD /d "$mode" /f >/dev/null 2>&1
    xdotool mousemove 320 240
    rm -f "$WINE_SESSION/exit"
    (cd "$WINE_SESSION" && { "$WINE" "$(winepath_of "$scr")" /s; echo $? >"$WINE_SESSION/exit"; }) >/dev/null 2>&1 &
    local pid=$!
    colours=0
    for ((i = 0; i < 300; i++)); do
      colours=$(import -window root -format '%k' info: 2>/dev/null || echo 0)
      (( colours > 16 )) && break
      sleep 0.1
    done
    (( colours > 16 )) || fail "no picture drawn ($colours colours)"
    sleep 1
    [[ -z $(xdotool search --onlyvisible --name "^(エラー|LUMIDREA|ERR)$" 2>/dev/null) ]] || fail "a message box opened"
    [[ -s $WINE_SESSION/exit ]] && fail "the saver ended by itself with $(cat "$WINE_SESSION/exit")"
    xdotool mousemove_relative 1 0
    sleep 0.3
    xdotool key space
    for ((i = 0; i < 100; i++)); do [[ -s $WINE_SESSION/exit ]] && break; sleep 0.1; done
    code=$(cat "$WINE_SESSION/exit" 2>/dev/null || echo running)
    [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
    [[ $code == running ]] && { pkill -P "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  done
}

# ---------------------------------------------------------------- uninstall

# Nothing of ours is left: files, folders, keys, the user's choice and their screen saver.
expect_nothing_left() {
  [[ ! -e $(program_dir)/LUMIDREA.scr && ! -e $(program_dir)/uninstall.exe && ! -e $(program_dir)/LICENSE.txt ]] ||
    fail "program files are left in Program Files\\LUMIDREA"
  [[ ! -e $(system_scr) ]] || fail "System32\\LUMIDREA.scr is left"
  [[ ! -e $(start_menu_dir) ]] || fail "the Start-menu folder is left"
  local key
  for key in "$settings_key" "$vendor_key" "$user_key" "$user_vendor_key" "$uninstall_key"; do
    key_exists "$key" && fail "the key $key is left"
  done
}

test_silent_uninstall() {
  current="silent uninstall"
  uninstall_silently
  expect_nothing_left
  [[ ! -e $(program_dir) ]] || fail "Program Files\\LUMIDREA is left"
  expect_value "$desktop_key" SCRNSAVE.EXE absent
}

# What is not ours stays: a screen saver the user chose later, a file they added to dat\; and
# /NOSCREENSAVER leaves the user's screen saver alone.
test_uninstall_keeps_others() {
  current="install /NOSCREENSAVER"
  wine_run reg add "$desktop_key" /v SCRNSAVE.EXE /t REG_SZ /d "$other_saver" /f >/dev/null 2>&1
  wine_run reg add "$desktop_key" /v ScreenSaveActive /t REG_SZ /d 0 /f >/dev/null 2>&1
  install_silently /NOSCREENSAVER
  expect_value "$desktop_key" SCRNSAVE.EXE "$other_saver"
  expect_value "$desktop_key" ScreenSaveActive 0
  expect_value "$settings_key" AppDir $'C:\\Program Files\\LUMIDREA\\'

  current="uninstall keeps what is not ours"
  printf 'mine\r\n' >"$(program_dir)/dat/mine.cfg"
  uninstall_silently
  expect_nothing_left
  expect_value "$desktop_key" SCRNSAVE.EXE "$other_saver"
  [[ -f $(program_dir)/dat/mine.cfg ]] || fail "a file the user added to dat\\ was removed"
  local others
  others=$(cd "$(program_dir)" 2>/dev/null && find . -type f ! -path ./dat/mine.cfg | head -n3)
  [[ -z $others ]] || fail "files of ours are left: $others"
  rm -rf "$(program_dir)"
}

# On a Japanese system the setup program speaks Japanese: the Start-menu entries show it. The
# locale is made for the run only, in the session's folder.
test_japanese_install() {
  current="install on a Japanese system"
  local locales=$WINE_SESSION/locale
  mkdir -p "$locales"
  if ! localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1; then
    fail "cannot make the ja_JP.UTF-8 locale (package locales)"
    return
  fi
  setup_env=(LOCPATH="$locales" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
  install_silently
  setup_env=()
  expect_start_menu "LUMIDREA の設定.lnk" "LUMIDREA のアンインストール.lnk"
  uninstall_silently
  expect_nothing_left
  [[ ! -e $(program_dir) ]] || fail "Program Files\\LUMIDREA is left"
}

trap wine_session_end EXIT
wine_session_start 24 || exit 1
for t in test_silent_install test_installed_saver_runs test_silent_uninstall test_uninstall_keeps_others \
         test_japanese_install; do
  echo "== $t"
  "$t"
done
wine_session_end

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all installer tests passed"
