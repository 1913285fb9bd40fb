#include "app/PlatformWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <xcb/screensaver.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

PsMainWindowGetter mainWindowGetter = nullptr;
PsScreenAreaReader screenAreaReader = nullptr;
QRect desktopRect;
uint64 desktopRectTime = 0;
uint64 lastUserAction = 0;

QWidget *mainWindow() { return mainWindowGetter ? mainWindowGetter() : nullptr; }

QRect screenArea(QWidget *window) {
    QScreen *screen = nullptr;
    if (window && window->windowHandle()) screen = window->windowHandle()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The X server's idle time, on a connection of its own opened once for the display that
// DISPLAY names and kept: where nothing tells of input the idle check asks every 900 ms while
// the user is away, and a new connection each time cost about ten blocking round trips to the
// server. The toolkit's own connection is not used: its reader thread would wake for every
// reply too.
//
// While the server has the SYNC extension's IDLETIME counter, an alarm on it tells of the
// first input after an answer (the counter falls back to 0), and until then the idle time is
// the answer plus the time since it: the server is asked again only once input has come,
// which the alarm's event, read without waiting, says. A watch for input (watch()) reads that
// event as it arrives on the connection's socket, so the away state needs no ticks at all.
class XIdleClock {
public:
    ~XIdleClock() { close(); }

    // The idle time in ms; nothing without a display or its screen-saver extension.
    std::optional<uint64> idleMs() {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty()) {
            close();
            return std::nullopt;
        }
        if (display != _display || (_connection && xcb_connection_has_error(_connection))) {
            close();
        }
        // A kept connection to a server that has gone fails its question: then once more on
        // a new one, to the server that may have come in its place.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!_connection && !open(display)) return std::nullopt;
            if (!_screenSaver) return std::nullopt;
            const uint64 now = getms(true);
            if (_armed && noInputSinceAnswer() && now >= _answeredAt) {
                return _answer + (now - _answeredAt);
            }
            // The alarm is set before the question: the server handles both in turn, so input
            // before the alarm is in the answer and input after it fires the alarm.
            arm();
            if (xcb_screensaver_query_info_reply_t *info = xcb_screensaver_query_info_reply(
                    _connection, xcb_screensaver_query_info(_connection, _root), nullptr)) {
                _answer = info->ms_since_user_input;
                _answeredAt = now;
                _armed = _alarm != XCB_NONE;
                free(info);
                return _answer;
            }
            close();
        }
        return std::nullopt;
    }

    // Calls `onInput` at the alarm's first event after the last answer, which it takes now
    // (or keeps, while no input came since): false without an armed alarm, or when input
    // came already.
    bool watch(PsInputCallback onInput) {
        stopWatch();
        if (!idleMs() || !_armed || !noInputSinceAnswer()) return false;
        _onInput = std::move(onInput);
        // Parented to the application, so it goes with it rather than after it.
        _notifier = new QSocketNotifier(xcb_get_file_descriptor(_connection), QSocketNotifier::Read,
                                        QCoreApplication::instance());
        QObject::connect(_notifier, &QSocketNotifier::activated, [this] {
            if (noInputSinceAnswer()) return;
            PsInputCallback call = std::move(_onInput);
            stopWatch();
            if (call) call();
        });
        return true;
    }

    void stopWatch() {
        delete _notifier.data();
        _notifier = nullptr;
        _onInput = nullptr;
    }

private:
    bool open(const QByteArray &display) {
        int screenNumber = 0;
        xcb_connection_t *connection = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        _connection = connection;
        _display = display;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        _root = screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
        // Each extension asked and waited for in turn, the second only when the first is
        // there: one wait more, once for the connection. Not xcb_prefetch_extension_data, which
        // would ask both at once: it releases libxcb's lock by a tail call, which returns here,
        // and the ThreadSanitizer build, which leaves the locks libxcb takes to libxcb
        // (bench/coldstart_tsan.supp), then sees a lock released here that nobody took.
        const xcb_query_extension_reply_t *saver =
            xcb_get_extension_data(connection, &xcb_screensaver_id);
        _screenSaver = _root != XCB_WINDOW_NONE && saver && saver->present;
        if (!_screenSaver) return true;
        const xcb_query_extension_reply_t *sync = xcb_get_extension_data(connection, &xcb_sync_id);
        if (sync && sync->present) findIdleCounter(sync->first_event);
        return true;
    }

    // The IDLETIME system counter, once the extension is initialised (its first request must
    // be the version handshake).
    void findIdleCounter(uint8_t firstEvent) {
        const xcb_sync_initialize_cookie_t version = xcb_sync_initialize(_connection, 3, 1);
        const xcb_sync_list_system_counters_cookie_t list =
            xcb_sync_list_system_counters(_connection);
        free(xcb_sync_initialize_reply(_connection, version, nullptr));
        xcb_sync_list_system_counters_reply_t *counters =
            xcb_sync_list_system_counters_reply(_connection, list, nullptr);
        if (!counters) return;
        // Read from the reply's bytes: on the wire a counter's name follows its 14 bytes at
        // once, where the binding's iterator reads it after a padded 16.
        const auto *bytes = reinterpret_cast<const uint8_t *>(counters + 1);
        const size_t size = size_t(counters->length) * 4;
        size_t at = 0;
        for (uint32_t i = 0; i < counters->counters_len && at + 14 <= size; ++i) {
            uint32_t counter = 0;
            uint16_t nameSize = 0;
            memcpy(&counter, bytes + at, sizeof counter);
            memcpy(&nameSize, bytes + at + 12, sizeof nameSize);
            if (at + 14 + nameSize > size) break;
            const QByteArray name(reinterpret_cast<const char *>(bytes + at + 14), nameSize);
            if (name == "IDLETIME") {
                _idleCounter = counter;
                _alarmEvent = uint8_t(firstEvent + XCB_SYNC_ALARM_NOTIFY);
                break;
            }
            at += (14 + nameSize + 3) & ~size_t(3);
        }
        free(counters);
    }

    // Sets the alarm going before each question: it fires when the counter falls from 1 ms or
    // more to below it, which input does (a change sets going again one that has fired).
    void arm() {
        if (!_idleCounter) return;
        const xcb_sync_int64_t one{0, 1};
        xcb_void_cookie_t request{};
        if (!_alarm) {
            _alarm = xcb_generate_id(_connection);
            xcb_sync_create_alarm_value_list_t alarm{};
            alarm.counter = _idleCounter;
            alarm.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
            alarm.value = one;
            alarm.testType = XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
            alarm.delta = xcb_sync_int64_t{0, 0};
            alarm.events = 1;
            request = xcb_sync_create_alarm_aux(_connection, _alarm,
                                                XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE |
                                                    XCB_SYNC_CA_VALUE | XCB_SYNC_CA_TEST_TYPE |
                                                    XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS,
                                                &alarm);
        } else {
            xcb_sync_change_alarm_value_list_t alarm{};
            alarm.value = one;
            request = xcb_sync_change_alarm_aux(_connection, _alarm, XCB_SYNC_CA_VALUE, &alarm);
        }
        _armedBy = request.sequence;
    }

    // Reads what the server has sent meanwhile, without waiting. The alarm's event sent after
    // the server set it going, or an error (the alarm refused), means the last answer no
    // longer holds; an event from before it is of input that the answer has seen.
    bool noInputSinceAnswer() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == 0) {
                _armed = false;
            } else if (type == _alarmEvent) {
                const auto *alarm = reinterpret_cast<xcb_sync_alarm_notify_event_t *>(event);
                if (alarm->alarm == _alarm && alarm->state != XCB_SYNC_ALARMSTATE_DESTROYED &&
                    int32_t(event->full_sequence - _armedBy) >= 0) {
                    _armed = false;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(_connection)) _armed = false;
        return _armed;
    }

    void close() {
        stopWatch();
        if (_connection) xcb_disconnect(_connection);
        _connection = nullptr;
        _display.clear();
        _root = XCB_WINDOW_NONE;
        _screenSaver = false;
        _idleCounter = XCB_NONE;
        _alarmEvent = 0;
        _alarm = XCB_NONE;
        _armedBy = 0;
        _armed = false;
    }

    QByteArray _display;
    xcb_connection_t *_connection = nullptr;
    xcb_window_t _root = XCB_WINDOW_NONE;
    bool _screenSaver = false;
    xcb_sync_counter_t _idleCounter = XCB_NONE;
    uint8_t _alarmEvent = 0;
    xcb_sync_alarm_t _alarm = XCB_NONE;
    // The request that last set the alarm going.
    unsigned int _armedBy = 0;
    // The alarm watches for input since the answer, given at `_answeredAt` (getms).
    bool _armed = false;
    uint64 _answer = 0;
    uint64 _answeredAt = 0;
    QPointer<QSocketNotifier> _notifier;
    PsInputCallback _onInput;
};

XIdleClock &xIdleClock() {
    static XIdleClock clock;
    return clock;
}

std::optional<uint64> xIdleTime() { return xIdleClock().idleMs(); }

bool xWatchForInput(PsInputCallback onInput) { return xIdleClock().watch(std::move(onInput)); }

PsInputWatcher inputWatcher = nullptr;

} // namespace

bool psCompositingActive() {
    // Without an X display (Wayland, the offscreen platform) the platform composes itself.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    // A connection of its own through xcb alone: Xlib's display would load locale modules
    // that it never frees.
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;
    }
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>" while it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool active = false;
    if (xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
            nullptr)) {
        if (atom->atom != XCB_ATOM_NONE) {
            if (xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr)) {
                active = owner->owner != XCB_WINDOW_NONE;
                free(owner);
            }
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return active;
}

void psSetMainWindowGetter(PsMainWindowGetter getter) { mainWindowGetter = getter; }

void psSetScreenAreaReader(PsScreenAreaReader reader) {
    screenAreaReader = reader;
    desktopRectTime = 0;
    desktopRect = QRect();
}

QRect psDesktopRect() {
    const uint64 now = getms(true);
    if (now > desktopRectTime + 1000 || now < desktopRectTime || desktopRect.isNull()) {
        desktopRectTime = now;
        desktopRect = (screenAreaReader ? screenAreaReader : screenArea)(mainWindow());
    }
    return desktopRect;
}

// New flags for a window. A shown one keeps its native window and is never hidden: the
// widget's own setWindowFlags hides it first, which closes a pop-up (and a pop-up menu deletes
// itself when hidden), so there the native window takes the flags itself.
namespace {

void setWindowFlagsInPlace(QWidget *w, Qt::WindowFlags flags) {
    if (flags == w->windowFlags()) return;
    QWindow *native = w->isVisible() ? w->windowHandle() : nullptr;
    if (native) {
        w->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        w->setWindowFlags(flags);
    }
}

} // namespace

void psShowOverAll(QWidget *w, bool canActivate) {
    if (!w) return;
    Qt::WindowFlags flags = w->windowFlags() | Qt::WindowStaysOnTopHint;
    if (!canActivate) flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlagsInPlace(w, flags);
}

void psBringToBack(QWidget *w) {
    if (!w) return;
    setWindowFlagsInPlace(w, w->windowFlags() &
                                 ~(Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
}

void psActivateProcess(uint64 pid) {
    if (pid) return;
    if (QWidget *window = mainWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void psUpdateOverlayed(QWidget *) {}

void psUserActionDone() { lastUserAction = getms(true); }

bool psIdleSupported() { return xIdleTime().has_value(); }

uint64 psIdleTime() {
    if (const std::optional<uint64> ms = xIdleTime()) return *ms;
    return getms(true) - lastUserAction;
}

bool psWatchForInput(PsInputCallback onInput) {
    if (inputWatcher) return inputWatcher(std::move(onInput));
    return xWatchForInput(std::move(onInput));
}

void psStopInputWatch() {
    if (inputWatcher) {
        inputWatcher(nullptr);
        return;
    }
    xIdleClock().stopWatch();
}

PsInputWatcher psSetInputWatcher(PsInputWatcher watcher) {
    return std::exchange(inputWatcher, watcher);
}
