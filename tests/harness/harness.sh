#!/usr/bin/env bash
# Starts or stops a service the tests share: an Xvfb display with a small window manager
# (as on any desktop), or a JACK server on the dummy backend. What a test needs to reach
# it is written into the harness folder.
set -u
action=$1 service=$2 dir=$3
mkdir -p "$dir"

# Stops the processes whose pid files are given: all asked at once, then waited for.
stop_pid() {
  local file pids=()
  for file in "$@"; do
    [ -f "$file" ] || continue
    pids+=("$(cat "$file")")
    rm -f "$file"
  done
  [ ${#pids[@]} -eq 0 ] && return 0
  kill "${pids[@]}" 2>/dev/null
  local pid alive
  for _ in $(seq 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null; done
  return 0
}

# Openbox on the display: windows get mapped, focused and decorated as on a desktop.
# It is ready once it has announced itself on the root window.
start_window_manager() {
  local display=$1
  DISPLAY=$display openbox --sm-disable >"$dir/window-manager.log" 2>&1 &
  echo $! >"$dir/window-manager.pid"
  for _ in $(seq 300); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$(cat "$dir/window-manager.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "harness: could not start the window manager" >&2; cat "$dir/window-manager.log" >&2
  stop_pid "$dir/window-manager.pid"
  return 1
}

# The service ends with the ctest run that started it (its parent), even when that run is
# killed before its cleanup test: a JACK server left behind counts against the eight a
# machine may have, and an Xvfb holds its display number.
end_with_owner() {
  local pid_file=$1 owner=$PPID pid
  pid=$(cat "$pid_file")
  ( trap '' HUP
    while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
    kill "$pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
}

case "$action:$service" in
  start:display)
    stop_pid "$dir/window-manager.pid" "$dir/display.pid"
    # Xvfb picks a free display number itself and writes it once it takes connections:
    # no race with another server choosing a number at the same time, and nothing
    # connects to a server that is still starting.
    for attempt in 1 2 3; do
      rm -f "$dir/display.number"
      Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display.number" >"$dir/display.log" 2>&1 &
      echo $! >"$dir/display.pid"
      n=""
      for _ in $(seq 300); do
        n=$(grep -x '[0-9][0-9]*' "$dir/display.number" 2>/dev/null)
        [ -n "$n" ] && break
        kill -0 "$(cat "$dir/display.pid")" 2>/dev/null || break
        sleep 0.1
      done
      if [ -n "$n" ] && start_window_manager ":$n"; then
        end_with_owner "$dir/display.pid"
        end_with_owner "$dir/window-manager.pid"
        echo ":$n" >"$dir/display"
        exit 0
      fi
      echo "harness: display attempt $attempt failed" >&2; cat "$dir/display.log" >&2
      stop_pid "$dir/display.pid"
    done
    echo "harness: could not start Xvfb with a window manager" >&2; exit 1 ;;
  stop:display)
    stop_pid "$dir/window-manager.pid" "$dir/display.pid"; rm -f "$dir/display" ;;
  start:jack)
    stop_pid "$dir/jack.pid"
    name="velloran-test-$$-$RANDOM"
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 -C 16 -P 2 >"$dir/jack.log" 2>&1 &
    echo $! >"$dir/jack.pid"
    if JACK_DEFAULT_SERVER="$name" timeout 20 jack_wait -w -t 15 >/dev/null 2>&1; then
      end_with_owner "$dir/jack.pid"
      echo "$name" >"$dir/jack-server"; exit 0
    fi
    echo "harness: could not start jackd" >&2; cat "$dir/jack.log" >&2
    stop_pid "$dir/jack.pid"; exit 1 ;;
  stop:jack)
    stop_pid "$dir/jack.pid"; rm -f "$dir/jack-server" ;;
  *)
    echo "usage: harness.sh start|stop display|jack DIR" >&2; exit 2 ;;
esac
