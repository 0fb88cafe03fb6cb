#!/usr/bin/env bash
# What the real program costs as a person runs it: started on a display and a JACK dummy
# server of its own (48 kHz, 256 frames), driven with xdotool, its CPU time read from /proc.
# Prints, for each state, the share of one core over the measuring time (and the message
# thread's part of it), the resident memory after winding the empty tape to 11:20 with the
# Right key at 30 beats per minute, and how long a close request then takes to end the
# program.
#
#   bash bench/program-load.sh [build folder] [seconds per state]
#
# The figures are the program's own CPU time, so a busy machine lowers them little, but a
# starved message thread paints fewer frames: measure on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
program=$build/app/VelloranTape
[ -x "$program" ] || program=$(find "$build/app" -type f -name VelloranTape -perm -u+x | head -n 1)
[ -x "$program" ] || { echo "no program under $build/app: build it first" >&2; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  bash tests/harness/harness.sh stop jack "$work"
  bash tests/harness/harness.sh stop display "$work"
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM # so that the cleanup runs when the script is stopped
bash tests/harness/harness.sh start display "$work" >/dev/null
bash tests/harness/harness.sh start jack "$work" >/dev/null
export DISPLAY=$(cat "$work/display") JACK_DEFAULT_SERVER=$(cat "$work/jack-server")
ticks=$(getconf CLK_TCK)

# A settings file as an earlier session leaves it: the JACK device open, the tempo given.
write_settings() {
  local folder="$work/home/.config/Velloran Tape"
  mkdir -p "$folder"
  local ones16=1111111111111111
  cat >"$folder/Velloran Tape.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="defaultBpm" val="$1"/>
  <VALUE name="audioDeviceState" val="&lt;?xml version=&quot;1.0&quot; encoding=&quot;UTF-8&quot;?&gt;&#10;&lt;DEVICESETUP deviceType=&quot;JACK&quot; audioInputDeviceName=&quot;system&quot; audioOutputDeviceName=&quot;system&quot; audioDeviceRate=&quot;48000.0&quot; audioDeviceBufferSize=&quot;256&quot; audioDeviceInChans=&quot;$ones16&quot; audioDeviceOutChans=&quot;11&quot;/&gt;"/>
</PROPERTIES>
EOF
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# The message thread's alone: the program's first thread, which paints.
message_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat"; }
rss_mb() { awk '/^VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }

# Waits (at most 20 s) for the main window; its id.
find_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Velloran$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "the main window did not show" >&2; return 1
}

start_program() {
  rm -rf "$work/home"
  write_settings "$1"
  HOME="$work/home" "$program" >"$work/program.log" 2>&1 &
  pid=$!
  window=$(find_window)
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  origin=$(xdotool getwindowgeometry "$window" | awk '/Position/ { print $2 }')
  sleep 3 # the device opens after the window shows
}

stop_program() {
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=
}

# A click at a point of the window's client area (the program starts at 1100 x 920); the
# pointer then leaves, so that it rests on no item of a menu the click opens.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1 mousemove --window "$window" 1090 300
  sleep 0.4
}

keys() { xdotool key --delay 60 "$@"; sleep 0.3; }

# Waits (at most 5 s) for the popup menu, takes the item `downs` steps down, waits for it to go.
choose_from_menu() {
  local shown=
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1 && { shown=1; break; }
    sleep 0.1
  done
  [ -n "$shown" ] || { echo "the add menu did not open" >&2; return 1; }
  for _ in $(seq "$1"); do xdotool key Down; sleep 0.05; done
  xdotool key Return
  sleep 0.6
  shot "module-$1"
}

# With BENCH_SHOTS set to a folder, a picture of the screen at each step.
shot() {
  [ -n "${BENCH_SHOTS:-}" ] && import -window root "$BENCH_SHOTS/$1.png"
  return 0
}

# Holds the mouse on one end of the PRE-TAPE panel's horizontal scroll bar: the bar pages
# toward that end until it gets there.
hold_scroll_bar() {
  xdotool mousemove --window "$window" "$1" 888 mousedown 1
  sleep 2
  xdotool mouseup 1
  sleep 0.4
}

# The PRE-TAPE viewport in the 1100 x 920 window: (28, 684, 1044, 208); its add button
# follows the last face until the chain outgrows the viewport, then the scroll bar shows.
add_module() { # menu item (its place in the menu), content x of the add button or "end"
  if [ "$2" = end ]; then
    hold_scroll_bar 1068
    shot "scrolled-$1"
    click 1056 784
  else
    click $((28 + $2 + 16)) 788
  fi
  choose_from_menu "$1"
}

measure() {
  local before after message_before message_after
  before=$(cpu_ticks)
  message_before=$(message_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  message_after=$(message_ticks)
  awk -v d=$((after - before)) -v m=$((message_after - message_before)) -v t="$ticks" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%-58s %5.1f %% of one core (message thread %.1f %%)\n", what, 100 * d / t / s, 100 * m / t / s }'
}

echo "program: $program, $seconds s per state"

start_program 120
measure "stopped, empty PRE-TAPE"
keys 2
measure "stopped, MIXER"
keys 1
add_module 12 130  # Chorus
add_module 11 430  # Phaser
measure "stopped, Chorus and Phaser in view"
add_module 1 730   # Filter
add_module 3 906   # Compressor
add_module 7 end   # Delay
add_module 8 end   # Reverb
add_module 5 end   # Limiter
add_module 9 end   # Utility
hold_scroll_bar 32 # back to the first faces
keys Down Down Down r Up r Up r Up r space # ends on track 1, whose chain the modules are in
sleep 3 # the count-in bar
shot playing
measure "playing, four tracks recording, eight modules in PRE-TAPE"
stop_program

start_program 30
echo "resident memory at start: $(rss_mb) MB"
xdotool key --delay 40 --repeat 340 Right
sleep 2
echo "resident memory after winding the empty tape to 11:20: $(rss_mb) MB"

# Nothing was recorded, so a close ends the program at once: the time from the window
# manager's close (Alt+F4) to the program's exit, the shutdown included.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
asked=$(date +%s.%N)
xdotool key alt+F4
for _ in $(seq 300); do [ -d "/proc/$pid" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] || break; sleep 0.02; done
ended=$(date +%s.%N)
if [ -d "/proc/$pid" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
  echo "a close was not answered within 6 s"
else
  awk -v a="$asked" -v e="$ended" 'BEGIN { printf "a close request ended the program in %.2f s\n", e - a }'
fi
stop_program
