# shellcheck shell=bash
# Sourced by the scripts that need a private X server (bash).
#
#   xvfb_start               starts Xvfb on a free display number, exports
#                            DISPLAY and sets XVFB_PID; exits the script
#                            when the server does not come up
#   xvfb_stop                ends it (also safe when none was started)
#   wait_window TITLE PID [TRIES [PAUSE]]
#                            prints the id of the first window named exactly
#                            TITLE, waiting while process PID lives; returns
#                            1 when PID ends first or no such window appears
#
# The server is started in a session of its own with -noreset (it stays up
# while clients come and go); Xvfb picks the number and writes it to a
# descriptor once it accepts connections.

XVFB_PID=

xvfb_start() {
  local number display _
  number=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    [ -s "$number" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$number" ]; then
    rm -f "$number"
    echo "Xvfb did not start" >&2
    exit 1
  fi
  display=$(head -n 1 "$number")
  rm -f "$number"
  export DISPLAY=":$display"
}

xvfb_stop() {
  [ -n "$XVFB_PID" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

wait_window() {
  local title=$1 pid=$2 tries=${3:-300} pause=${4:-0.1} wid _
  for _ in $(seq "$tries"); do
    wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$wid" ]; then
      echo "$wid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended without a window" >&2; return 1; }
    sleep "$pause"
  done
  echo "no window titled \"$title\"" >&2
  return 1
}
