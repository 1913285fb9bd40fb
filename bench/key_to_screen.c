/* How long a key typed into a window takes to reach the screen, measured from outside while
 * the program works: the time from a key sent through the X server's test extension (as a
 * keyboard would) until the pixels of a given area of the window change on the X server,
 * which is when the program has drawn the typed character.
 *
 * It first clicks a point of the window (a chat row, say) until the area shows something
 * (more than one colour: the message field of the opened chat), then over and over:
 *   - watches the area for a while (learn ms, longer than a blinking cursor's period) and
 *     ignores every pixel that changed meanwhile (the cursor), keeping the last look as the
 *     area before the key;
 *   - sends the key (x and BackSpace in turn, so that the field ends as it began) and reads
 *     the area every millisecond until a pixel that was steady differs.
 * Types at most the keys given (each key keeps the program busy for a moment, and a program
 * kept busy never looks done), waits until its seconds given have passed or it is sent SIGTERM
 * or SIGINT, then prints
 *   opened <ms> keys <n> drawn <n> first <ms> longest <ms> median <ms>
 * A key still not drawn at the end counts with the time it has waited. Each key's time is also
 * told on standard error, with the wall-clock time it was sent.
 *
 *   key_to_screen <window id> <seconds> <keys> <click x> <click y> <x> <y> <width> <height>
 *                 [learn ms, default 1100] [pause ms between keys, default 200]
 * Coordinates are the window's own. Built by bench/program_scale.sh:
 * cc -O2 key_to_screen.c -lxcb -lxcb-xtest -o key_to_screen
 */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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

static void sleep_ms(double ms) {
    if (ms <= 0) return;
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

static void wall_clock(char *out, size_t size) {
    struct timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    struct tm local;
    localtime_r(&wall.tv_sec, &local);
    snprintf(out, size, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
             (int)(wall.tv_nsec / 1000000));
}

typedef struct {
    xcb_connection_t *c;
    xcb_window_t window;
    int16_t x, y;
    uint16_t width, height;
    size_t bytes;
} area_t;

/* The area's pixels as the X server holds them now, into `out` (area->bytes); 0 when the
 * window is gone or off the screen. */
static int read_area(const area_t *a, uint8_t *out) {
    xcb_get_image_reply_t *r =
        xcb_get_image_reply(a->c,
                            xcb_get_image(a->c, XCB_IMAGE_FORMAT_Z_PIXMAP, a->window, a->x, a->y,
                                          a->width, a->height, ~0u),
                            NULL);
    if (!r) return 0;
    const int length = xcb_get_image_data_length(r);
    const int ok = length > 0 && (size_t)length == a->bytes;
    if (ok) memcpy(out, xcb_get_image_data(r), a->bytes);
    free(r);
    return ok;
}

/* Whether the area shows more than one colour (four bytes a pixel at depth 24). */
static int drawn(const uint8_t *pixels, size_t bytes) {
    for (size_t i = 4; i + 3 < bytes; i += 4)
        if (memcmp(pixels, pixels + i, 3) != 0) return 1;
    return 0;
}

static xcb_keycode_t keycode_of(xcb_connection_t *c, xcb_keysym_t keysym) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, (uint8_t)count), NULL);
    if (!r) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t found = 0;
    for (int k = 0; k < count && !found; ++k) {
        for (int s = 0; s < r->keysyms_per_keycode; ++s) {
            if (syms[k * r->keysyms_per_keycode + s] == keysym) {
                found = (xcb_keycode_t)(setup->min_keycode + k);
                break;
            }
        }
    }
    free(r);
    return found;
}

static void press(xcb_connection_t *c, xcb_keycode_t key) {
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

static void click(xcb_connection_t *c, xcb_window_t window, int x, int y) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, (int16_t)x, (int16_t)y), NULL);
    if (!t) return;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, t->dst_x, t->dst_y, 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    free(t);
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc < 10) {
        fprintf(stderr, "usage: key_to_screen <window id> <seconds> <keys> <click x> <click y>"
                        " <x> <y> <width> <height> [learn ms] [pause ms]\n");
        return 2;
    }
    const double seconds = atof(argv[2]);
    const size_t most = (size_t)atoi(argv[3]);
    const int click_x = atoi(argv[4]), click_y = atoi(argv[5]);
    const double learn = argc > 10 ? atof(argv[10]) : 1100.0;
    const double pause_ms = argc > 11 ? atof(argv[11]) : 200.0;
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    area_t a;
    a.c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(a.c)) {
        fprintf(stderr, "key_to_screen: no X display\n");
        return 2;
    }
    a.window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    a.x = (int16_t)atoi(argv[6]);
    a.y = (int16_t)atoi(argv[7]);
    a.width = (uint16_t)atoi(argv[8]);
    a.height = (uint16_t)atoi(argv[9]);
    a.bytes = (size_t)a.width * a.height * 4;
    const xcb_keycode_t keys[2] = {keycode_of(a.c, 'x'), keycode_of(a.c, 0xff08 /* BackSpace */)};
    if (!keys[0] || !keys[1]) {
        fprintf(stderr, "key_to_screen: no key codes for x and BackSpace\n");
        return 2;
    }
    uint8_t *before = malloc(a.bytes), *look = malloc(a.bytes), *moving = malloc(a.bytes);
    const double start = now_ms();
    const double end = start + seconds * 1000.0;

    /* The chat opens: click until the area is drawn, again every 2 s. */
    double opened = -1, clicked = 0;
    while (!stop && now_ms() < end) {
        if (now_ms() - clicked >= 2000) {
            click(a.c, a.window, click_x, click_y);
            clicked = now_ms();
        }
        if (read_area(&a, look) && drawn(look, a.bytes)) {
            opened = now_ms() - start;
            break;
        }
        sleep_ms(5);
    }
    if (opened < 0) {
        fprintf(stderr, "key_to_screen: the area never showed anything after the clicks\n");
        printf("opened -1 keys 0 drawn 0 first 0 longest 0 median 0\n");
        return 1;
    }

    size_t capacity = 256, count = 0, answered = 0;
    double *delays = malloc(capacity * sizeof *delays);
    double first = -1;
    while (!stop && now_ms() < end && count < most) {
        /* What the area shows before the key, and which of its pixels move by themselves. */
        if (!read_area(&a, before)) break;
        memset(moving, 0, a.bytes);
        const double learn_end = now_ms() + learn;
        while (!stop && now_ms() < learn_end) {
            sleep_ms(10);
            if (!read_area(&a, look)) break;
            for (size_t i = 0; i < a.bytes; ++i)
                if (look[i] != before[i]) moving[i] = 1;
        }
        if (stop) break;
        /* The last look is the starting point, the moving pixels aside. */
        memcpy(before, look, a.bytes);
        char sent[16];
        wall_clock(sent, sizeof sent);
        const double t0 = now_ms();
        press(a.c, keys[count % 2]);
        double delay = -1;
        while (!stop && now_ms() < end + 60000.0) {
            if (!read_area(&a, look)) break;
            size_t i = 0;
            while (i < a.bytes && (moving[i] || look[i] == before[i])) ++i;
            if (i < a.bytes) {
                delay = now_ms() - t0;
                break;
            }
            sleep_ms(1);
        }
        if (count == capacity) delays = realloc(delays, (capacity *= 2) * sizeof *delays);
        if (delay < 0) {
            delays[count++] = now_ms() - t0;
            fprintf(stderr, "key %zu from %s not drawn after %.1f ms\n", count, sent,
                    delays[count - 1]);
            break;
        }
        delays[count++] = delay;
        ++answered;
        if (first < 0) first = delay;
        fprintf(stderr, "key %zu from %s drawn in %.1f ms\n", count, sent, delay);
        sleep_ms(pause_ms);
    }
    while (!stop && now_ms() < end) sleep_ms(20);
    if (count == 0) {
        printf("opened %.0f keys 0 drawn 0 first 0 longest 0 median 0\n", opened);
        return 0;
    }
    if (first < 0) first = delays[0];
    qsort(delays, count, sizeof *delays, by_value);
    printf("opened %.0f keys %zu drawn %zu first %.1f longest %.1f median %.1f\n", opened, count,
           answered, first, delays[count - 1], delays[count / 2]);
    free(delays);
    free(before);
    free(look);
    free(moving);
    xcb_disconnect(a.c);
    return 0;
}
