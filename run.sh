#!/usr/bin/env bash
# Sets up what is missing on a Debian 12 machine, builds the client and the stand-in
# server, starts the stand-in with the demo account set on 127.0.0.1 (a free port),
# points the client's server settings at it, runs the client, and stops the stand-in
# when the client exits.
#
#   ./run.sh                 the demo account set "demo", password "907";
#                            log in as "0001 | 系统管理员" with the password "admin"
#   BUILD_DIR=...            build folder (default build/release)
#   TESMORA_RUN_XVFB=1       run the client on a virtual display (machines without one)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tesmora_install_deps

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
# Same configuration as ./test.sh, so the two share one build folder.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
targets=(tesmora tesmora-appserver)
have_seed_tool=0
if cmake --build "$BUILD_DIR" --target help | grep -q '^tesmora-seed:'; then
  targets+=(tesmora-seed)
  have_seed_tool=1
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

APP_DIR=$(cd "$BUILD_DIR/app" && pwd)
CLIENT="$APP_DIR/tesmora"
SERVER="$(cd "$BUILD_DIR/appserver" && pwd)/tesmora-appserver"
RUN_DIR="$(cd "$BUILD_DIR" && pwd)/run"
mkdir -p "$RUN_DIR"

# The system tables the program ships: "SystemData/" beside the executable, from which
# the client fills its data folder at its first start.
if [ "$have_seed_tool" = 1 ]; then
  "$(cd "$BUILD_DIR" && pwd)/appserver/tesmora-seed" --data appserver/seed/data \
      --systemdata "$APP_DIR/SystemData" >/dev/null
fi

# The client's data folder: beside the executable when that is writable, else in the
# user's data home (the rule the client itself follows).
if { [ -e "$APP_DIR/TesmoraSystem" ] && [ -w "$APP_DIR/TesmoraSystem" ]; } ||
   { [ ! -e "$APP_DIR/TesmoraSystem" ] && [ -w "$APP_DIR" ]; }; then
  DATA_FOLDER="$APP_DIR/TesmoraSystem"
else
  DATA_FOLDER="${XDG_DATA_HOME:-$HOME/.local/share}/TesmoraSystem"
fi
if [ ! -e "$DATA_FOLDER/SystemData/frmApplicationType.dataset" ] &&
   [ ! -e "$APP_DIR/SystemData/frmApplicationType.dataset" ]; then
  echo "run.sh: the shipped system tables are missing (no tesmora-seed target to write them)." >&2
  exit 1
fi
CONFIG="$DATA_FOLDER/SoftwareData/Config.ini"
mkdir -p "$DATA_FOLDER/SoftwareData"

# Sets section/key in an ini file, keeping every other line as it is.
ini_set() {
  local file=$1 section=$2 key=$3 value=$4 tmp
  touch "$file"
  tmp=$(mktemp "$file.XXXXXX")
  awk -v section="$section" -v key="$key" -v value="$value" '
    function flush() { if (in_section && !done) { print key "=" value; done = 1 } }
    /^[ \t]*\[.*\][ \t]*\r?$/ {
      flush()
      name = $0; sub(/^[ \t]*\[/, "", name); sub(/\][ \t]*\r?$/, "", name)
      in_section = (tolower(name) == tolower(section))
      print; next
    }
    in_section && !done {
      line = $0; sub(/\r$/, "", line)
      split(line, kv, "=")
      k = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (tolower(k) == tolower(key)) { print key "=" value; done = 1; next }
    }
    { print }
    END { flush(); if (!done) { print "[" section "]"; print key "=" value } }
  ' "$file" > "$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$file"
}

# The stand-in: its first line of output names the port it got.
exec {server_out}< <(exec "$SERVER" --listen 127.0.0.1 --port 0 --data "$RUN_DIR/appserver-data" </dev/null)
SERVER_PID=$!
stop_server() { kill "$SERVER_PID" 2>/dev/null || true; }
trap stop_server EXIT INT TERM HUP
read -r -t 60 line <&"$server_out" || { echo "run.sh: the stand-in server did not start" >&2; exit 1; }
PORT=${line##*:}
echo "Stand-in server: 127.0.0.1:$PORT (demo account set \"demo\", password \"907\"; log in as 0001 / admin)"

ini_set "$CONFIG" Server ServerAddress 127.0.0.1
ini_set "$CONFIG" Server PortNo "$PORT"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${TESMORA_RUN_XVFB:-0}" = 1 ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$CLIENT"
else
  "$CLIENT"
fi
