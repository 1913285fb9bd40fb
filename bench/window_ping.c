/* How long a window takes to answer, measured from outside while it works: it sends the
 * window the window manager's ping (_NET_WM_PING, which a toolkit answers on the thread that
 * handles the window's input) every few milliseconds and times each answer. Runs until its
 * seconds given have passed or it is sent SIGTERM or SIGINT, then prints
 *   pings <n> answered <n> longest <ms> p99 <ms> median <ms>
 * A ping still unanswered at the end counts with the time it has waited.
 *
 *   window_ping <window id> <seconds> [interval ms, default 20] [slow ms]
 * Built by bench/program_scale.sh: cc -O2 window_ping.c -lxcb -o window_ping
 */
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stop;
static void on_signal(int signal) { stop = signal; }

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: window_ping <window id> <seconds> [interval ms]\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const double interval = argc > 3 ? atof(argv[3]) : 20.0;
    /* Answers slower than this are told on standard error with the time they were asked. */
    const double slow_ms = argc > 4 ? atof(argv[4]) : 0.0;
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "window_ping: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    /* The answer is sent to the root window for its structure-notify listeners. */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    size_t capacity = 4096, count = 0;
    double *delays = malloc(capacity * sizeof *delays);
    const double start = now_ms();
    uint32_t next = 1, waiting = 0;
    double sent_at = 0;
    while (!stop) {
        const double t = now_ms();
        if (t - start >= seconds * 1000.0) break;
        if (!waiting && (count == 0 || t - sent_at >= interval)) {
            xcb_client_message_event_t event;
            memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = next; /* the time stamp field carries the ping's number */
            event.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
            xcb_flush(c);
            waiting = next++;
            sent_at = now_ms();
        }
        struct pollfd fds[1] = {{xcb_get_file_descriptor(c), POLLIN, 0}};
        const int wait_ms = waiting ? 5 : (int)(interval - (now_ms() - sent_at)) + 1;
        poll(fds, 1, wait_ms > 0 ? wait_ms : 0);
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *m = (const xcb_client_message_event_t *)e;
                if (m->type == protocols && m->data.data32[0] == ping &&
                    m->data.data32[1] == waiting && waiting) {
                    if (count == capacity) delays = realloc(delays, (capacity *= 2) * sizeof *delays);
                    delays[count++] = now_ms() - sent_at;
                    waiting = 0;
                    if (slow_ms > 0 && delays[count - 1] > slow_ms) {
                        /* The wall-clock time the ping was sent, to find what held the window. */
                        struct timespec wall;
                        clock_gettime(CLOCK_REALTIME, &wall);
                        const double answered_at = wall.tv_sec + wall.tv_nsec / 1e9;
                        const double sent_wall = answered_at - delays[count - 1] / 1000.0;
                        const time_t whole = (time_t)sent_wall;
                        struct tm local;
                        localtime_r(&whole, &local);
                        fprintf(stderr, "slow %.1f ms from %02d:%02d:%02d.%03d\n", delays[count - 1],
                                local.tm_hour, local.tm_min, local.tm_sec,
                                (int)((sent_wall - (double)whole) * 1000));
                    }
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c)) break;
    }
    const size_t answered = count;
    if (waiting) {
        if (count == capacity) delays = realloc(delays, (capacity + 1) * sizeof *delays);
        delays[count++] = now_ms() - sent_at;
    }
    if (count == 0) {
        printf("pings 0 answered 0 longest 0 p99 0 median 0\n");
        return 0;
    }
    qsort(delays, count, sizeof *delays, by_value);
    printf("pings %zu answered %zu longest %.1f p99 %.1f median %.1f\n", count, answered,
           delays[count - 1], delays[(size_t)(count * 0.99)], delays[count / 2]);
    free(delays);
    xcb_disconnect(c);
    return 0;
}
