#!/usr/bin/env bash
# Runs one test program on an X server of its own. The tests run side by
# side; on one shared server their windows take the keyboard focus and the
# clipboard from each other. The server picks a free display itself
# (-displayfd), so parallel starts cannot collide.
set -u
ready="$(mktemp)"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 +extension GLX 3>"$ready" 2>/dev/null &
server=$!
for _ in $(seq 200); do
  [ -s "$ready" ] && break
  sleep 0.05
done
if [ ! -s "$ready" ]; then
  echo "own-display: the X server did not start" >&2
  kill "$server" 2>/dev/null
  rm -f "$ready"
  exit 1
fi
export DISPLAY=":$(head -n1 "$ready")"
rm -f "$ready"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
