#!/usr/bin/env bash
# The whole program at an organisation's size, beside a small account in the same run: for
# each number of contacts and of chats it seeds a local service (tessaly-service --contacts
# --chats --messages --groups), starts the built program (build/run, as scripts/run builds
# it) on an X server of its own, signs in through the window as u1001, and prints
#   - the first sign-in (Return pressed -> "online."), the local service's own time in it (the
#     CPU time of its processes meanwhile: the service answers one request after another) and
#     the client's (the rest), against the first size's client time, and the peak resident
#     memory by then;
#   - the history pull that follows "online." (until the program has used almost no CPU for
#     6 s, see pull_over): its duration, the client's CPU time in it (all threads, and the window's thread)
#     beside the service's, the longest time the window took to answer input meanwhile (the
#     window manager's ping, bench/window_ping.c), the time from a key typed into the message
#     field to the typed character drawn on the X server (bench/key_to_screen.c: a chat row
#     clicked as the pull starts, then KEYS keys, default 8, x and BackSpace in turn, one about
#     every 1.3 s, each timed until the field's pixels change): the first key, at the start
#     of the pull, and the longest, and the resident memory after it (the keys keep the
#     program busy: a pull shorter than they take is told as long as they take);
#   - the program's CPU and its wake-ups a second (of all its threads, and of the window's)
#     over an idle period (IDLE seconds) after the pull, with the chat the keys opened (none
#     with KEYS=0);
#   - the cold start with the stored account (process start -> the chat list's first rows
#     drawn, and -> "online."), the best and the median of COLD starts, each once the
#     service is idle, the service's CPU time until "online." (its answers to the sign-in),
#     and the resident memory after it (the stored chats loaded), and then the program at
#     rest, left alone after the last cold start with its window in front: its CPU and its
#     wake-ups a second (all threads, the window's) over IDLE seconds with no chat open, then
#     with the fourth row's chat open (its blinking cursor wakes the window by design), each
#     from 31 s after the last input (after 30 s the window counts its user as away and
#     waits for the X server's idle alarm to tell of her return), and at the end each
#     program's two figures side by side,
# each beside its goal where it has one, and at the end, per number of contacts, the cold
# start at the most chats against the fewest (the ratio) and the memory's growth per 1,000
# chats.
# PULL_WAIT=<seconds> bounds the wait for the pull (default 900); PULL_WAIT=0 does not wait
# (the idle period then starts 10 s after "online." and may measure the pull). QUIET_TICKS
# is the bar of a quiet window (see pull_over).
# SLOW_MS=<ms> lists each answer to the window's ping slower than that, with the time it was
# asked, in ping-slow.txt of the program's output folder (to find what held the window in its
# logs); every key's time, with the time it was sent, is in keys-slow.txt there. KEYS=0 types
# no keys (and opens no chat) during the pull. The CPU ticks of each 2 s of the pull are in
# pull-ticks.txt there, and the logs of the first sign-in and its pull in signin-logs.
# With several programs (--program), each size is measured with each of them in turn on the
# same service, so that two builds (say, before and after a change) are compared in one run;
# the figures of one pull spread by a tenth or more from run to run on a shared machine, so
# name each build twice, in the order a b b a, to even out the order and see the spread.
# A screenshot of each signed-in window and of each cold start is left in the output folder.
#
#   bench/program_scale.sh [--program <name>=<bundle>]... [contacts...]   (default: 100 10000)
# Environment: CHATS (numbers of chats, default "100 1000"), MESSAGES (messages per chat,
# default 20), SEED_GROUPS (groups, default 10), COLD (cold starts per size, default 3), DISP (X
# display number, default 47), IDLE (idle seconds, default 60), OUT (folder for screenshots
# and logs, default a new one under /tmp), CORES (taskset list the program runs on, default
# 0,1), SERVICE_CORES (taskset list the service runs on, default the script's own: the
# service's time is its CPU time, and on a core shared with the script's polling, a few
# processes started every 20 ms, it also waits for the processor, which counts as the
# client's time; give it a core of its own and run the script elsewhere). A bundle is a
# Tessaly.app folder (default build/run/Tessaly.app, named "program");
# the deployment file in its Contents/Resources is written for each service.
set -euo pipefail
TREE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$TREE/build/run
SERVICE=$BUILD/tests/servers/tessaly-service
DISP=${DISP:-47}
IDLE=${IDLE:-60}
CORES=${CORES:-0,1}
COLD=${COLD:-3}
MESSAGES=${MESSAGES:-20}
GROUPS_SEEDED=${SEED_GROUPS:-10}
read -r -a CHAT_SIZES <<<"${CHATS:-100 1000}"
OUT=${OUT:-$(mktemp -d /tmp/program-scale.XXXXXX)}
NAMES=()
BUNDLES=()
while [ "${1:-}" = "--program" ]; do
    [ $# -ge 2 ] && [[ "$2" == *=* ]] || {
        echo "usage: program_scale.sh [--program <name>=<bundle>]... [contacts...]" >&2
        exit 2
    }
    NAMES+=("${2%%=*}")
    BUNDLES+=("$(realpath "${2#*=}")")
    shift 2
done
if [ ${#NAMES[@]} -eq 0 ]; then
    NAMES=(program)
    BUNDLES=("$BUILD/Tessaly.app")
fi
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(100 10000)
for tool in Xvfb openbox xdotool import taskset bc cc; do
    command -v $tool >/dev/null || { echo "program_scale: $tool is missing" >&2; exit 2; }
done
[ -x "$SERVICE" ] || {
    echo "program_scale: build the program first (scripts/run, or cmake --build build/run" \
        "--target Tessaly Updater tessaly-service)" >&2
    exit 2
}
for bundle in "${BUNDLES[@]}"; do
    [ -x "$bundle/Contents/MacOS/Tessaly" ] || {
        echo "program_scale: no program in $bundle" >&2
        exit 2
    }
done

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
PING=$OUT/window_ping
cc -O2 -o "$PING" "$TREE/bench/window_ping.c" -lxcb || {
    echo "program_scale: bench/window_ping.c does not build (libxcb1-dev)" >&2
    exit 2
}
KEYTIMER=$OUT/key_to_screen
if [ "${KEYS:-1}" != 0 ]; then
    cc -O2 -o "$KEYTIMER" "$TREE/bench/key_to_screen.c" -lxcb -lxcb-xtest || {
        echo "program_scale: bench/key_to_screen.c does not build (libxcb-xtest0-dev)" >&2
        exit 2
    }
fi

CURRENT=""
# The program of this run: another run may start the same bundle meanwhile, with a data
# folder of its own.
program_pid() { [ -z "$CURRENT" ] || pgrep -n -f "^$CURRENT -workdir $OUT/" || true; }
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
# The seconds since midnight of a log line's time stamp ("[08:08:46.099 ...").
log_seconds() { awk -F'[][ :]' '{printf "%.3f\n", $2 * 3600 + $3 * 60 + $4; exit}'; }
day_seconds() { date +%H:%M:%S.%N | awk -F: '{printf "%.3f\n", $1 * 3600 + $2 * 60 + $3}'; }
# Waits until a line of the program's logs holds the text; false after the seconds given.
wait_log() {
    local dir=$1 text=$2 seconds=$3 start
    start=$(now)
    until grep -rqF -- "$text" "$dir/DebugLogs" 2>/dev/null; do
        if [ "$(echo "$(now) - $start > $seconds" | bc)" = 1 ]; then return 1; fi
        sleep 0.02
    done
}
# The seconds from `start` (seconds since midnight) to the first log line holding the text.
since_log() {
    local dir=$1 text=$2 start=$3 at
    at=$(grep -rhF -- "$text" "$dir/DebugLogs" | head -1 | log_seconds)
    echo "$at - $start" | bc
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The CPU ticks of the process's first thread, the one that runs its window.
window_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }
ticks_s() { echo "scale=2; $1 / $(getconf CLK_TCK)" | bc; }
hwm_kib() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }
# The voluntary context switches of each of the process's threads ("<thread id> <count>", in
# the order of the ids): a thread that wakes from a sleep and sleeps again makes one (being
# preempted by other work on the machine is not one).
switches() {
    local t
    for t in /proc/"$1"/task/*; do
        echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)"
    done | sort
}
# The switches a second between two lists of switches: of the threads in both, and of those
# that started meanwhile. A thread that ended meanwhile takes its count with it, which a sum
# over the process at each end would subtract from the others'.
switches_per_second() {
    join -a 2 -e 0 -o 0,1.2,2.2 <(echo "$1") <(echo "$2") |
        awk -v seconds="$3" '{s += $3 - $2} END {printf "%.1f", s / seconds}'
}
# The CPU ticks of the service's processes (the launcher, Prosody, the object store).
service_ticks() {
    local total p
    total=$(cpu_ticks "$SERVICE_PID")
    for p in $(pgrep -P "$SERVICE_PID"); do total=$((total + $(cpu_ticks "$p" 2>/dev/null || echo 0))); done
    echo "$total"
}
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
anon_kib() { awk '/^RssAnon/ {print $2}' "/proc/$1/status"; }
# Waits until the process has used under QUIET_TICKS clock ticks (default 6, 3 % of a core) in
# each of three 2-s windows in a row, at most the seconds given. An open chat's blinking cursor
# and the answers to the pings cost 1 to 3 ticks a window: a lower bar is met only now and then,
# and the wait, with what it costs, would be as long as chance makes it. Prints the seconds
# until the quiet began and the client's, the window thread's and the service's CPU ticks at
# that moment (what the pull cost is counted up to there). Each window's ticks go to the file
# given (what kept the program busy, and when).
pull_over() {
    local pid=$1 seconds=$2 record=$3 start quiet=0 before after quiet_from at_quiet now
    start=$(date +%s)
    quiet_from=$start
    now="$(cpu_ticks "$pid") $(window_ticks "$pid") $(service_ticks)"
    at_quiet=$now
    : >"$record"
    while [ $quiet -lt 3 ] && [ $(($(date +%s) - start)) -lt "$seconds" ]; do
        before=${now%% *}
        local was=$now
        sleep 2
        now="$(cpu_ticks "$pid") $(window_ticks "$pid") $(service_ticks)"
        after=${now%% *}
        echo "$(date +%T) $((after - before))" >>"$record"
        if [ $((after - before)) -lt "${QUIET_TICKS:-6}" ]; then
            if [ $quiet = 0 ]; then
                quiet_from=$(($(date +%s) - 2))
                at_quiet=$was
            fi
            quiet=$((quiet + 1))
        else
            quiet=0
        fi
    done
    [ $quiet -gt 0 ] || at_quiet=$now
    echo "$((quiet_from - start)) $at_quiet"
}
# Waits (at most 30 s) until the service's own processes use no CPU for half a second: the
# chat rows wait for the connection, so a server still busy with the last run would count.
service_idle() {
    local pids before after
    pids=$(pgrep -P "$SERVICE_PID" | tr '\n' ' ')
    for _ in $(seq 1 60); do
        before=$(for p in $SERVICE_PID $pids; do cpu_ticks "$p" 2>/dev/null || echo 0; done |
            paste -sd+ | bc)
        sleep 0.5
        after=$(for p in $SERVICE_PID $pids; do cpu_ticks "$p" 2>/dev/null || echo 0; done |
            paste -sd+ | bc)
        [ "$before" != "$after" ] || return 0
    done
}
# The CPU and the wake-ups a second of the program, of all its threads and of the window's
# alone, over IDLE seconds at rest: from 31 s after the last input the script sent (after 30 s
# without input the window counts its user as away, the rest that a person's absence brings),
# beside the goal given.
LAST_INPUT=0
at_rest() {
    local pid=$1 goal=$2 wait ticks woken window cpu
    wait=$((LAST_INPUT + 31 - $(date +%s)))
    [ "$wait" -le 0 ] || sleep "$wait"
    ticks=$(cpu_ticks "$pid")
    woken=$(switches "$pid")
    window=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/task/$pid/status")
    sleep "$IDLE"
    cpu=$(echo "scale=3; ($(cpu_ticks "$pid") - $ticks) * 100 / $(getconf CLK_TCK) / $IDLE" | bc)
    window=$(awk -v before="$window" -v seconds="$IDLE" \
        '/^voluntary_ctxt_switches/ {printf "%.1f", ($2 - before) / seconds}' \
        "/proc/$pid/task/$pid/status")
    printf 'over %d s CPU %s %%, %s wake-ups a second (the window thread %s; goal <= %s)' \
        "$IDLE" "$cpu" "$(switches_per_second "$woken" "$(switches "$pid")" "$IDLE")" "$window" \
        "$goal"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
start_program() { # work folder, output file
    taskset -c "$CORES" "$TREE/scripts/with-service" --service "$1/deployment.ini" \
        "$CURRENT" -workdir "$1/data/" >"$2" 2>&1 &
    RUN=$!
    PIDS+=($RUN)
}
stop_program() {
    kill "$(program_pid)" 2>/dev/null || true
    wait "$RUN" 2>/dev/null || true
}

declare -A COLD_ROWS RSS_COLD REST_NONE REST_OPEN
first=""
firstWhole=""
echo "load: $(uptime)"
for n in "${SIZES[@]}"; do
    for c in "${CHAT_SIZES[@]}"; do
        SIZE=contacts-$n-chats-$c
        mkdir -p "$OUT/$SIZE"
        mkfifo "$OUT/$SIZE/input"
        exec 5<>"$OUT/$SIZE/input"
        start=$(now)
        SERVICE_RUN=("$SERVICE")
        [ -z "${SERVICE_CORES:-}" ] || SERVICE_RUN=(taskset -c "$SERVICE_CORES" "$SERVICE")
        "${SERVICE_RUN[@]}" --contacts "$n" --deployment "$OUT/$SIZE/deployment.ini" \
            --until-stdin-closes --chats "$c" --messages "$MESSAGES" --groups "$GROUPS_SEEDED" \
            <"$OUT/$SIZE/input" >"$OUT/$SIZE/service.out" 2>"$OUT/$SIZE/service.err" 5>&- &
        SERVICE_PID=$!
        PIDS+=($SERVICE_PID)
        until grep -qx ready "$OUT/$SIZE/service.out" 2>/dev/null; do
            kill -0 $SERVICE_PID 2>/dev/null || { cat "$OUT/$SIZE/service.err" >&2; exit 1; }
            sleep 0.1
        done
        # The chats are with the first contacts: as many chats raise the contacts to as many.
        printf '%s: service seeded in %.1f s (%d contacts, %d messages a chat, %d groups)\n' \
            "$SIZE" "$(echo "$(now) - $start" | bc)" $((c > n ? c : n)) "$MESSAGES" \
            "$GROUPS_SEEDED"
        PASSWORD=$(awk '$1 == "account" && $2 == "u1001" {print $3; exit}' \
            "$OUT/$SIZE/service.out")

        for p in "${!NAMES[@]}"; do
            NAME=${NAMES[$p]}
            CURRENT=${BUNDLES[$p]}/Contents/MacOS/Tessaly
            WORK=$OUT/$SIZE/$NAME
            mkdir -p "$WORK/data"
            cp "$OUT/$SIZE/deployment.ini" "$WORK/deployment.ini"
            # First start: sign in through the window.
            start_program "$WORK" "$WORK/program.out"
            wait_log "$WORK/data" "server discovered." 60
            W=$(xdotool search --sync --onlyvisible --name Tessaly | tail -1)
            xdotool windowactivate --sync "$W"
            xdotool key Return
            wait_log "$WORK/data" "Account step: shown" 30
            xdotool type --delay 20 1001
            xdotool key Return
            sleep 1
            xdotool type --delay 20 "$PASSWORD"
            # "Store Password", for the automatic sign-in of the cold starts.
            eval "$(xdotool getwindowgeometry --shell "$W")"
            xdotool mousemove $((X + 357)) $((Y + 394)) click 1
            sleep 0.3
            PID=$(program_pid)
            client0=$(cpu_ticks "$PID")
            service0=$(service_ticks)
            start=$(now)
            xdotool key Return
            LAST_INPUT=$(date +%s)
            if ! wait_log "$WORK/data" "online." 600; then
                echo "$SIZE $NAME: sign-in did not complete in 600 s" >&2
                import -window root "$OUT/failed-$SIZE-$NAME.png" || true
                exit 1
            fi
            signin=$(echo "$(now) - $start" | bc)
            service=$(ticks_s $(($(service_ticks) - service0)))
            client=$(echo "$signin - $service" | bc)
            [ "$(echo "$client < 0.01" | bc)" = 0 ] || client=0.01
            [ -n "$first" ] || first=$client
            [ -n "$firstWhole" ] || firstWhole=$signin
            printf '%s %s: first sign-in %.2f s: the service %.2f s, the client %.2f s (%.2f x the' \
                "$SIZE" "$NAME" "$signin" "$service" "$client" "$(echo "$client / $first" | bc -l)"
            printf " first size's client time, %.2f x its whole sign-in; goal <= 4 x)," \
                "$(echo "$client / $firstWhole" | bc -l)"
            printf ' client CPU %s s, peak RSS %d MB (goal < 300 MB)\n' \
                "$(ticks_s $(($(cpu_ticks "$PID") - client0)))" $(($(hwm_kib "$PID") / 1024))
            # The history pull of every chat follows "online.".
            client0=$(cpu_ticks "$PID")
            window0=$(window_ticks "$PID")
            service0=$(service_ticks)
            W=$(xdotool search --onlyvisible --name Tessaly | tail -1)
            if [ -n "${SLOW_MS:-}" ]; then
                "$PING" "$W" 3600 20 "$SLOW_MS" >"$WORK/ping.txt" 2>"$WORK/ping-slow.txt" &
            else
                "$PING" "$W" 3600 >"$WORK/ping.txt" &
            fi
            ping_pid=$!
            PIDS+=($ping_pid)
            keys_pid=""
            if [ "${KEYS:-1}" != 0 ]; then
                # The fourth row of the chat list (the first ones are the service's own
                # chats), and the message field's line at the foot of the chat it opens.
                eval "$(xdotool getwindowgeometry --shell "$W")"
                "$KEYTIMER" "$W" 3600 "${KEYS:-8}" 200 350 355 $((HEIGHT - 52)) 345 24 \
                    >"$WORK/keys.txt" 2>"$WORK/keys-slow.txt" &
                keys_pid=$!
                PIDS+=($keys_pid)
            fi
            if [ "${PULL_WAIT:-900}" != 0 ]; then
                read -r pulled client1 window1 service1 < <(pull_over "$PID" \
                    "${PULL_WAIT:-900}" "$WORK/pull-ticks.txt")
            else
                sleep 10
                pulled=10
                client1=$(cpu_ticks "$PID")
                window1=$(window_ticks "$PID")
                service1=$(service_ticks)
            fi
            kill -TERM "$ping_pid" $keys_pid 2>/dev/null || true
            wait "$ping_pid" $keys_pid 2>/dev/null || true
            [ -z "$keys_pid" ] || LAST_INPUT=$(date +%s)
            read -r _ _ _ _ _ longest _ p99 _ <"$WORK/ping.txt" || longest=""
            keys=""
            if [ -n "$keys_pid" ]; then
                read -r _ opened _ typed _ _ _ firstKey _ longestKey _ medianKey \
                    <"$WORK/keys.txt" || opened=""
                keys=$(printf '; a key to the screen: the first %s ms, the longest %s ms' \
                    "${firstKey:-?}" "${longestKey:-?}")
                keys+=$(printf ' (median %s ms of %s keys; goal 50 ms), the chat opened %s ms' \
                    "${medianKey:-?}" "${typed:-?}" "${opened:-?}")
                keys+=" after its first click"
            fi
            printf '%s %s: history pull %d s after online: client CPU %s s (window thread %s s;' \
                "$SIZE" "$NAME" "$pulled" "$(ticks_s $((client1 - client0)))" \
                "$(ticks_s $((window1 - window0)))"
            printf ' goal <= 10 s), service CPU %s s; window answers within %s ms (99 %%: %s ms;' \
                "$(ticks_s $((service1 - service0)))" "${longest:-?}" "${p99:-?}"
            printf ' goal 50 ms)%s; RSS after it %d MB (goal < 180 MB)\n' "$keys" \
                $(($(rss_kib "$PID") / 1024))
            PID=$(program_pid)
            rss=$(rss_kib "$PID")
            opened="no chat open" goal=0.5
            [ -z "$keys_pid" ] || opened="a chat open" goal=2
            printf '%s %s: idle after the pull, %s: %s\n' "$SIZE" "$NAME" "$opened" \
                "$(at_rest "$PID" "$goal")"
            import -window root "$OUT/signed-in-$SIZE-$NAME.png"
            stop_program

            # Cold starts with the stored account: automatic sign-in.
            rows=()
            online=()
            served=()
            for i in $(seq 1 "$COLD"); do
                # The first sign-in's and the pull's logs are kept beside the last start's.
                if [ "$i" = 1 ]; then
                    rm -rf "$WORK/signin-logs"
                    mv "$WORK/data/DebugLogs" "$WORK/signin-logs" 2>/dev/null || true
                fi
                rm -rf "$WORK/data/DebugLogs"
                sync
                service_idle
                service0=$(service_ticks)
                start=$(day_seconds)
                start_program "$WORK" "$WORK/program-cold-$i.out"
                until grep -rqE "Application (auto|manual) login" "$WORK/data/DebugLogs" \
                    2>/dev/null; do
                    sleep 0.02
                done
                if grep -rqF "Application manual login" "$WORK/data/DebugLogs"; then
                    echo "$SIZE $NAME: no automatic sign-in (the password is not kept)" >&2
                    stop_program
                    break
                fi
                if ! wait_log "$WORK/data" "chat list: first rows drawn" 60 ||
                    ! wait_log "$WORK/data" "online." 600; then
                    echo "$SIZE $NAME: the cold start did not show the chats and sign in" >&2
                    stop_program
                    break
                fi
                served+=("$(ticks_s $(($(service_ticks) - service0)))")
                rows+=("$(since_log "$WORK/data" "chat list: first rows drawn" "$start")")
                online+=("$(since_log "$WORK/data" "online." "$start")")
                if [ "$i" = "$COLD" ]; then
                    sleep 10
                    PID=$(program_pid)
                    rss=$(rss_kib "$PID")
                    import -window root "$OUT/cold-$SIZE-$NAME.png"
                    # Left alone after the cold start: the window in front, as a person's
                    # is, first with no chat open, then with the fourth row's open (its
                    # blinking cursor wakes the window by design).
                    read -r _ _ _ _ < <(pull_over "$PID" "${PULL_WAIT:-900}" \
                        "$WORK/rest-ticks.txt")
                    W=$(xdotool search --onlyvisible --name Tessaly | tail -1)
                    xdotool windowactivate --sync "$W"
                    REST_NONE[$n,$c,$NAME]=$(at_rest "$PID" 0.5)
                    eval "$(xdotool getwindowgeometry --shell "$W")"
                    xdotool mousemove $((X + 200)) $((Y + 350)) click 1
                    LAST_INPUT=$(date +%s)
                    REST_OPEN[$n,$c,$NAME]=$(at_rest "$PID" 2)
                    import -window root "$OUT/rest-$SIZE-$NAME.png"
                    printf '%s %s: at rest after a cold start, no chat open: %s\n' "$SIZE" \
                        "$NAME" "${REST_NONE[$n,$c,$NAME]}"
                    printf '%s %s: at rest after a cold start, a chat open: %s\n' "$SIZE" \
                        "$NAME" "${REST_OPEN[$n,$c,$NAME]}"
                fi
                stop_program
            done
            [ ${#rows[@]} -gt 0 ] || continue
            best=$(printf '%s\n' "${rows[@]}" | sort -n | head -1)
            middle=$(printf '%s\n' "${rows[@]}" | median)
            COLD_ROWS[$n,$c,$NAME]=$middle
            RSS_COLD[$n,$c,$NAME]=$rss
            printf '%s %s: cold start to the chat rows %.2f s (best %.2f of %d), to online' \
                "$SIZE" "$NAME" "$middle" "$best" ${#rows[@]}
            printf ' %.2f s (goal <= 1.5 s; the service %.2f s of it), RSS %d MB\n' \
                "$(printf '%s\n' "${online[@]}" | median)" \
                "$(printf '%s\n' "${served[@]}" | median)" $((rss / 1024))
            for i in "${!online[@]}"; do
                printf '%s %s: cold start %d to online %.2f s, the service %.2f s of it\n' \
                    "$SIZE" "$NAME" $((i + 1)) "${online[$i]}" "${served[$i]}"
            done
        done
        exec 5>&-
        wait $SERVICE_PID 2>/dev/null || true
    done
done
# Per number of contacts: the most chats against the fewest.
few=${CHAT_SIZES[0]}
many=${CHAT_SIZES[${#CHAT_SIZES[@]} - 1]}
if [ "$few" != "$many" ]; then
    for n in "${SIZES[@]}"; do
        for NAME in "${NAMES[@]}"; do
            a=${COLD_ROWS[$n,$few,$NAME]:-}
            b=${COLD_ROWS[$n,$many,$NAME]:-}
            ra=${RSS_COLD[$n,$few,$NAME]:-}
            rb=${RSS_COLD[$n,$many,$NAME]:-}
            [ -n "$a" ] && [ -n "$b" ] || continue
            printf 'contacts %d %s: cold start to the rows at %d chats %.2f x the %d-chat' \
                "$n" "$NAME" "$many" "$(echo "$b / $a" | bc -l)" "$few"
            printf ' figure; RSS %d MB at %d chats, growth %.1f MB per 1,000 chats\n' \
                $((rb / 1024)) "$many" "$(echo "($rb - $ra) / 1024 * 1000 / ($many - $few)" | bc -l)"
        done
    done
fi
# The programs at rest side by side (a b b a: the build before and after a change).
for n in "${SIZES[@]}"; do
    for c in "${CHAT_SIZES[@]}"; do
        for NAME in "${NAMES[@]}"; do
            [ -n "${REST_NONE[$n,$c,$NAME]:-}" ] || continue
            printf 'contacts %d chats %d %s at rest after a cold start: no chat open %s; a chat' \
                "$n" "$c" "$NAME" "$(echo "${REST_NONE[$n,$c,$NAME]}" | awk '{print $7}')"
            printf ' open %s wake-ups a second\n' \
                "$(echo "${REST_OPEN[$n,$c,$NAME]}" | awk '{print $7}')"
        done
    done
done
echo "load: $(uptime)"
echo "screenshots and logs: $OUT"
