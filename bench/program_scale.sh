#!/usr/bin/env bash
# The whole program at an organisation's size, beside a small account in the same run: for
# each number of contacts it seeds a local service (tessaly-service --contacts), starts the
# built program (build/run, as scripts/run builds it) on an X server of its own, signs in
# through the window as u1001, and prints
#   - the sign-in time (password sent -> "online.") and its ratio against the first size,
#   - the resident memory once signed in, and the program's CPU over an idle period,
#   - the cold start with the stored account (process start -> "online.").
# A screenshot of each signed-in window is left in the output folder.
#
#   bench/program_scale.sh [contacts...]     (default: 100 10000)
# Environment: DISP (X display number, default 47), IDLE (idle seconds, default 60),
# OUT (folder for screenshots and logs, default a new one under /tmp), CORES (taskset list
# the program runs on, default 0,1).
set -euo pipefail
TREE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$TREE/build/run
PROGRAM=$BUILD/Tessaly.app/Contents/MacOS/Tessaly
SERVICE=$BUILD/tests/servers/tessaly-service
DISP=${DISP:-47}
IDLE=${IDLE:-60}
CORES=${CORES:-0,1}
OUT=${OUT:-$(mktemp -d /tmp/program-scale.XXXXXX)}
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(100 10000)
for tool in Xvfb openbox xdotool import taskset; do
    command -v $tool >/dev/null || { echo "program_scale: $tool is missing" >&2; exit 2; }
done
[ -x "$PROGRAM" ] && [ -x "$SERVICE" ] || {
    echo "program_scale: build the program first (scripts/run, or cmake --build build/run" \
        "--target Tessaly Updater tessaly-service)" >&2
    exit 2
}

program_pid() { pgrep -n -f "^$PROGRAM" || true; }
PIDS=()
cleanup() {
    local program
    program=$(program_pid)
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb :$DISP -screen 0 1280x1024x24 >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
export DISPLAY=:$DISP
openbox >/dev/null 2>&1 &
PIDS+=($!)

now() { date +%s.%N; }
# Waits until a line of the program's logs holds the text; false after the seconds given.
wait_log() {
    local dir=$1 text=$2 seconds=$3 start
    start=$(now)
    until grep -rqF -- "$text" "$dir/DebugLogs" 2>/dev/null; do
        if [ "$(echo "$(now) - $start > $seconds" | bc)" = 1 ]; then return 1; fi
        sleep 0.02
    done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

first=""
for n in "${SIZES[@]}"; do
    WORK=$OUT/contacts-$n
    mkdir -p "$WORK/data"
    mkfifo "$WORK/input"
    exec 5<>"$WORK/input"
    start=$(now)
    "$SERVICE" --contacts "$n" --deployment "$WORK/deployment.ini" --until-stdin-closes \
        <"$WORK/input" >"$WORK/service.out" 2>"$WORK/service.err" 5>&- &
    SERVICE_PID=$!
    PIDS+=($SERVICE_PID)
    until grep -qx ready "$WORK/service.out" 2>/dev/null; do
        kill -0 $SERVICE_PID 2>/dev/null || { cat "$WORK/service.err" >&2; exit 1; }
        sleep 0.1
    done
    printf 'contacts %d: service seeded in %.1f s\n' "$n" "$(echo "$(now) - $start" | bc)"
    PASSWORD=$(awk '$1 == "account" && $2 == "u1001" {print $3; exit}' "$WORK/service.out")

    # First start: sign in through the window.
    taskset -c "$CORES" "$TREE/scripts/with-service" --service "$WORK/deployment.ini" \
        "$PROGRAM" -workdir "$WORK/data/" >"$WORK/program.out" 2>&1 &
    RUN=$!
    PIDS+=($RUN)
    wait_log "$WORK/data" "server discovered." 60
    W=$(xdotool search --sync --onlyvisible --name Tessaly | tail -1)
    xdotool windowactivate --sync "$W"
    xdotool key Return
    wait_log "$WORK/data" "Account step: shown" 30
    xdotool type --delay 20 1001
    xdotool key Return
    sleep 1
    xdotool type --delay 20 "$PASSWORD"
    start=$(now)
    xdotool key Return
    if ! wait_log "$WORK/data" "online." 600; then
        echo "contacts $n: sign-in did not complete in 600 s" >&2
        import -window root "$OUT/failed-$n.png" || true
        exit 1
    fi
    signin=$(echo "$(now) - $start" | bc)
    sleep 5
    PID=$(program_pid)
    rss=$(rss_kib "$PID")
    ticks=$(cpu_ticks "$PID")
    sleep "$IDLE"
    idle=$(echo "scale=3; ($(cpu_ticks "$PID") - $ticks) * 100 / $(getconf CLK_TCK) / $IDLE" | bc)
    import -window root "$OUT/signed-in-$n.png"
    printf 'contacts %d: sign-in %.2f s, RSS %d MB, idle CPU %s %% over %d s\n' \
        "$n" "$signin" $((rss / 1024)) "$idle" "$IDLE"
    [ -n "$first" ] || first=$signin
    printf 'contacts %d: sign-in ratio against %d contacts: %.2f\n' "$n" "${SIZES[0]}" \
        "$(echo "$signin / $first" | bc -l)"
    kill "$PID"
    wait "$RUN" 2>/dev/null || true

    # Cold start with the stored account: automatic sign-in.
    rm -rf "$WORK/data/DebugLogs"
    start=$(now)
    taskset -c "$CORES" "$TREE/scripts/with-service" --service "$WORK/deployment.ini" \
        "$PROGRAM" -workdir "$WORK/data/" >"$WORK/program2.out" 2>&1 &
    RUN=$!
    PIDS+=($RUN)
    # Automatic sign-in needs the password kept (Settings); otherwise the sign-in steps show.
    until grep -rqE "Application (auto|manual) login" "$WORK/data/DebugLogs" 2>/dev/null; do
        sleep 0.02
    done
    if grep -rqF "Application manual login" "$WORK/data/DebugLogs"; then
        printf 'contacts %d: cold start to the window %.2f s (no automatic sign-in: the ' \
            "$n" "$(echo "$(now) - $start" | bc)"
        echo "password is not kept)"
    elif wait_log "$WORK/data" "online." 600; then
        printf 'contacts %d: cold start to online %.2f s, RSS %d MB\n' "$n" \
            "$(echo "$(now) - $start" | bc)" $(($(rss_kib "$(program_pid)") / 1024))
    else
        echo "contacts $n: the cold start did not sign in" >&2
    fi
    kill "$(program_pid)" 2>/dev/null || true
    wait "$RUN" 2>/dev/null || true
    exec 5>&-
    wait $SERVICE_PID 2>/dev/null || true
done
echo "screenshots and logs: $OUT"
