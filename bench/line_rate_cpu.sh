#!/usr/bin/env bash
# CPU per frame at the serial line's rate: the console and CuteCom side by side, each on its
# own pseudo-terminal fed 360 passings a second by the reader simulator, for SECONDS (60).
# CPU seconds come from /proc/PID/stat (user + system) over the same window of time.
#
#   DISPLAY=:N bench/line_rate_cpu.sh [BUILD_DIR] [SECONDS]
#
# With LINE_RATE_PROFILE=FILE, the console is also sampled by perf over the same window
# (perf record -g into FILE) and its costliest functions are printed, to find what a frame
# costs at this rate besides its decoding.
#
# Needs an X display with a window manager (Xvfb + openbox), xdotool and CuteCom
# (apt-get install cutecom). A pseudo-terminal has no modem lines, so CuteCom is set to
# hardware flow control; it shows its output in hex, as a plain serial terminal would.
set -euo pipefail

BUILD=${1:-build}
SECONDS_MEASURED=${2:-60}
RATE=360
WARM_UP=5
: "${DISPLAY:?set DISPLAY to an X display with a window manager}"
command -v cutecom > /dev/null || { echo "cutecom is not installed (apt-get install cutecom)" >&2; exit 2; }
command -v xdotool > /dev/null || { echo "xdotool is not installed" >&2; exit 2; }

WORK=$(mktemp -d /tmp/orvek-line-rate.XXXXXX)
CONSOLE_PTY=$WORK/console-pty
CUTECOM_PTY=$WORK/cutecom-pty
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

for link in "$CONSOLE_PTY" "$CUTECOM_PTY"; do
    "$BUILD/simulator/orvek-reader-sim" --link "$link" --passings-per-second "$RATE" --status-every 0 \
        > "$link.log" 2>&1 &
    PIDS+=($!)
done
for link in "$CONSOLE_PTY" "$CUTECOM_PTY"; do
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
done

# Each program gets a home of its own, with its settings written beforehand.
mkdir -p "$WORK/console/.config/Orvek" "$WORK/cutecom/.config/CuteCom"
printf '[General]\ncomm=(%s) Porta virtuale\n' "$CONSOLE_PTY" > "$WORK/console/.config/Orvek/Pontivo.conf"
cat > "$WORK/cutecom/.config/CuteCom/CuteCom5.conf" << CONF
[sessions]
1\\BaudRate=115200
1\\DataBits=8
1\\Device=$CUTECOM_PTY
1\\FlowControl=1
1\\OpenMode=3
1\\Parity=0
1\\StopBits=1
1\\autoReconnect=false
1\\name=Default
1\\showCtrlCharacters=false
1\\showTimestamp=false
size=1
CONF

HOME=$WORK/console XDG_CONFIG_HOME=$WORK/console/.config ORVEK_SERIAL_PORTS=$CONSOLE_PTY \
    "$BUILD/console/orvek-console" > "$WORK/console.log" 2>&1 &
CONSOLE=$!
PIDS+=($CONSOLE)
HOME=$WORK/cutecom XDG_CONFIG_HOME=$WORK/cutecom/.config cutecom > "$WORK/cutecom.log" 2>&1 &
CUTECOM=$!
PIDS+=($CUTECOM)

CONSOLE_WINDOW=$(xdotool search --sync --onlyvisible --name "ORVEK utility" | head -1)
CUTECOM_WINDOW=$(xdotool search --sync --onlyvisible --name "CuteCom" | head -1)
sleep 1

# Console: from the address field, Tab past "Connetti" and the port list (the port is chosen
# from the settings) to "Apri Comm", and tick it.
xdotool windowactivate --sync "$CONSOLE_WINDOW"
xdotool key Tab Tab Tab space
# CuteCom: hex output on, then open the device.
xdotool windowactivate --sync "$CUTECOM_WINDOW"
xdotool key alt+x alt+o
sleep "$WARM_UP"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
TICKS=$(getconf CLK_TCK)
console_before=$(cpu_ticks "$CONSOLE")
cutecom_before=$(cpu_ticks "$CUTECOM")
if [ -n "${LINE_RATE_PROFILE:-}" ]; then
    perf record -q -g -p "$CONSOLE" -o "$LINE_RATE_PROFILE" -- sleep "$SECONDS_MEASURED" 2> /dev/null
else
    sleep "$SECONDS_MEASURED"
fi
console_after=$(cpu_ticks "$CONSOLE")
cutecom_after=$(cpu_ticks "$CUTECOM")

if [ -n "${LINE_RATE_SCREENSHOT:-}" ]; then import -window root "$LINE_RATE_SCREENSHOT"; fi

FRAMES=$((RATE * SECONDS_MEASURED))
awk -v cb="$console_before" -v ca="$console_after" -v kb="$cutecom_before" -v ka="$cutecom_after" \
    -v hz="$TICKS" -v frames="$FRAMES" -v s="$SECONDS_MEASURED" -v rate="$RATE" 'BEGIN {
    console = (ca - cb) / hz; cutecom = (ka - kb) / hz
    printf "console: %.2f CPU s in %d s, %.1f us/frame\n", console, s, console * 1e6 / frames
    printf "CuteCom: %.2f CPU s in %d s, %.1f us/frame\n", cutecom, s, cutecom * 1e6 / frames
    printf "CPU per frame at %d frames/s: console %.1f us, CuteCom %.1f us\n", rate, console * 1e6 / frames, cutecom * 1e6 / frames
}'
if [ -n "${LINE_RATE_PROFILE:-}" ]; then
    echo "console's costliest functions (self time, share of its samples):"
    perf report -i "$LINE_RATE_PROFILE" --no-children --stdio --sort dso,symbol 2> /dev/null |
        grep -E '^ +[0-9.]+%' | head -25
fi
