#!/usr/bin/env bash
# Cold starts of an organisation's account in a loop, each watched for a crash or a sanitizer
# report: it seeds a local service (tessaly-service) with CONTACTS contacts and CHATS chats,
# signs in once through the window as u1001 with "Store Password" (the sign-in program), lets
# the history pull end, and then starts the program under test STARTS times on that stored
# account. Each start runs until the chat list has read the stored contacts in the background
# ("stored contacts loaded.") and the program is online, SETTLE seconds more, and is then ended
# as Ctrl+C ends it. A start is clean when the program got there, then ended with 0 (within
# STOP_WAIT seconds), and left no sanitizer report, no crash dump of its own
# ("zdata/dumps/completed") and no core file. Any other start keeps its folder (start-<n> in
# the output folder): the program's output, its debug logs, the sanitizer reports, its dump,
# for a program without a sanitizer the core file with every thread's stack (gdb), and the
# stacks of a program that did not end. The last line counts the clean starts.
#
#   bench/coldstart_loop.sh [--program <bundle>] [--signin <bundle>] [--starts <n>]
#
# The program under test is a Tessaly.app folder (default build/run/Tessaly.app): the
# optimised build of scripts/run, build/test/Tessaly.app (AddressSanitizer and UBSan), or a
# ThreadSanitizer build (cmake -DTESSALY_TSAN=ON -DTESSALY_TESTS=OFF, clang, target Tessaly).
# The first sign-in is made by --signin (default build/run/Tessaly.app): a sanitized program
# takes minutes over the 10,000 friends of a first sign-in, which is not what is watched.
# The service is build/run's (TESSALY_SERVICE_PROGRAM names another). The program reads its
# deployment file from its bundle, where each start links the loop's own: two loops at once
# should not start the same bundle in the same moment.
# Environment: CONTACTS (default 10000), CHATS (default 100), MESSAGES (messages per chat,
# default 20), SEED_GROUPS (default 10), STARTS (default 50), SETTLE (seconds after the last
# line waited for, default 3), WAIT (seconds a start may take to get there, default 600),
# STOP_WAIT (seconds it may take to end after Ctrl+C, default 120),
# CORES (taskset list the program runs on, default 0-3), OUT (output folder, default a new one
# under /tmp). TSAN_OPTIONS, ASAN_OPTIONS and UBSAN_OPTIONS are added to, and a ThreadSanitizer
# program reads the suppressions of bench/coldstart_tsan.supp (reports inside Qt's own code).
set -euo pipefail
# Read whole before it runs: the file may change under a loop of hours.
{
TREE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$TREE/build/run/Tessaly.app
SIGNIN=$TREE/build/run/Tessaly.app
STARTS=${STARTS:-50}
while [ $# -gt 0 ]; do
    case "$1" in
    --program) BUNDLE=$(realpath "$2"); shift 2 ;;
    --signin) SIGNIN=$(realpath "$2"); shift 2 ;;
    --starts) STARTS=$2; shift 2 ;;
    *)
        echo "usage: coldstart_loop.sh [--program <bundle>] [--signin <bundle>] [--starts <n>]" >&2
        exit 2
        ;;
    esac
done
CONTACTS=${CONTACTS:-10000}
CHATS=${CHATS:-100}
MESSAGES=${MESSAGES:-20}
SEED_GROUPS=${SEED_GROUPS:-10}
SETTLE=${SETTLE:-3}
WAIT=${WAIT:-600}
STOP_WAIT=${STOP_WAIT:-120}
CORES=${CORES:-0-3}
SERVICE=${TESSALY_SERVICE_PROGRAM:-$TREE/build/run/tests/servers/tessaly-service}
PROGRAM=$BUNDLE/Contents/MacOS/Tessaly
SIGNIN_PROGRAM=$SIGNIN/Contents/MacOS/Tessaly
for tool in Xvfb openbox xdotool taskset bc gdb; do
    command -v $tool >/dev/null || { echo "coldstart_loop: $tool is missing" >&2; exit 2; }
done
for program in "$PROGRAM" "$SIGNIN_PROGRAM" "$SERVICE"; do
    [ -x "$program" ] || { echo "coldstart_loop: $program is not built" >&2; exit 2; }
done
OUT=${OUT:-$(mktemp -d /tmp/coldstart-loop.XXXXXX)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK=$OUT/account
DATA=$WORK/data
mkdir -p "$DATA"

# Which sanitizer the program carries: its runtime is linked into the program.
SANITIZER=none
if nm "$PROGRAM" 2>/dev/null | grep ' __tsan_init$' >/dev/null; then
    SANITIZER=thread
elif nm "$PROGRAM" 2>/dev/null | grep ' __asan_init$' >/dev/null; then
    SANITIZER=address
fi

CURRENT=""
# The program of this loop: another run may start the same bundle meanwhile, with a data
# folder of its own.
program_pid() { [ -z "$CURRENT" ] || pgrep -n -f "^$CURRENT -workdir $DATA/" || true; }
PIDS=()
RUN=""
cleanup() {
    local program
    program=$(program_pid)
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# An X server of the loop's own, on the first free display, with a window manager.
Xvfb -displayfd 7 -screen 0 1280x1024x24 7>"$OUT/display" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || { echo "coldstart_loop: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$OUT/display")
openbox >/dev/null 2>&1 &
PIDS+=($!)

now() { date +%s.%N; }
# Waits until a line of the program's logs holds the text; false after the seconds given or
# once the program's run has ended.
wait_log() {
    local text=$1 seconds=$2 start
    start=$(now)
    until grep -rqF -- "$text" "$DATA/DebugLogs" 2>/dev/null; do
        if [ "$(echo "$(now) - $start > $seconds" | bc)" = 1 ]; then return 1; fi
        [ -z "$RUN" ] || kill -0 "$RUN" 2>/dev/null || return 1
        sleep 0.05
    done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Waits until the process has used under 3 clock ticks in each of three 2-s windows in a
# row, at most the seconds given.
quiet_after() {
    local pid=$1 seconds=$2 start quiet=0 before after
    start=$(date +%s)
    while [ $quiet -lt 3 ] && [ $(($(date +%s) - start)) -lt "$seconds" ]; do
        before=$(cpu_ticks "$pid")
        sleep 2
        after=$(cpu_ticks "$pid")
        if [ $((after - before)) -lt 3 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    done
}
start_program() { # output file
    taskset -c "$CORES" "$TREE/scripts/with-service" --service "$WORK/deployment.ini" \
        "$CURRENT" -workdir "$DATA/" >"$1" 2>&1 &
    RUN=$!
}
# Ends the program as Ctrl+C does; STATUS is its exit code (with-service passes it on). One
# that has not ended STOP_WAIT seconds later is killed, its threads' stacks kept first (HUNG).
stop_program() {
    local program waited=0
    program=$(program_pid)
    HUNG=0
    if [ -n "$program" ]; then
        kill -TERM "$program" 2>/dev/null || true
        while kill -0 "$program" 2>/dev/null; do
            if [ $waited -ge $((STOP_WAIT * 10)) ]; then
                HUNG=1
                gdb -p "$program" -batch -ex 'thread apply all bt' >"${DIR:-$OUT}/hung-stacks.txt" \
                    2>&1 || true
                kill -KILL "$program" 2>/dev/null || true
                break
            fi
            sleep 0.1
            waited=$((waited + 1))
        done
    fi
    STATUS=0
    wait "$RUN" 2>/dev/null || STATUS=$?
    RUN=""
}

# ---- The account: seeded, then signed in once through the window.
mkfifo "$OUT/service-input"
exec 5<>"$OUT/service-input"
"$SERVICE" --contacts "$CONTACTS" --chats "$CHATS" --messages "$MESSAGES" \
    --groups "$SEED_GROUPS" --deployment "$WORK/deployment.ini" --until-stdin-closes \
    <"$OUT/service-input" >"$OUT/service.out" 2>"$OUT/service.err" 5>&- &
SERVICE_PID=$!
PIDS+=($SERVICE_PID)
until grep -qx ready "$OUT/service.out" 2>/dev/null; do
    kill -0 $SERVICE_PID 2>/dev/null || { cat "$OUT/service.err" >&2; exit 1; }
    sleep 0.1
done
PASSWORD=$(awk '$1 == "account" && $2 == "u1001" {print $3; exit}' "$OUT/service.out")

CURRENT=$SIGNIN_PROGRAM
start_program "$OUT/signin.out"
wait_log "server discovered." 120 || { echo "coldstart_loop: no server found" >&2; exit 1; }
W=$(xdotool search --sync --onlyvisible --name Tessaly | tail -1)
xdotool windowactivate --sync "$W"
xdotool key Return
wait_log "Account step: shown" 60 || { echo "coldstart_loop: no account step" >&2; exit 1; }
xdotool type --delay 20 1001
xdotool key Return
sleep 1
xdotool type --delay 20 "$PASSWORD"
# "Store Password", for the automatic sign-in of the cold starts.
eval "$(xdotool getwindowgeometry --shell "$W")"
xdotool mousemove $((X + 357)) $((Y + 394)) click 1
sleep 0.3
xdotool key Return
wait_log "online." 900 || { echo "coldstart_loop: the first sign-in did not end" >&2; exit 1; }
quiet_after "$(program_pid)" 900
stop_program
echo "account: $CONTACTS contacts, $CHATS chats, signed in by $SIGNIN_PROGRAM"

# ---- The cold starts.
CURRENT=$PROGRAM
SUPP=$TREE/bench/coldstart_tsan.supp
clean=0
kept=0
loop_start=$(now)
for i in $(seq 1 "$STARTS"); do
    DIR=$OUT/start-$i
    mkdir -p "$DIR"
    rm -rf "$DATA/DebugLogs"
    # A crash of an earlier start left its dump with that start's folder: the next start
    # must not count it (four starts in a row that find dumps wipe the data folder).
    rm -rf "$DATA/zdata/dumps/completed" "$DATA/zdata/crashCount.log"
    started=$(now)
    (
        cd "$DIR"
        # A sanitizer's report is its dump: the core of a program with its shadow memory
        # would be terabytes.
        case "$SANITIZER" in
        none) ulimit -c unlimited ;;
        thread)
            # Not the lock libX11 still holds when the window's display is closed at the end:
            # the sanitizer of clang 14 hung in that report, and the program with it.
            export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}log_path=$DIR/tsan:suppressions=$SUPP:history_size=4:second_deadlock_stack=1:report_destroy_locked=0"
            ;;
        address)
            export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$DIR/asan:detect_leaks=0:strict_string_checks=0:abort_on_error=1"
            export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$DIR/ubsan:print_stacktrace=1:halt_on_error=1"
            ;;
        esac
        exec taskset -c "$CORES" "$TREE/scripts/with-service" --service "$WORK/deployment.ini" \
            "$CURRENT" -workdir "$DATA/"
    ) >"$DIR/program.out" 2>&1 &
    RUN=$!
    reached=0
    if wait_log "stored contacts loaded." "$WAIT" && wait_log "online." "$WAIT"; then
        reached=1
        sleep "$SETTLE"
    fi
    alive=0
    [ -n "$(program_pid)" ] && alive=1
    stop_program
    took=$(echo "$(now) - $started" | bc)
    # What the start left: sanitizer reports, the program's dump, a core file.
    reports=$(find "$DIR" -maxdepth 1 \( -name 'tsan.*' -o -name 'asan.*' -o -name 'ubsan.*' \) |
        wc -l)
    dumps=$(find "$DATA/zdata/dumps/completed" -name '*.dmp' 2>/dev/null | wc -l)
    cores=$(find "$DIR" -maxdepth 1 -name 'core*' -type f | wc -l)
    if [ $reached = 1 ] && [ $alive = 1 ] && [ $HUNG = 0 ] && [ "$STATUS" = 0 ] &&
        [ "$reports" = 0 ] && [ "$dumps" = 0 ] && [ "$cores" = 0 ]; then
        clean=$((clean + 1))
        rm -rf "$DIR"
        printf 'start %d: clean (%.1f s)\n' "$i" "$took"
        continue
    fi
    kept=$((kept + 1))
    cp -r "$DATA/DebugLogs" "$DIR/" 2>/dev/null || true
    [ "$dumps" = 0 ] || cp "$DATA"/zdata/dumps/completed/*.dmp "$DIR/" 2>/dev/null || true
    for core in $(find "$DIR" -maxdepth 1 -name 'core*' -type f); do
        gdb -batch -ex 'thread apply all bt' "$PROGRAM" "$core" >"$core.stacks.txt" 2>&1 || true
    done
    why="exit $STATUS"
    [ $reached = 1 ] || why="$why, did not reach the stored contacts and online"
    [ $alive = 1 ] || why="$why, ended before it was stopped"
    [ $HUNG = 0 ] || why="$why, still running $STOP_WAIT s after Ctrl+C (killed)"
    [ "$reports" = 0 ] || why="$why, $reports sanitizer report(s)"
    [ "$dumps" = 0 ] || why="$why, a crash dump"
    [ "$cores" = 0 ] || why="$why, a core file"
    printf 'start %d: NOT CLEAN (%s; %.1f s), kept in %s\n' "$i" "$why" "$took" "$DIR"
done
total=$(echo "$(now) - $loop_start" | bc)
printf '%d of %d cold starts ran clean (%s, sanitizer: %s), %d kept; %.0f s in all, %.1f s a start\n' \
    "$clean" "$STARTS" "$PROGRAM" "$SANITIZER" "$kept" "$total" "$(echo "$total / $STARTS" | bc -l)"
echo "output: $OUT"
[ "$clean" = "$STARTS" ]
exit
}
