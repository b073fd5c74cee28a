#!/usr/bin/env bash
# scripts/with-test-env.sh passes the command's exit status on, and once the
# command has ended its Xvfb is gone and its temporary directory removed.
set -euo pipefail
script="$1/scripts/with-test-env.sh"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

check() {
  local expected=$1 status=0
  shift
  # The command runs under dbus-run-session, a child of the script (or the
  # script itself, had it exec'd it): its Xvfb is a child of one of the two.
  bash "$script" bash -c 'echo "$HOME $DISPLAY"
    pgrep -x Xvfb -P "$PPID,$(ps -o ppid= -p "$PPID" | tr -d " ")"
    exit '"$expected" >"$out" || status=$?
  [ "$status" -eq "$expected" ] || { echo "exit status $status, expected $expected"; exit 1; }
  read -r home display <"$out"
  local root xvfb
  root=$(dirname "$home")
  xvfb=$(sed -n 2p "$out")
  [ -n "$display" ] && [ -n "$xvfb" ] || { echo "no display in the environment: $(cat "$out")"; exit 1; }
  [ ! -e "$root" ] || { echo "the temporary directory $root was left behind"; exit 1; }
  # Xvfb exits on its SIGTERM; the script waits for it.
  if kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb $xvfb (display $display) still runs"; exit 1; fi
}

check 0
check 3
echo "ok: exit status passed on, Xvfb stopped, directory removed"
