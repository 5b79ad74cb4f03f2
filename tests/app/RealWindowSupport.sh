# shellcheck shell=bash
# Sourced by the real-window tests that drive the program through its menus and dialogs.
# The program writes where its controls are (ZAVAZO_DEBUG_GEOMETRY) after every change on
# the screen, open menus and message boxes included; these helpers read that file to find
# what to click, and wait on it to know what the program shows.

# Outside Xvfb: checks the tools (exit 77 when one is missing), makes $work, and runs the
# calling script again inside a fresh X server with "--inside WORK ARGS...".
real_window_start_xvfb() { # real_window_start_xvfb SCRIPT TOOL... -- ARGS...
  local script=$1; shift
  local tools=()
  while [[ $1 != -- ]]; do tools+=("$1"); shift; done
  shift
  for tool in xvfb-run xauth xdotool python3 "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool no está instalado" >&2
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export ZAVAZO_HOME="$work/home"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  local status=0
  # -a alone starts looking at :99, where other runs of xvfb-run on the machine race for
  # the same number; a random start keeps them apart.
  timeout 50 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" \
    bash "$script" --inside "$work" "$@" || status=$?
  exit "$status"
}

support_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pid="" window="" geometry="" out=""

fail() {
  echo "FALLO: $*" >&2
  if [[ -n "$geometry" && -f "$geometry" ]]; then
    grep '^message' "$geometry" >&2 || true
  fi
  [[ -n "$out" && -s "$out" ]] && cat "$out" >&2
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

wait_for() { # wait_for SECONDS COMMAND...: polls every 0.1 s
  local tries=$(($1 * 10)) i; shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

running() { kill -0 "$pid" 2>/dev/null; }

# "x y width height" of a named control (or "menu:<action>"), empty when not on the screen.
place() { awk -v name="$1" '$1 == name { print $2, $3, $4, $5; exit }' "$geometry"; }
shown() { [[ -n "$(place "$1")" ]]; }
gone() { ! shown "$1"; }
has_width() { awk -v name="$1" '$1 == name && $4 > 0 { ok = 1 } END { exit !ok }' "$geometry"; }
message_shown() { grep -qxF "message $1" "$geometry"; }
any_message() { grep -q '^message' "$geometry"; }

wait_shown() { # wait_shown NAME WHAT: fails with WHAT when NAME does not come
  wait_for 10 shown "$1" || fail "$2"
}

# Starts the program with the geometry (and the dump written at quit) in the given files and
# waits for its window.
start_program() { # start_program EXE GEOMETRY DUMP
  geometry=$2
  out="${2%.*}.out"
  rm -f "$geometry"
  ZAVAZO_DEBUG_GEOMETRY="$2" ZAVAZO_DEBUG_DUMP="$3" "$1" >"$out" 2>&1 &
  pid=$!
  wait_for 15 test -s "$geometry" || fail "la ventana no se pintó"
  # A message box said over the window at the start carries the same title: the main window
  # is the largest.
  local found size best=0
  window=""
  for found in $(xdotool search --sync --onlyvisible --name '^ZA VAZo'); do
    size=$(xdotool getwindowgeometry "$found" | awk '/Geometry:/ { split($2, s, "x"); print s[1] * s[2] }')
    if ((${size:-0} > best)); then best=$size window=$found; fi
  done
  [[ -n "$window" ]] || fail "no se encuentra la ventana"
}

# xdotool's --sync waits for the pointer to move, and would wait 15 s for a move to where
# it already is.
pointer_to() { # pointer_to X Y
  [[ "$(xdotool getmouselocation)" == "x:$1 y:$2 "* ]] || xdotool mousemove --sync "$1" "$2"
}

click() { # click NAME [DX DY]: the centre of the control, or DX,DY from its corner
  local x y w h
  read -r x y w h < <(place "$1") || true
  [[ -n "$x" ]] || fail "$1 no está en la pantalla"
  pointer_to $((x + ${2:-$((w / 2))})) $((y + ${3:-$((h / 2))}))
  xdotool click 1
}

choose_menu() { # choose_menu TITLE ENTRY, by the actions' names
  click "menu:$1"
  wait_shown "menu:$2" "el menú $1 no muestra $2"
  sleep 0.2
  click "menu:$2"
  wait_for 5 gone "menu:$2" || fail "el menú no se cerró tras $2"
}

type_into() { # type_into NAME TEXT: a click in the box, then the keys
  click "$1"
  sleep 0.2
  xdotool type --delay 15 "$2"
}

# The window of the open message box: the program's titled window besides the main one.
message_window() {
  xdotool search --onlyvisible --name '^ZA VAZo' | grep -vx "$window" | head -n 1
}

# Answers the open message box with a key: "s" for Sí ("y" when Qt's catalogue is missing
# and the button says Yes), "n" for No, Return for its default button. Enter alone would
# press No in a quit question, whose default is No.
answer() { # answer yes|no|default
  local box
  box=$(message_window)
  [[ -n "$box" ]] || fail "no hay pregunta que responder"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  case $1 in
    yes) xdotool key --clearmodifiers s ;;
    no) xdotool key --clearmodifiers n ;;
    default) xdotool key --clearmodifiers Return ;;
  esac
  sleep 0.3
  if [[ $1 == yes ]] && running \
    && xdotool search --onlyvisible --name '^ZA VAZo' | grep -qx "$box"; then
    xdotool key --clearmodifiers y
  fi
}

# The close box, as a window manager sends it.
close_window() { python3 "$support_dir/close_window.py" "$1"; }

# Quits through the close box: Sí to "¿Sale de ZA VAZo?", then the given answer to a save
# question (fail: none may come), and waits for the program to end cleanly.
quit_program() { # quit_program fail|no|yes
  close_window "$window"
  wait_for 5 message_shown "¿Sale de ZA VAZo?" || fail "no apareció la pregunta de salida"
  answer yes
  local i asked=""
  for ((i = 0; i < 100; i++)); do
    running || break
    if [[ -z "$asked" ]] && grep -Eq '^message ¿Guarda los cambios' "$geometry" \
      && [[ -n "$(message_window)" ]]; then
      [[ $1 == fail ]] && fail "preguntó si guardar cambios ya guardados"
      answer "$1"
      asked=1
    fi
    sleep 0.1
  done
  running && fail "el programa no terminó tras responder Sí"
  wait "$pid" || fail "el programa terminó con error"
  pid=""
}

# The value of KEY in a project file.
project_value() { # project_value FILE KEY
  tr -d '\r' <"$1" | awk -F= -v key="$2" '$1 == key { print $2; exit }'
}

# Fails unless the text of ITEM (from the project FILE) is centred, within 10 pixels (150
# twips), on the screen point DROPX,DROPY of a card whose corner is on CARDX,CARDY, given
# the text's size in twips.
check_centred() { # check_centred FILE ITEM WIDTH HEIGHT CARDX CARDY DROPX DROPY
  local x y
  x=$(project_value "$1" "$2X") y=$(project_value "$1" "$2Y")
  [[ -n "$x" && -n "$y" ]] || fail "$1 no tiene $2X/$2Y"
  awk -v x="$x" -v y="$y" -v tw="$3" -v th="$4" \
    -v dx=$((($7 - $5) * 15)) -v dy=$((($8 - $6) * 15)) -v what="$2 en $(basename "$1")" '
    function abs(v) { return v < 0 ? -v : v }
    BEGIN {
      ex = x + tw / 2 - dx; ey = y + th / 2 - dy
      printf "%s: %s,%s; centro a %d,%d twips del punto soltado\n", what, x, y, ex, ey
      exit (abs(ex) <= 150 && abs(ey) <= 150) ? 0 : 1
    }' || fail "$2 no quedó donde se soltó ($1)"
}
