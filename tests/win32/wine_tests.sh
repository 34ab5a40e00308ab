#!/usr/bin/env bash
# The Windows program under wine on a virtual X server: its resources, the selection dialog and
# the registry, the full-screen run and the input that ends it, the messages about missing data,
# the depth rule.
#   bash tests/win32/wine_tests.sh BUILD_FOLDER    (the folder with LUMIDREA.scr and dat/)
# Screenshots of failures are kept in $LUMIDREA_SCREENSHOTS when it is set.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: wine_tests.sh BUILD_FOLDER}")
scr=$build/LUMIDREA.scr
source "$here/wine_session.sh"

key=$'HKCU\\SOFTWARE\\KOBALTINE\\QIRVA'
machine_key=$'HKLM\\SOFTWARE\\KOBALTINE\\QIRVA'
reg_clear() { wine_run reg delete "$key" /f >/dev/null 2>&1; wine_run reg delete "$machine_key" /f >/dev/null 2>&1; true; }
reg_set_dword() { wine_run reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null 2>&1; }
reg_set_text() { wine_run reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1; }
# The stored value as a decimal number, or "absent".
reg_get() {
  local line
  line=$(wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n {print $3}')
  [[ -n $line ]] && printf '%d\n' "$line" || echo absent
}

# Starts the program in the background; its exit code lands in $WINE_SESSION/exit.
start_program() {
  rm -f "$WINE_SESSION/exit"
  (cd "$build" && { wine_run "$scr" "$@"; echo $? >"$WINE_SESSION/exit"; }) >/dev/null 2>&1 &
  program_pid=$!
}
# The exit code once the program ended within $1 seconds, else "running".
exit_within() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    [[ -s $WINE_SESSION/exit ]] && { cat "$WINE_SESSION/exit"; return; }
    sleep 0.1
  done
  echo running
}
stop_program() {
  if [[ $(exit_within 0) == running ]]; then
    # The wine process of this run only: its loader is our background job's child.
    pkill -P "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  true
}
# Waits until a visible top-level window with this name exists; prints its id.
window_named() {
  local i id
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits until the screen is no longer all one colour (the saver drew).
screen_drawn() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(import -window root -format '%k' info: 2>/dev/null) -gt 1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Two 1-pixel moves (the first records where the pointer is) leave the run going; then $1 (key,
# click or move) ends it with 0. $2 says where, for the failure text.
input_ends_run() {
  local code
  xdotool mousemove_relative 1 0
  sleep 0.3
  xdotool mousemove_relative 1 0
  code=$(exit_within 1)
  [[ $code == running ]] || fail "a 2-pixel move$2 ended the run (exit $code)"
  case $1 in
    key) xdotool key space ;;
    click) xdotool click 1 ;;
    move) xdotool mousemove_relative 10 0 ;;
  esac
  code=$(exit_within 5)
  [[ $code == 0 ]] || fail "exit $code after the $1$2, expected 0"
}

# A key for the saver window. Under wine without a window manager the keyboard follows the
# pointer into the top-most popup: the pointer moves one pixel first (the movement that only
# records where it is).
press_key_over_saver() {
  xdotool mousemove_relative 1 0
  sleep 0.3
  xdotool key space
}

# ---------------------------------------------------------------- the selection dialog

# A click at a point of the dialog's window: "指" at (50, 215), OK at (58, 248), Cancel at
# (160, 248) with the dialog's font replaced by IPAPGothic.
dialog_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

test_dialog() {
  # action                  stored-before expected-after
  local cases=(
    "choose-finger-ok       absent        4"
    "choose-finger-cancel   absent        absent"
    "choose-finger-escape   absent        absent"
    "ok-unchanged           3             3"
  )
  local row action before expected win
  for row in "${cases[@]}"; do
    read -r action before expected <<<"$row"
    current="dialog $action"
    reg_clear
    [[ $before != absent ]] && reg_set_dword "$key" SaverNum "$before"
    start_program /c
    if ! win=$(window_named "ソラノハコ"); then
      fail "the dialog did not open"
      stop_program
      continue
    fi
    case $action in
      choose-finger-*) dialog_click "$win" 50 215 ;;  # "指"
    esac
    sleep 0.3
    case $action in
      *-ok | ok-*) dialog_click "$win" 58 248 ;;
      *-cancel) dialog_click "$win" 160 248 ;;
      *-escape) xdotool key --window "$win" Escape ;;
    esac
    local code
    code=$(exit_within 10)
    [[ $code == 0 ]] || fail "exit $code, expected 0"
    local got
    got=$(reg_get "$key" SaverNum)
    [[ $got == "$expected" ]] || fail "SaverNum under HKEY_CURRENT_USER is $got, expected $expected"
    stop_program
  done

  # "/c:N" from the control panel's settings page: the dialog belongs to that window.
  current="dialog owned by the settings page"
  local out
  if ! out=$(cd "$build" && timeout 150 "$WINE" preview_host.exe "$(winepath_of "$scr")" settings 2>/dev/null); then
    fail "${out:-the host failed}"
  fi

  # With a machine-wide choice and none of the user's, the dialog opens on it: OK stores it.
  current="dialog machine choice"
  reg_clear
  reg_set_dword "$machine_key" SaverNum 2
  start_program /c
  if win=$(window_named "ソラノハコ"); then
    dialog_click "$win" 58 248
    [[ $(exit_within 10) == 0 ]] || fail "the dialog did not close"
    got=$(reg_get "$key" SaverNum)
    [[ $got == 2 ]] || fail "OK stored $got, expected the third button (2)"
    [[ $(reg_get "$machine_key" SaverNum) == 2 ]] || fail "the machine-wide value changed"
  else
    fail "the dialog did not open"
  fi
  stop_program
}

# The user's key refuses the write, for real: its access list lets nobody set a value, or its
# parent lives only for the session and may hold no lasting key (registry_lock.exe). OK then
# tells why in one box that belongs to the dialog, stores nothing and leaves the dialog open with
# the choice as the user left it; once the key takes writes again, OK stores that choice.
test_registry_refusal() {
  # lock      the reason's text (a start of it, where the rest is the system's words)
  local cases=(
    "deny      書き込みが許可されていません"
    "volatile  書き込みに失敗しました（"
  )
  local row lock reason win boxes=$WINE_SESSION/refusal text where want out code got watcher
  for row in "${cases[@]}"; do
    read -r lock reason <<<"$row"
    current="dialog, a registry that refuses the write ($lock)"
    reg_clear
    wine_run reg delete 'HKCU\SOFTWARE\KOBALTINE' /f >/dev/null 2>&1
    if ! out=$(cd "$build" && wine_run registry_lock.exe "$lock" 2>/dev/null); then
      fail "cannot lock the key: $out"
      continue
    fi
    start_program /c
    if ! win=$(window_named "ソラノハコ"); then
      fail "the dialog did not open"
      stop_program
      continue
    fi
    dialog_click "$win" 50 215  # "指"
    sleep 0.3
    (cd "$build" && wine_run message_box_watch.exe 4000 20000 >"$boxes" 2>/dev/null) &
    watcher=$!
    sleep 0.5
    dialog_click "$win" 58 248  # OK
    wait "$watcher"
    want="LUMIDREA"$'\t'"設定を保存できませんでした。\\nHKEY_CURRENT_USER\\SOFTWARE\\KOBALTINE\\QIRVA\\n$reason"
    text=$(cut -f1,2 "$boxes") where=$(cut -f3 "$boxes")
    case $lock in
      deny) [[ $text == "$want" ]] || fail "the box said \"$text\", expected \"$want\"" ;;
      *) [[ $text == "$want"?*"）" ]] || fail "the box said \"$text\", expected \"$want...）\"" ;;
    esac
    [[ $where == "above:ソラノハコ" ]] || fail "the box is not the dialog's: $where"
    [[ $(exit_within 1) == running ]] || fail "the program ended after the refused write"
    [[ $(reg_get "$key" SaverNum) == absent ]] || fail "a value was stored"
    case $lock in
      deny) (cd "$build" && wine_run registry_lock.exe allow >/dev/null 2>&1) ;;
      volatile) wine_run reg delete 'HKCU\SOFTWARE\KOBALTINE' /f >/dev/null 2>&1 ;;
    esac
    if ! win=$(window_named "ソラノハコ"); then
      fail "the dialog did not stay open"
      stop_program
      continue
    fi
    dialog_click "$win" 58 248  # OK again, the choice untouched
    code=$(exit_within 10)
    [[ $code == 0 ]] || fail "exit $code, expected 0"
    got=$(reg_get "$key" SaverNum)
    [[ $got == 4 ]] || fail "the second OK stored $got, expected 4"
    stop_program
  done
  reg_clear
}

# ---------------------------------------------------------------- the full-screen run

# Each mode starts, draws, survives a 2-pixel move and ends with 0 on input; every kind of
# input is tried on more than one mode.
test_run_ends_on_input() {
  # mode input switch (the host writes it in either case)
  local cases=("0 key /s" "1 click /s" "2 move /S" "3 key /s" "4 click /S" "1 move /s")
  local row mode input switch code
  for row in "${cases[@]}"; do
    read -r mode input switch <<<"$row"
    current="run $switch mode $mode ends on $input"
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    xdotool mousemove 320 240
    start_program "$switch"
    if ! screen_drawn; then
      fail "nothing drawn"
      stop_program
      continue
    fi
    sleep 0.5
    # The first movement records where the pointer is; two more pixels do not end the run.
    input_ends_run "$input" ""
    stop_program
  done
}

# ---------------------------------------------------------------- the first picture

# An animated saver's first picture is composed as its window opens and is due on the screen at
# once: it shows within a generous deadline of the start, also when a program of the session ran
# and ended before (wine then starts its desktop process again). The revue saver twice, the
# others once.
test_first_picture() {
  local tool mode seen start code i
  tool=$(screen_wait_tool) || { current="first picture"; fail "the screen watcher does not build"; return; }
  for mode in 2 2 1 3 4; do
    current="first picture mode $mode"
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    xdotool mousemove 320 240
    start=$(date +%s%3N)
    start_program /s
    if seen=$("$tool" 8000); then
      echo "   mode $mode: first picture after $((seen - start)) ms"
    else
      fail "no picture 8 s after the start"
    fi
    press_key_over_saver
    code=$(exit_within 10)
    [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
    stop_program
    # The next start as a screen saver's usually is: with nothing of wine's left running.
    for ((i = 0; i < 300; i++)); do
      wine_desktop_running || break
      sleep 0.1
    done
  done
}

# ---------------------------------------------------------------- the picture

# The screen some ticks in is one of the frames that lumidrea-render draws for the same start
# second on a simulated screen of the same size and depth (the headless run is the reference: its
# pictures are checked pixel by pixel in the native tests). Every mode, at 24 and 16 bits:
# - the revue saver's pace is drawn at random in steps of 10 ms, so its reference is sampled every
#   10 ms; the others step on a 30 ms grid (the tile saver every 500 ms);
# - the wandering saver draws over the desktop: the root window shows a generated picture, and the
#   screenshot of it taken before the start is the reference's desktop. It runs last: the other
#   modes' "something is drawn" waits need the plain root window.
# At 16 bits only the top 5 bits of each channel count: the screenshot tool and the headless run
# widen 5- and 6-bit channels to 8 bits by different rules.
render=${LUMIDREA_RENDER:-$build/native/lumidrea-render}

# Shows a generated picture on the root window and keeps its screenshot in $1.
show_desktop_picture() {
  local source=$WINE_SESSION/desktop-source.png i
  convert -size 640x480 gradient:'#204080-#e0c060' -fill '#a03020' -draw 'rectangle 40,40,200,160' \
    -depth 8 "$source"
  display -window root "$source"
  for ((i = 0; i < 50; i++)); do
    [[ $(import -window root -format '%k' info: 2>/dev/null) -gt 1 ]] && break
    sleep 0.1
  done
  import -window root -depth 8 "$1"
}

# Waits until the screen is no longer the picture $1.
screen_differs_from() {
  local i picture
  picture=$(convert "$1" -depth 8 rgb:- | md5sum)
  for ((i = 0; i < 100; i++)); do
    [[ $(import -window root -depth 8 rgb:- 2>/dev/null | md5sum) != "$picture" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Whether the screenshot $1 (raw RGB) is a frame of lumidrea-render's run of mode $2 for start
# second $3, sampled every $4 ms for $5 ms; further arguments go to lumidrea-render.
is_reference_frame() {
  local shot=$1 mode=$2 t=$3 every=$4 ms=$5 work=$WINE_SESSION/frames bits=""
  shift 5
  local rdepth=$depth
  ((depth == 24)) && rdepth=32  # 24-bit X screens have 32-bit pixels
  ((depth == 16)) && bits=5
  rm -rf "$work/run" && mkdir -p "$work/run"
  "$render" --mode "$mode" --data "$build/dat" --size 640x480 --depth "$rdepth" --time "$t" --ms "$ms" \
    --every "$every" --frames "$work/run" "$@" >/dev/null 2>&1 || return 1
  # Equal frames once: a state held for many samples would only cost memory.
  (cd "$work/run" && md5sum -- *.png | awk 'seen[$1]++ {print $2}' | xargs -r rm --)
  convert "$work/run/*.png" -depth 8 "rgb:$work/run.rgb"
  python3 "$here/frame_match.py" "$shot" "$work/run.rgb" $bits >/dev/null
}

test_frames() {
  # mode, reference sampled every (ms)
  local cases=("0 30" "2 10" "3 30" "4 30" "1 30")
  local row mode every t0 t1 t code matched render_args
  local work=$WINE_SESSION/frames
  mkdir -p "$work"
  for row in "${cases[@]}"; do
    read -r mode every <<<"$row"
    current="frames mode $mode depth $depth"
    if [[ ! -x $render ]]; then
      fail "lumidrea-render is missing ($render); build-windows.sh puts it there"
      return
    fi
    render_args=()
    if ((mode == 1)); then
      show_desktop_picture "$work/desktop.png"
      render_args=(--desktop "$work/desktop.png")
    fi
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    xdotool mousemove 320 240
    t0=$(date +%s)
    start_program /s
    if ! if ((mode == 1)); then screen_differs_from "$work/desktop.png"; else screen_drawn; fi; then
      fail "nothing drawn"
      stop_program
      continue
    fi
    t1=$(date +%s)
    sleep 1.5
    import -window root "$work/screen.png"
    press_key_over_saver
    code=$(exit_within 5)
    [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
    stop_program
    convert "$work/screen.png" -depth 8 "rgb:$work/screen.rgb"
    # The saver read the clock between the start and its first picture; a loaded machine can
    # take seconds over it. The latest second first: the first picture follows the reading closely.
    matched=""
    for ((t = t1; t >= t0; t--)); do
      # From that second to a few seconds past the screenshot.
      if is_reference_frame "$work/screen.rgb" "$mode" "$t" "$every" $(((t1 - t + 5) * 1000)) "${render_args[@]}"; then
        matched=$t
        break
      fi
    done
    [[ -n $matched ]] || fail "the screen is none of the headless frames for start seconds $t0 to $t1"
  done
}

# ---------------------------------------------------------------- the preview

# The host (preview_host.exe) checks the child covers its client area and that the program ends
# with 0 when the host's window goes; with the number after a blank and after a colon.
test_preview() {
  local form out
  for form in blank colon; do
    current="preview, number after a $form"
    if ! out=$(cd "$build" && timeout 150 "$WINE" preview_host.exe "$(winepath_of "$scr")" "$form" 2>/dev/null); then
      fail "${out:-the host failed}"
    fi
  done
}

# ---------------------------------------------------------------- missing data

# An installation whose dat\ lacks one picture of the grid: the tile saver tells the user once
# (the Japanese message box captioned "エラー", above its window) and runs on once it is answered.
test_missing_data() {
  local install=$WINE_SESSION/install
  rm -rf "$install" && mkdir -p "$install" && cp -r "$build/dat" "$install/dat" && rm "$install/dat/REVIEW00.JPG"
  local win code shown=0 idle=0
  current="missing picture, tile saver"
  reg_clear
  reg_set_text "$machine_key" AppDir "$(winepath_of "$install")"
  # Without a window manager keys go where the pointer is: over the middle, where the box comes.
  xdotool mousemove 320 240
  start_program /s
  # Up to 30 s for the first box (a loaded machine starts wine slowly), then 5 s for another.
  while (((shown ? idle < 50 : idle < 300) && shown < 10)); do
    win=$(xdotool search --onlyvisible --name "^エラー$" 2>/dev/null | head -n1)
    if [[ -n $win ]]; then
      if ((shown == 0)) && [[ -n ${LUMIDREA_SCREENSHOTS:-} ]]; then
        mkdir -p "$LUMIDREA_SCREENSHOTS" && import -window root "$LUMIDREA_SCREENSHOTS/missing-data-message.png"
      fi
      shown=$((shown + 1))
      idle=0
      xdotool windowactivate "$win" 2>/dev/null
      xdotool key Return
      # Counted once: wait until this box has gone.
      local gone
      for ((gone = 0; gone < 30; gone++)); do
        xdotool search --onlyvisible --name "^エラー$" 2>/dev/null | grep -qx "$win" || break
        sleep 0.1
      done
    else
      idle=$((idle + 1))
    fi
    sleep 0.1
  done
  ((shown == 1)) || fail "$shown messages were shown, expected 1"
  code=$(exit_within 1)
  [[ $code == running ]] || fail "the saver ended after the messages (exit $code)"
  press_key_over_saver
  code=$(exit_within 5)
  [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
  stop_program

  # An installation without its dat\ folder: one message naming it, then the run ends with 1.
  current="missing data folder"
  rm -rf "$install/dat"
  reg_clear
  reg_set_text "$machine_key" AppDir "$(winepath_of "$install")"
  xdotool mousemove 320 240
  start_program /s
  shown=0
  for ((idle = 0; idle < 300; idle++)); do
    win=$(xdotool search --onlyvisible --name "^LUMIDREA$" 2>/dev/null | head -n1)
    if [[ -n $win ]]; then
      shown=1
      xdotool windowactivate "$win" 2>/dev/null
      xdotool key Return
      break
    fi
    sleep 0.1
  done
  ((shown == 1)) || fail "no message about the missing folder"
  code=$(exit_within 10)
  [[ $code == 1 ]] || fail "exit $code, expected 1"
  stop_program
}

# ---------------------------------------------------------------- damaged data

# The message boxes that lumidrea-render's run on the same damaged folder logs, one line each:
# caption <TAB> text (line breaks as \n), the folder's name turned into the Windows one; and,
# in the file named $3, the code the run ended itself with ("" when it played to the end).
expected_messages() {
  python3 - "$1" "$2" "$3" <<'PY'
import json, sys
log, prefix, code_file = sys.argv[1], sys.argv[2].split("|"), sys.argv[3]
code = ""
for line in open(log, encoding="utf-8"):
    event = json.loads(line)
    if event["event"] == "message":
        text = event["text"].replace(prefix[0], prefix[1]).replace("\n", "\\n")
        print(event["caption"] + "\t" + text)
    elif event["event"] == "exit":
        code = str(event["code"])
open(code_file, "w").write(code)
PY
}

# Each damage of damage_data.py in an installation's dat\: lumidrea-render tells the problem
# (the row's first line, naming the file) and the Windows program must tell the same, each
# message once, in a box above its full-screen window read back by message_box_watch.exe; a run
# that ended itself on Linux ends itself with the same code, any other keeps running and ends
# with 0 on a key.
test_damaged_data() {
  # damage           mode  the first message's first line
  local cases=(
    "missing-pack      1   ファイルがありません"
    "cut-pack          1   ファイルの読み込みに失敗しました"
    "malformed-record  3   ファイルの読み込みに失敗しました"
    "missing-scene     3   ファイルがありません"
    "cut-clip          3   ファイルの読み込みに失敗しました"
    "not-a-picture     0   Not_a_JPEG_file:_starts_with_0x74_0x68"
    "broken-jpeg       0   Premature_end_of_JPEG_file"
    "too-large         1   ファイルが大きすぎます（1_MiB_まで）"
  )
  local install=$WINE_SESSION/damaged row damage mode first file expected got code want_code watcher
  local work=$WINE_SESSION/damage
  mkdir -p "$work"
  for row in "${cases[@]}"; do
    read -r damage mode first <<<"$row"
    first=${first//_/ }
    current="damaged data: $damage"
    rm -rf "$install" && mkdir -p "$install" && cp -r "$build/dat" "$install/dat"
    file=$(python3 "$here/damage_data.py" "$install/dat/" "$damage") || { fail "cannot damage the data"; continue; }
    "$render" --mode "$mode" --data "$install/dat/" --ms 4000 --log "$work/linux.jsonl" >/dev/null 2>&1
    expected=$(expected_messages "$work/linux.jsonl" "$install/dat/|$(winepath_of "$install")\\dat\\" "$work/code")
    want_code=$(cat "$work/code")
    if [[ ${expected%%$'\n'*} != *$'\t'"$first\\n$(winepath_of "$install")\\dat\\$file" ]]; then
      fail "lumidrea-render told \"${expected%%$'\n'*}\", expected \"$first\" about $file"
      continue
    fi
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    reg_set_text "$machine_key" AppDir "$(winepath_of "$install")"
    xdotool mousemove 320 240
    (cd "$build" && wine_run message_box_watch.exe 8000 40000 >"$work/boxes" 2>/dev/null) &
    watcher=$!
    start_program /s
    wait "$watcher"
    got=$(cut -f1,2 "$work/boxes")
    [[ $got == "$expected" ]] || fail "the boxes were"$'\n'"$got"$'\n'"expected"$'\n'"$expected"
    if grep -qv $'\tabove-saver$' "$work/boxes"; then
      fail "a box was not above the saver: $(grep -v $'\tabove-saver$' "$work/boxes" | cut -f3 | head -n1)"
    fi
    if [[ -n $want_code ]]; then
      code=$(exit_within 10)
      [[ $code == "$want_code" ]] || fail "exit $code, expected $want_code as on Linux"
    else
      code=$(exit_within 0)
      [[ $code == running ]] || fail "the saver ended after the messages (exit $code)"
      press_key_over_saver
      code=$(exit_within 5)
      [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
    fi
    stop_program
  done
}

# ---------------------------------------------------------------- a Japanese folder name

# An installation below a folder with a Japanese name (a user's profile, say): the pictures open,
# so the tile saver draws without a message. The folder is stored through a UTF-16 .reg file,
# as the command line's code page could not carry the name.
test_japanese_folder() {
  local install=$WINE_SESSION/ユーザー/スクリーンセーバー
  mkdir -p "$install" && cp -r "$build/dat" "$install/dat"
  current="installation below a Japanese folder name"
  reg_clear
  local reg=$WINE_SESSION/appdir.reg win_name
  win_name=$(winepath_of "$install")
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_LOCAL_MACHINE\SOFTWARE\KOBALTINE\QIRVA]' \
    "\"AppDir\"=\"${win_name//\\/\\\\}\"" '' | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine_run regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  start_program /s
  screen_drawn || fail "nothing drawn"
  sleep 2
  [[ -z $(xdotool search --onlyvisible --name "^エラー$" 2>/dev/null) ]] || fail "a picture did not open"
  [[ -z $(xdotool search --onlyvisible --name "^LUMIDREA$" 2>/dev/null) ]] || fail "a picture did not open"
  press_key_over_saver
  local code
  code=$(exit_within 5)
  [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
  stop_program
}

# ---------------------------------------------------------------- depth 8

# The tile saver's colours at 8 bits are not compared with the reference: wine shows no realised
# palette (palette_check.sh proves it without the program).
test_depth_8() {
  local mode code
  for mode in 1 2 3 4; do
    current="depth 8 mode $mode"
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    start_program /s
    code=$(exit_within 15)
    [[ $code == 255 ]] || fail "exit $code, expected -1 (255)"
    stop_program
  done
  current="depth 8 tile saver"
  reg_clear
  start_program /s
  screen_drawn || fail "nothing drawn"
  code=$(exit_within 3)
  [[ $code == running ]] || fail "the tile saver ended (exit $code)"
  press_key_over_saver
  code=$(exit_within 5)
  [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
  stop_program
}

# ---------------------------------------------------------------- a screen larger than the stage

# On a 1280 x 960 screen the automatic Scale shows the stage magnified twice, through the GDI
# painting of the tile saver and the display layer of the animated ones; the wandering saver
# and Scale=1 keep the picture at its own size. The screenshot is judged by stage_check.py.
# At 16 bits both roads again; at 8 bits (the palette) the tile saver, the only one that runs.
# On 1281 x 961 the pixel left over at the right and the bottom takes the saver's background; on
# 1920 x 1080 the finger saver's band is magnified three times, and so is Scale=3.
test_large_screen() {
  # mode Scale factor
  local cases=("0 auto 2" "2 auto 2" "3 auto 2" "4 auto 2" "1 auto 1" "0 1 1" "3 1 1")
  ((depth == 16)) && cases=("0 auto 2" "3 auto 2" "2 1 1")
  ((depth == 8)) && cases=("0 auto 2" "0 1 1")
  [[ $size == 1281x961 ]] && cases=("0 auto 2" "3 auto 2")
  [[ $size == 1920x1080 ]] && cases=("2 auto 2" "4 auto 3" "3 3 3")
  local row mode scale factor shot out code
  shot=$WINE_SESSION/stage.rgb
  for row in "${cases[@]}"; do
    read -r mode scale factor <<<"$row"
    current="${size}x$depth mode $mode Scale $scale"
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    [[ $scale != auto ]] && reg_set_dword "$key" Scale "$scale"
    xdotool mousemove 640 480
    start_program /s
    if ! screen_drawn; then
      fail "nothing drawn"
      stop_program
      continue
    fi
    sleep 3  # the stage fills with pictures
    import -window root -depth 8 "rgb:$shot" 2>/dev/null
    out=$(python3 "$here/stage_check.py" "$shot" "${size%x*}" "${size#*x}" "$factor" 2>&1) || fail "$out"
    # Input is judged in the screen's own pixels: 2 pixels keep the run, a key ends it.
    xdotool mousemove_relative 1 0
    sleep 0.3
    xdotool mousemove_relative 2 0
    code=$(exit_within 1)
    [[ $code == running ]] || fail "a 2-pixel move ended the run (exit $code)"
    press_key_over_saver
    code=$(exit_within 5)
    [[ $code == 0 ]] || fail "exit $code after a key, expected 0"
    stop_program
  done
}

# ---------------------------------------------------------------- several monitors

# Two monitors of 640 x 480 side by side, the primary on the left (or, with 2left, on the right,
# the other monitor at negative coordinates): the saver runs on the primary, the other is covered
# by a black top-most window (the root beneath is white), and input over it ends the run as over
# the saver: 2 pixels do not, a key, a click or 10 pixels do.
test_monitors() {
  # mode input
  local cases=("3 key" "0 click" "4 move") row mode input code shot=$WINE_SESSION/monitors.rgb out
  local primary=0 other=640
  [[ $monitors == 2left ]] && primary=640 other=0
  for row in "${cases[@]}"; do
    read -r mode input <<<"$row"
    current="two monitors ($monitors), mode $mode ends on a $input over the other"
    reg_clear
    reg_set_dword "$key" SaverNum "$mode"
    xdotool mousemove $((other + 320)) 240
    start_program /s
    if ! screen_drawn; then
      fail "nothing drawn"
      stop_program
      continue
    fi
    sleep 1.5
    import -window root -depth 8 "rgb:$shot" 2>/dev/null
    out=$(python3 - "$shot" "$primary" "$other" <<'PY'
import sys
pixels = open(sys.argv[1], "rb").read()
primary_x, other_x = int(sys.argv[2]), int(sys.argv[3])
width, height = 1280, 480
def colours(x0):
    at = lambda x, y: pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
    return {at(x, y) for y in range(0, height, 4) for x in range(x0, x0 + 640, 4)}
other, primary = colours(other_x), colours(primary_x)
if other != {b"\0\0\0"}:
    print("the other monitor is not all black:", sorted(other)[:4])
if len(primary) < 2:
    print("the primary monitor shows no saver:", sorted(primary)[:4])
PY
)
    [[ -z $out ]] || fail "$out"
    input_ends_run "$input" " over the other monitor"
    stop_program
  done
}

# ---------------------------------------------------------------- resources

# The string table holds every text of the program, spelt the same, and the version resource the
# project's version (read back from the program with the resource compiler).
test_resources() {
  current="resources"
  local dump out
  if ! dump=$(x86_64-w64-mingw32-windres -i "$scr" -O rc 2>&1); then
    fail "the resources cannot be read: $dump"
    return
  fi
  out=$(python3 "$here/resource_table_check.py" "$here/../.." <<<"$dump") || fail "$out"
}

# Which tests run: all, or those named in LUMIDREA_WINE_TESTS (say "test_dialog test_depth_8").
wanted() { [[ -z ${LUMIDREA_WINE_TESTS:-} || " $LUMIDREA_WINE_TESTS " == *" $1 "* ]]; }

trap wine_session_end EXIT
started=0
for screen in 24:640x480 24:640x480:2 24:640x480:2left 24:1280x960 24:1281x961 24:1920x1080 16:640x480 16:1280x960 8:1280x960 8:640x480; do
  IFS=: read -r depth size monitors <<<"$screen"
  monitors=${monitors:-1}
  tests=(test_resources test_dialog test_registry_refusal test_preview test_run_ends_on_input test_first_picture
    test_frames test_missing_data test_damaged_data test_japanese_folder)
  ((depth == 16)) && tests=(test_frames)
  ((depth == 8)) && tests=(test_depth_8)
  [[ $size != 640x480 ]] && tests=(test_large_screen)
  [[ $monitors != 1 ]] && tests=(test_monitors)
  selected=()
  for t in "${tests[@]}"; do wanted "$t" && selected+=("$t"); done
  ((${#selected[@]})) || continue
  if ((started)); then
    wine_session_screen "$depth" "$size" "$monitors" || exit 1
  else
    wine_session_start "$depth" "$size" "$monitors" || exit 1
    started=1
  fi
  for t in "${selected[@]}"; do
    echo "== $t (depth $depth, $size$([[ $monitors == 1 ]] || echo ", monitors $monitors"))"
    "$t"
  done
done
wine_session_end

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all wine tests passed"
