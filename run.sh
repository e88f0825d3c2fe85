#!/usr/bin/env bash
# Sets up what is missing on a Debian 12 machine, builds the client and the stand-in
# server, starts the stand-in with the demo account set on 127.0.0.1 (a free port), the
# local OCR service (HTTPS with a throwaway certificate authority) and the stand-in tax
# pages (lighttpd), points the client's settings at them, runs the client, and stops
# everything it started when the client exits.
#
#   ./run.sh                 the demo account set "demo", password "907";
#                            log in as "0001 | 系统管理员" with the password "admin"; the demo's
#                            dates are moved by whole months so that its newest orders are of
#                            the current month (lists and reports open on "this month")
#   BUILD_DIR=...            build folder (default build/release)
#   TESMORA_SERVER_ARGS=...  more options of the stand-in, e.g. "--hosted --http-port 8080"
#   TESMORA_RUN_XVFB=1       run the client on a virtual display of its own (machines without
#                            one); the display's name and a screenshot command are printed, and
#                            Ctrl+C ends the client, the stand-in and the display
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tesmora_install_deps

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
# Same configuration as ./test.sh, so the two share one build folder.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
# The client's own build writes the shipped system tables; the seed tool writes them again
# below, so a run always starts from the tables of this checkout.
cmake --build "$BUILD_DIR" -j "$JOBS" --target tesmora tesmora-appserver tesmora-seed tesmora-ocrservice \
  TesmoraFinanceTool TesmoraPickingTool

BUILD_ABS=$(cd "$BUILD_DIR" && pwd)
APP_DIR="$BUILD_ABS/app"
CLIENT="$APP_DIR/tesmora"
SERVER="$BUILD_ABS/appserver/tesmora-appserver"
OCR_SERVICE="$BUILD_ABS/ocrservice/tesmora-ocrservice"
RUN_DIR="$BUILD_ABS/run"
mkdir -p "$RUN_DIR"

# The system tables the program ships: "SystemData/" beside the executable, from which
# the client fills its data folder at its first start.
"$BUILD_ABS/appserver/tesmora-seed" --data appserver/seed/data --systemdata "$APP_DIR/SystemData" >/dev/null

# The client's data folder: beside the executable when that is writable, else in the
# user's data home (the rule the client itself follows).
if { [ -e "$APP_DIR/TesmoraSystem" ] && [ -w "$APP_DIR/TesmoraSystem" ]; } ||
   { [ ! -e "$APP_DIR/TesmoraSystem" ] && [ -w "$APP_DIR" ]; }; then
  DATA_FOLDER="$APP_DIR/TesmoraSystem"
else
  DATA_FOLDER="${XDG_DATA_HOME:-$HOME/.local/share}/TesmoraSystem"
fi
if [ ! -e "$APP_DIR/SystemData/frmApplicationType.dataset" ]; then
  echo "run.sh: the seed tool wrote no shipped system tables into $APP_DIR/SystemData." >&2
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

# Whatever this script started ends with it: on the client's exit, on Ctrl+C (the client
# closes its windows and tears down itself first) and when the terminal goes away.
SERVER_PID=
XVFB_PID=
OCR_PID=
TAXPAGES_PID=
stop_started() {
  [ -z "$SERVER_PID" ] || kill "$SERVER_PID" 2>/dev/null || true
  [ -z "$OCR_PID" ] || kill "$OCR_PID" 2>/dev/null || true
  [ -z "$TAXPAGES_PID" ] || kill "$TAXPAGES_PID" 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The tax bureaus' query pages the invoice check opens: fixture pages served by lighttpd on a
# free port; the stand-in points the demo's bureau addresses at them.
TAXPAGES_DIR="$RUN_DIR/taxpages"
mkdir -p "$TAXPAGES_DIR"
TAXPAGES_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$TAXPAGES_DIR/lighttpd.conf" <<CONF
server.document-root = "$PWD/tests/fixtures/taxpages"
server.bind = "127.0.0.1"
server.port = $TAXPAGES_PORT
server.errorlog = "$TAXPAGES_DIR/error.log"
index-file.names = ( "index.html" )
mimetype.assign = ( ".html" => "text/html; charset=utf-8", ".css" => "text/css; charset=utf-8" )
CONF
(trap '' INT; exec /usr/sbin/lighttpd -D -f "$TAXPAGES_DIR/lighttpd.conf" </dev/null) &
TAXPAGES_PID=$!

# The OCR service: a throwaway certificate authority made for this run (its private key is
# never written), the service on a free port, and an access token the stand-in hands out.
OCR_DIR="$RUN_DIR/ocr"
rm -rf "$OCR_DIR/certificates"
mkdir -p "$OCR_DIR"
"$OCR_SERVICE" --make-certificates "$OCR_DIR/certificates" >/dev/null
OCR_TOKEN=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
exec {ocr_out}< <(trap '' INT; exec "$OCR_SERVICE" --port 0 --cert "$OCR_DIR/certificates/server.pem" \
  --key "$OCR_DIR/certificates/server-key.pem" --token "$OCR_TOKEN" --log "$OCR_DIR/requests.log" </dev/null)
OCR_PID=$!
read -r -t 60 OCR_PORT <&"$ocr_out" || { echo "run.sh: the OCR service did not start" >&2; exit 1; }

# The stand-in and the virtual display do not take Ctrl+C (the stand-in ignores it, the
# display runs in a session of its own): they must outlive the client while it closes (it
# may still save an order), and the trap above stops them afterwards.
# The stand-in's first line of output names the port it got.
exec {server_out}< <(trap '' INT; exec "$SERVER" --listen 127.0.0.1 --port 0 --data "$RUN_DIR/appserver-data" \
  --ocr-token "$OCR_TOKEN" --tax-pages-base "http://127.0.0.1:$TAXPAGES_PORT" --demo-month "$(date +%Y-%m-%dT%H:%M:%S)" \
  ${TESMORA_SERVER_ARGS:-} </dev/null)
SERVER_PID=$!
read -r -t 60 line <&"$server_out" || { echo "run.sh: the stand-in server did not start" >&2; exit 1; }
PORT=${line##*:}
echo "Stand-in server: 127.0.0.1:$PORT (demo account set \"demo\", password \"907\"; log in as 0001 / admin)"

ini_set "$CONFIG" Server ServerAddress 127.0.0.1
ini_set "$CONFIG" Server PortNo "$PORT"
ini_set "$CONFIG" OCR Host "127.0.0.1:$OCR_PORT"
ini_set "$CONFIG" OCR CaFile "$OCR_DIR/certificates/ca.pem"
echo "OCR service: https://127.0.0.1:$OCR_PORT (requests logged in $OCR_DIR/requests.log); tax pages: http://127.0.0.1:$TAXPAGES_PORT"

# The invoice check's web engine keeps Chromium's sandbox; the sandbox cannot run as root
# (containers, machines used as root), so only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${TESMORA_RUN_XVFB:-0}" = 1 ]; then
  # A virtual display of its own; Xvfb names the free display number it took.
  exec {xvfb_out}< <(exec setsid Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp </dev/null 2>"$RUN_DIR/xvfb.log")
  XVFB_PID=$!
  read -r -t 30 display_no <&"$xvfb_out" || { echo "run.sh: Xvfb did not start (see $RUN_DIR/xvfb.log)" >&2; exit 1; }
  export DISPLAY=":$display_no"
  unset WAYLAND_DISPLAY
  echo "Virtual display: $DISPLAY (1600x1000). A picture of it, from another terminal:"
  echo "    xwd -root -silent -display $DISPLAY | xwdtopnm | pnmtopng > screen.png"
  echo "Ctrl+C here ends the client (it closes as from its close box), the stand-in and the display."
  QT_QPA_PLATFORM=xcb "$CLIENT"
else
  "$CLIENT"
fi
