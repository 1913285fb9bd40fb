#!/usr/bin/env bash
# Cold starts of an organisation's account in a loop, each watched for a crash or a sanitizer
# report: it seeds a local service (tessaly-service) with CONTACTS contacts and CHATS chats,
# signs in once through the window as u1001 with "Store Password" (the sign-in program), lets
# the history pull end, and then starts the program under test STARTS times on that stored
# account. Each start runs until the chat list has read the stored contacts in the background
# ("stored contacts loaded.") and the program is online, SETTLE seconds more, and is then ended
# as Ctrl+C ends it. A start is clean when the program got there, then ended with 0 (within
# STOP_WAIT seconds), and left no sanitizer report, no crash dump of its own
# ("zdata/dumps/completed") and no core file. Before those SETTLE seconds each start goes the
# road of older history as a person scrolling back does (OPEN_CHATS=1, the default): it opens
# through the chat list's filter a group chat and a one-to-one chat that no earlier start
# opened (start n: "Group <n + 9>", whose id is u1001_<800009 + n>, and the n-th seeded
# contact, u2<n in five digits>, while there are such chats), and scrolls each up until the
# program logs that its history is loaded to its first message; the pages below what the
# first sign-in stored are pulled from the service then, on the older-history thread ("older
# history of ... asked below" in the program's log). A start that does not get there within
# SCROLL_WAIT seconds, or pulls no older page of a chat it opened, is not clean either. Any
# other start keeps its folder (start-<n> in the output folder): the program's output, its
# debug logs, the sanitizer reports, its dump,
# for a program without a sanitizer the core file with every thread's stack (gdb), and the
# stacks of a program that did not end. The last line counts the clean starts.
#
#   bench/coldstart_loop.sh [--program <bundle>] [--signin <bundle>] [--starts <n>] [--traffic]
#
# --traffic: another account writes to the one signed in while it starts. A client of the
# session layer (tessaly-session-client of a test build, TRAFFIC_CLIENT names another) signs
# in as u1002 and makes a group with u1001 and u1003 before the first sign-in. Before each
# start it sends TRAFFIC_BURST ticks of traffic, which wait for u1001 on the service and come
# in as the start signs in; while the start runs, one tick every TRAFFIC_PERIOD seconds
# (default 0.3). A tick is a message, to u1001 or to the group in turn, and every second
# tick a change of the group: its name, u1003 removed, u1003 invited again. Each start's
# line counts the ticks; the client's answers are in traffic.out.
#
# OLD_TIPS=<n> (with --traffic, and --signin naming a build of an older version that kept a
# group's tips under the id of the push that told them): before the first sign-in u1002
# renames the group n times, so that the older version stores n tips under those push ids;
# the service then relays anything (--relay-anything), and the burst before start k sends
# u1001 a text under the k-th of those ids, whose arrival moves that tip aside in the store
# the older version wrote (each start's line counts the tips its log says it moved).
#
# Cores: the program makes its data folder its working directory, where a core file named by
# a relative core_pattern lands (and under the same name each time): after every start the
# loop moves a core it finds there, in the start's folder or under an absolute core_pattern's
# folder into that start's folder before the next start runs, with every thread's stack.
# CRASH_STARTS (start numbers, e.g. "2 3") sends SIGSEGV to the program of those starts once
# it is online, to prove that road: each such start must keep a core of its own.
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
# default 60: more than the first sign-in stores of a chat, so that scrolling back pulls older
# pages), SEED_GROUPS (default STARTS + 9, at least 10 and at most 99: the names "Group 10" to
# "Group 99" are no prefix of another's, which the filter would match as well), STARTS
# (default 50), OPEN_CHATS (default 1; 0: no chat is opened), SCROLL_WAIT (seconds to scroll a
# chat to its first message, default 300), SETTLE (seconds after the last line waited for,
# default 3), WAIT (seconds a start may take to get there, default 600),
# STOP_WAIT (seconds it may take to end after Ctrl+C, default 120),
# CORES (taskset list the program runs on, default 0-3), OUT (output folder, default a new one
# under /tmp). TSAN_OPTIONS, ASAN_OPTIONS and UBSAN_OPTIONS are added to, and a ThreadSanitizer
# program reads the suppressions of bench/coldstart_tsan.supp (reports inside Qt's own code,
# of the hand-offs its event queue orders unseen and of the C library's time zone, whose frame
# is named from the C library's debug symbols), or those of the file TSAN_SUPPRESSIONS
# names, to tell on one build what one file hides and another reports (a suppressions= in
# TSAN_OPTIONS would lose to the loop's own, which comes after it).
set -euo pipefail
# Read whole before it runs: the file may change under a loop of hours.
{
TREE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUNDLE=$TREE/build/run/Tessaly.app
SIGNIN=$TREE/build/run/Tessaly.app
STARTS=${STARTS:-50}
TRAFFIC=${TRAFFIC:-0}
while [ $# -gt 0 ]; do
    case "$1" in
    --program) BUNDLE=$(realpath "$2"); shift 2 ;;
    --signin) SIGNIN=$(realpath "$2"); shift 2 ;;
    --starts) STARTS=$2; shift 2 ;;
    --traffic) TRAFFIC=1; shift ;;
    *)
        echo "usage: coldstart_loop.sh [--program <bundle>] [--signin <bundle>] [--starts <n>]" \
            "[--traffic]" >&2
        exit 2
        ;;
    esac
done
CONTACTS=${CONTACTS:-10000}
CHATS=${CHATS:-100}
MESSAGES=${MESSAGES:-60}
SEED_GROUPS=${SEED_GROUPS:-$((STARTS + 9 < 10 ? 10 : STARTS + 9 > 99 ? 99 : STARTS + 9))}
OPEN_CHATS=${OPEN_CHATS:-1}
SCROLL_WAIT=${SCROLL_WAIT:-300}
SETTLE=${SETTLE:-3}
WAIT=${WAIT:-600}
STOP_WAIT=${STOP_WAIT:-120}
CORES=${CORES:-0-3}
TRAFFIC_BURST=${TRAFFIC_BURST:-20}
TRAFFIC_PERIOD=${TRAFFIC_PERIOD:-0.3}
CRASH_STARTS=${CRASH_STARTS:-}
OLD_TIPS=${OLD_TIPS:-0}
if [ "$OLD_TIPS" -gt 0 ] && [ "$TRAFFIC" != 1 ]; then
    echo "coldstart_loop: OLD_TIPS needs --traffic" >&2
    exit 2
fi
TRAFFIC_CLIENT=${TRAFFIC_CLIENT:-}
if [ "$TRAFFIC" = 1 ] && [ -z "$TRAFFIC_CLIENT" ]; then
    for build in test test-gcc; do
        TRAFFIC_CLIENT=$TREE/build/$build/tests/session/login/tessaly-session-client
        [ -x "$TRAFFIC_CLIENT" ] && break
    done
fi
SERVICE=${TESSALY_SERVICE_PROGRAM:-$TREE/build/run/tests/servers/tessaly-service}
PROGRAM=$BUNDLE/Contents/MacOS/Tessaly
SIGNIN_PROGRAM=$SIGNIN/Contents/MacOS/Tessaly
for tool in Xvfb openbox xdotool taskset bc gdb; do
    command -v $tool >/dev/null || { echo "coldstart_loop: $tool is missing" >&2; exit 2; }
done
for program in "$PROGRAM" "$SIGNIN_PROGRAM" "$SERVICE" ${TRAFFIC_CLIENT:+"$TRAFFIC_CLIENT"}; do
    [ -x "$program" ] || { echo "coldstart_loop: $program is not built" >&2; exit 2; }
done
SUPP=$(realpath -e "${TSAN_SUPPRESSIONS:-$TREE/bench/coldstart_tsan.supp}") ||
    { echo "coldstart_loop: no suppressions file ${TSAN_SUPPRESSIONS:-}" >&2; exit 2; }
OUT=${OUT:-$(mktemp -d /tmp/coldstart-loop.XXXXXX)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK=$OUT/account
DATA=$WORK/data
mkdir -p "$DATA"

# Where the kernel writes a core: a relative pattern in the crashed program's working
# directory, which the program makes its data folder; an absolute one in its own folder; a
# pipe hands it to a program, and the loop cannot keep it.
CORE_PATTERN=$(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo core)
CORE_DIRS=("$DATA")
case "$CORE_PATTERN" in
"|"*) echo "coldstart_loop: core_pattern hands cores to ${CORE_PATTERN#|}: none is kept here" >&2 ;;
/*) CORE_DIRS+=("$(dirname "$CORE_PATTERN")") ;;
esac
CORE_PREFIX=$(basename "${CORE_PATTERN%%\%*}")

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
TICKER=""
cleanup() {
    local program
    [ -z "$TICKER" ] || kill "$TICKER" 2>/dev/null || true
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

# The cores a start left (ELF core files named as core_pattern names them, newer than the
# start's mark) move into its folder, one name each, so that a later one overwrites none.
is_core() {
    local head
    head=$(od -An -tx1 -N18 "$1" 2>/dev/null | tr -d ' \n')
    [ "${head:0:8}" = 7f454c46 ] && [ "${head:32:4}" = 0400 ] # ELF, of type "core"
}
keep_cores() { # start folder, mark file; prints how many
    local dir=$1 mark=$2 kept=0 core name
    for core in $(find "${CORE_DIRS[@]}" "$dir" -maxdepth 1 -type f -newer "$mark" \
        \( -name 'core' -o -name 'core.*' -o -name "$CORE_PREFIX*" \) \
        ! -name '*.stacks.txt' 2>/dev/null | sort -u); do
        is_core "$core" || continue
        name=$dir/$(basename "$core")
        if [ "$core" != "$name" ]; then
            [ ! -e "$name" ] || name=$name.$(date +%s%N)
            mv "$core" "$name"
        fi
        gdb -batch -ex 'thread apply all bt' "$PROGRAM" "$name" >"$name.stacks.txt" 2>&1 || true
        kept=$((kept + 1))
    done
    echo $kept
}

# ---- Older history: a chat opened through the chat list's filter and scrolled to its top.
# Opens the chat that the filter text $1 finds (its first match, taken by Return) and turns
# the wheel over its history until the program logs that the history of the peer $2 is loaded
# to its first message. False when it does not get there within SCROLL_WAIT seconds or the
# program ended; PULLED is then the number of older pages asked of the service for the chat.
scroll_to_first() {
    local filter=$1 peer=$2 window start
    PULLED=0
    window=$(xdotool search --onlyvisible --name Tessaly 2>/dev/null | tail -1)
    [ -n "$window" ] || return 1
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The filter above the chat list; what an earlier search left there goes first.
    xdotool mousemove $((X + 60)) $((Y + 70)) click 1
    sleep 0.5
    xdotool key ctrl+a BackSpace
    xdotool type --delay 40 "$filter"
    sleep 3
    xdotool key Return
    sleep 2
    # The history's middle, where the wheel scrolls it.
    xdotool mousemove $((X + 600)) $((Y + 250))
    start=$(date +%s)
    until at_first_message "$peer"; do
        if [ $(($(date +%s) - start)) -ge "$SCROLL_WAIT" ] || ! kill -0 "$RUN" 2>/dev/null; then
            PULLED=$(older_pages "$peer")
            return 1
        fi
        xdotool click --repeat 5 --delay 40 4
        sleep 0.5
    done
    PULLED=$(older_pages "$peer")
}
at_first_message() {
    grep -rqF -- "history of $1 loaded to its first message" "$DATA/DebugLogs" 2>/dev/null
}
older_pages() {
    cat "$DATA"/DebugLogs/* 2>/dev/null | grep -cF -- "older history of $1 asked" || true
}
# The older-history road of start $1: its group chat and its one-to-one chat, each new to the
# account. OLDER tells what was pulled; SCROLLED is 0 when a chat did not get to its first
# message or pulled no older page, and MISSED says which.
older_history_road() {
    local n=$1 filter peer
    OLDER=""
    SCROLLED=1
    MISSED=""
    for chat in group single; do
        if [ $chat = group ]; then
            [ $((n + 9)) -le "$SEED_GROUPS" ] || continue
            filter="Group $((n + 9))"
            peer=u1001_$((800009 + n))
        else
            [ "$n" -le "$CHATS" ] || continue
            filter=$(printf 'u2%05d' "$n")
            peer=$filter
        fi
        if scroll_to_first "$filter" "$peer" && [ "$PULLED" -gt 0 ]; then
            OLDER="$OLDER${OLDER:+, }$peer $PULLED pages"
        else
            SCROLLED=0
            MISSED="$MISSED${MISSED:+, }$peer ($PULLED older pages, first message"
            if at_first_message "$peer"; then
                MISSED="$MISSED reached)"
            else
                MISSED="$MISSED not reached)"
            fi
        fi
    done
}

# ---- Traffic: a second account's client, driven line by line (--traffic).
TICKS=0
GROUP=""
traffic_tick() {
    local t=$TICKS
    TICKS=$((TICKS + 1))
    if [ $((t % 2)) = 0 ]; then
        echo "send u1001 traffic-$t traffic $t" >&6
    else
        echo "send $GROUP traffic-$t traffic in the group $t" >&6
    fi
    case $((t % 6)) in
    1) echo "group-set $GROUP name Traffic $t" >&6 ;; # the service takes 15 characters at most
    3) echo "kick $GROUP u1003" >&6 ;;
    5) echo "invite $GROUP u1003" >&6 ;;
    esac
}
# One tick every TRAFFIC_PERIOD seconds until killed; the count of all ticks made so far is
# left in $OUT/ticks for the loop, which goes on from there.
traffic_ticker() {
    trap 'echo $TICKS >"$OUT/ticks"; exit 0' TERM
    while :; do
        traffic_tick
        echo $TICKS >"$OUT/ticks"
        sleep "$TRAFFIC_PERIOD"
    done
}
wait_traffic_count() { # extended pattern, count, seconds: waits for that many lines of the client's
    local start
    start=$(date +%s)
    until [ "$(grep -cE "$1" "$OUT/traffic.out" 2>/dev/null || true)" -ge "$2" ]; do
        [ $(($(date +%s) - start)) -lt "$3" ] || return 1
        sleep 0.1
    done
}
wait_traffic() { # text, seconds: waits for a line of the client's that starts with the text
    local start
    start=$(date +%s)
    until grep -q "^$1" "$OUT/traffic.out" 2>/dev/null; do
        [ $(($(date +%s) - start)) -lt "$2" ] || return 1
        kill -0 "$TRAFFIC_PID" 2>/dev/null || return 1
        sleep 0.1
    done
}

# ---- The account: seeded, then signed in once through the window.
mkfifo "$OUT/service-input"
exec 5<>"$OUT/service-input"
"$SERVICE" --contacts "$CONTACTS" --chats "$CHATS" --messages "$MESSAGES" \
    --groups "$SEED_GROUPS" --deployment "$WORK/deployment.ini" --until-stdin-closes \
    $([ "$OLD_TIPS" -gt 0 ] && echo --relay-anything) \
    <"$OUT/service-input" >"$OUT/service.out" 2>"$OUT/service.err" 5>&- &
SERVICE_PID=$!
PIDS+=($SERVICE_PID)
until grep -qx ready "$OUT/service.out" 2>/dev/null; do
    kill -0 $SERVICE_PID 2>/dev/null || { cat "$OUT/service.err" >&2; exit 1; }
    sleep 0.1
done
PASSWORD=$(awk '$1 == "account" && $2 == "u1001" {print $3; exit}' "$OUT/service.out")

if [ "$TRAFFIC" = 1 ]; then
    mkfifo "$OUT/traffic-input"
    exec 6<>"$OUT/traffic-input"
    "$TRAFFIC_CLIENT" "$WORK/deployment.ini" "$OUT/traffic-peer" <"$OUT/traffic-input" \
        >"$OUT/traffic.out" 2>"$OUT/traffic.err" 5>&- 6>&- &
    TRAFFIC_PID=$!
    PIDS+=($TRAFFIC_PID)
    wait_traffic ready 120 || { echo "coldstart_loop: the traffic client found no server" >&2; exit 1; }
    echo "password u1002 $(awk '$1 == "account" && $2 == "u1002" {print $3; exit}' \
        "$OUT/service.out")" >&6
    wait_traffic online 300 || { echo "coldstart_loop: the traffic client is not online" >&2; exit 1; }
    GROUP=u1002_$(date +%s%3N)
    echo "group $GROUP u1001,u1003 Traffic" >&6
    wait_traffic "group-created 0" 120 ||
        { echo "coldstart_loop: the traffic client made no group" >&2; exit 1; }
    echo "traffic: u1002 writes to u1001 and to the group $GROUP (u1001, u1002, u1003)"
    OLD_IDS=()
    if [ "$OLD_TIPS" -gt 0 ]; then
        # The renames' pushes come back to u1002 (its reflections), under the ids u1001's
        # older version keeps their tips by.
        pushes=$(grep -cE '^reflection group-' "$OUT/traffic.out" || true)
        for k in $(seq 1 "$OLD_TIPS"); do
            echo "group-set $GROUP name Old tip $k" >&6
            wait_traffic_count '^reflection group-' $((pushes + k)) 60 ||
                { echo "coldstart_loop: no push of the group's rename $k" >&2; exit 1; }
        done
        mapfile -t OLD_IDS < <(grep -E '^reflection group-' "$OUT/traffic.out" | tail -n "$OLD_TIPS" |
            awk '{print $2}')
        echo "old tips: $OLD_TIPS renames of the group, under ${OLD_IDS[*]}"
    fi
fi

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
[ "$SANITIZER" != thread ] || echo "suppressions: $SUPP"
# ThreadSanitizer reads its stacks with the first llvm-symbolizer on PATH, else with addr2line,
# which names no inlined frame: the frames of Qt's queued calls, which the suppressions name,
# are all inlined. So the loop names an llvm-symbolizer itself (PATH's, else the newest of
# /usr/lib/llvm-*), unless TSAN_OPTIONS names one.
SYMBOLIZER=""
if [ "$SANITIZER" = thread ] && [[ "${TSAN_OPTIONS:-}" != *external_symbolizer_path=* ]]; then
    SYMBOLIZER=$(command -v llvm-symbolizer ||
        find /usr/lib/llvm-*/bin -name llvm-symbolizer 2>/dev/null | sort -V | tail -1 || true)
    if [ -n "$SYMBOLIZER" ]; then
        echo "symbolizer: $(realpath "$SYMBOLIZER")"
    else
        echo "coldstart_loop: no llvm-symbolizer: addr2line reads the reports, and the" \
            "suppressions of queued calls do not hold" >&2
    fi
fi
# The C library's own functions are named from its debug symbols, looked up by its build ID:
# the suppression of its time zone's copies names one.
if [ "$SANITIZER" = thread ]; then
    LIBC=$(ldd "$PROGRAM" | awk '$1 ~ /^libc\.so/ {print $3; exit}')
    LIBC_ID=$(readelf -n "$LIBC" 2>/dev/null | awk '/Build ID:/ {print $3; exit}')
    if [ -z "$LIBC_ID" ] || [ ! -e "/usr/lib/debug/.build-id/${LIBC_ID:0:2}/${LIBC_ID:2}.debug" ]; then
        echo "coldstart_loop: no debug symbols of $LIBC (libc6-dbg): its frames have no" \
            "names, and the suppression of its time zone's copies does not hold" >&2
    fi
fi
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
    touch "$DIR/.mark"
    ticks=0
    if [ "$TRAFFIC" = 1 ]; then
        for _ in $(seq 1 "$TRAFFIC_BURST"); do traffic_tick; done
        ticks=$TRAFFIC_BURST
        if [ "$i" -le "${#OLD_IDS[@]}" ]; then
            # To u1001 itself: in the group the service would take it for u1002's resend of
            # its push, and deliver nothing.
            echo "send u1001 ${OLD_IDS[$((i - 1))]} a text under an old tip's id" >&6
        fi
    fi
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
            # A long history: the sanitizer of clang 14 drops a race without a word when the
            # earlier access's stack is gone from its thread's trace, whose parts (some 32,000
            # events each, history_size + 2 of them a thread) the threads recycle among them.
            # With --traffic a race planted in the queued call of a pulled element was reported
            # on 1 of 6 starts with history_size=4, on 6 of 6 with 32; one in a pulled
            # document's, made so that nothing else orders it, on 3 of 6 with 32 and on 6 of 6
            # with 128, for a program of some 30% more memory than with 4.
            export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}log_path=$DIR/tsan:suppressions=$SUPP:history_size=128:second_deadlock_stack=1:report_destroy_locked=0${SYMBOLIZER:+:external_symbolizer_path=$SYMBOLIZER}"
            ;;
        address)
            export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$DIR/asan:detect_leaks=0:strict_string_checks=0:abort_on_error=1"
            export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$DIR/ubsan:print_stacktrace=1:halt_on_error=1"
            ;;
        esac
        # Not the shell's last command, which it would run in its place: the shell of the
        # start tells a crash in the start's output, not in the loop's.
        taskset -c "$CORES" "$TREE/scripts/with-service" --service "$WORK/deployment.ini" \
            "$CURRENT" -workdir "$DATA/"
        exit $?
    ) >"$DIR/program.out" 2>&1 &
    RUN=$!
    if [ "$TRAFFIC" = 1 ]; then
        echo $TICKS >"$OUT/ticks"
        traffic_ticker &
        TICKER=$!
    fi
    reached=0
    crashed=0
    OLDER=""
    SCROLLED=1
    MISSED=""
    if wait_log "stored contacts loaded." "$WAIT" && wait_log "online." "$WAIT"; then
        reached=1
        if [[ " $CRASH_STARTS " == *" $i "* ]]; then
            # The proof of the core road: a crash the loop must keep.
            kill -SEGV "$(program_pid)" 2>/dev/null || true
            crashed=1
            # Writing the core takes a while; the program is gone once it is written.
            for _ in $(seq 1 600); do [ -n "$(program_pid)" ] || break; sleep 0.1; done
        else
            [ "$OPEN_CHATS" != 1 ] || older_history_road "$i"
            sleep "$SETTLE"
        fi
    fi
    if [ -n "$TICKER" ]; then
        kill "$TICKER" 2>/dev/null || true
        wait "$TICKER" 2>/dev/null || true
        TICKER=""
        before=$TICKS
        TICKS=$(cat "$OUT/ticks")
        ticks=$((ticks + TICKS - before))
    fi
    alive=0
    [ -n "$(program_pid)" ] && alive=1
    stop_program
    took=$(echo "$(now) - $started" | bc)
    # What the start left: sanitizer reports, the program's dump, a core file.
    reports=$(find "$DIR" -maxdepth 1 \( -name 'tsan.*' -o -name 'asan.*' -o -name 'ubsan.*' \) |
        wc -l)
    dumps=$(find "$DATA/zdata/dumps/completed" -name '*.dmp' 2>/dev/null | wc -l)
    cores=$(keep_cores "$DIR" "$DIR/.mark")
    traffic=""
    [ "$TRAFFIC" = 1 ] && traffic=", $ticks ticks of traffic"
    [ -z "$OLDER" ] || traffic="$traffic, older history: $OLDER"
    if [ "$OLD_TIPS" -gt 0 ]; then
        traffic="$traffic, old tips moved aside: $(cat "$DATA"/DebugLogs/* 2>/dev/null |
            grep -c 'moved aside: it stood under the id' || true)"
    fi
    if [ $reached = 1 ] && [ $alive = 1 ] && [ $HUNG = 0 ] && [ "$STATUS" = 0 ] &&
        [ "$reports" = 0 ] && [ "$dumps" = 0 ] && [ "$cores" = 0 ] && [ "$SCROLLED" = 1 ]; then
        clean=$((clean + 1))
        rm -rf "$DIR"
        printf 'start %d: clean (%.1f s%s)\n' "$i" "$took" "$traffic"
        continue
    fi
    kept=$((kept + 1))
    cp -r "$DATA/DebugLogs" "$DIR/" 2>/dev/null || true
    [ "$dumps" = 0 ] || cp "$DATA"/zdata/dumps/completed/*.dmp "$DIR/" 2>/dev/null || true
    why="exit $STATUS"
    [ $reached = 1 ] || why="$why, did not reach the stored contacts and online"
    [ $alive = 1 ] || why="$why, ended before it was stopped"
    [ $HUNG = 0 ] || why="$why, still running $STOP_WAIT s after Ctrl+C (killed)"
    [ "$SCROLLED" = 1 ] || why="$why, older history not scrolled through: $MISSED"
    [ "$reports" = 0 ] || why="$why, $reports sanitizer report(s)"
    [ "$dumps" = 0 ] || why="$why, a crash dump"
    [ $crashed = 0 ] || why="$why, sent SIGSEGV (CRASH_STARTS)"
    [ "$cores" = 0 ] || why="$why, $cores core file(s) with their stacks"
    printf 'start %d: NOT CLEAN (%s; %.1f s%s), kept in %s\n' "$i" "$why" "$took" "$traffic" "$DIR"
done
total=$(echo "$(now) - $loop_start" | bc)
with=""
if [ "$TRAFFIC" = 1 ]; then
    with=", with traffic: $TICKS ticks, $(grep -c '^sent .* 0 ' "$OUT/traffic.out" || true) messages confirmed"
fi
printf '%d of %d cold starts ran clean (%s, sanitizer: %s%s), %d kept; %.0f s in all, %.1f s a start\n' \
    "$clean" "$STARTS" "$PROGRAM" "$SANITIZER" "$with" "$kept" "$total" \
    "$(echo "$total / $STARTS" | bc -l)"
echo "output: $OUT"
[ "$clean" = "$STARTS" ]
exit
}
