#pragma once

// The foundation's basic types, clocks, single-shot timer, digests and random bytes.

#include <QPointer>
#include <QTimer>
#include <QtGlobal>

class QString;

typedef qint8 int8;
typedef quint8 uint8;
typedef qint16 int16;
typedef quint16 uint16;
typedef qint32 int32;
typedef quint32 uint32;
typedef qint64 int64;
typedef quint64 uint64;

// ---- Time ----------------------------------------------------------------------------

// Wall-clock seconds since 1970-01-01 00:00:00 UTC, truncated to 32 bits.
int32 unixtime();
// Wall-clock milliseconds since 1970-01-01 00:00:00 UTC.
int64 unixtimeMs();

// Milliseconds on the monotonic clock since the program was loaded. The argument is
// accepted for the callers' convenience and changes nothing. Never goes backwards, on
// any thread; takes no lock and allocates nothing.
uint64 getms(bool checked = false);

// Where unixtime() and getms() read the time. The process uses the system clocks; a test
// installs its own source (tests/support/fakes/FakeClock.h) to move time by hand. The
// source is read through one atomic pointer, so getms() still takes no lock.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint64 monotonicMs() = 0;
    virtual int32 unixSeconds() = 0;
    // A source that keeps whole seconds only gives their start.
    virtual int64 unixMs() { return int64(unixSeconds()) * 1000; }
    // Milliseconds of a clock that runs on while the machine sleeps, where the monotonic one
    // stops; checkSleep() notices a sleep by the first getting ahead of the second. A source
    // without such a clock gives its wall clock.
    virtual int64 sleepingMs() { return unixMs(); }
};

// Installs `source` (nullptr: the system clocks again) and returns the one it replaces.
ClockSource *setClockSource(ClockSource *source);

// ---- Sleep of the machine -------------------------------------------------------------

// While the machine sleeps (a suspend on Linux) the monotonic clock stands still, and with it
// the toolkit's timers: a timer armed before the sleep would fire late by the time slept.
// checkSleep() compares the monotonic clock with one that runs on through a sleep (the boot
// clock; a test source's wall clock): when that one got more than a second ahead since the
// last check, the machine slept, and from then on getms() counts the time slept as well, so
// that a due time taken on getms() before the sleep has passed when it should have. True
// when it noticed a sleep; whoever polls it then tells the timers (adjustSingleTimers()).
// Any thread; no lock.
bool checkSleep();
// The milliseconds of sleep that getms() adds for the installed clock source.
uint64 sleptMs();

// The object whose signal adjustSingleTimers() every SingleTimer follows: the application
// object, which emits it after checkSleep() noticed a sleep. A timer connects to it on its
// first start while one is set. Returns the object it replaces.
QObject *setSingleTimerAdjuster(QObject *adjuster);
QObject *singleTimerAdjuster();

// A parentless single-shot timer that keeps its due time across a sleep of the machine.
// start() on a running timer restarts it with the new interval; timeout() then fires once.
// start() remembers the due time on getms(); adjust(), which the adjuster's signal reaches,
// fires a running timer at once when that time has passed and otherwise restarts it for the
// time left.
class SingleTimer : public QTimer {
    Q_OBJECT

public:
    SingleTimer();

    // getms() at which a timer started last is due.
    uint64 dueTime() const { return _due; }

public slots:
    void start(int msec);
    void adjust();

private:
    uint64 _due = 0;
    QPointer<QObject> _adjusterFollowed;
};

// ---- Crypto library start-up ---------------------------------------------------------

// Created once, first thing in the process entry, and destroyed when it returns. Makes
// sure the random pool is seeded; memset_rand refuses to work before it exists.
class InitOpenSSL {
public:
    InitOpenSSL();
    ~InitOpenSSL();

    InitOpenSSL(const InitOpenSSL &) = delete;
    InitOpenSSL &operator=(const InitOpenSSL &) = delete;
};

// Fills len bytes with cryptographically strong random bytes. A buffer is never left
// unfilled: when called before InitOpenSSL, or when the generator fails, the error is
// logged and the process ends with status -1.
void memset_rand(void *data, uint32 len);

template <typename T>
inline T rand_value() {
    T result;
    memset_rand(&result, sizeof(result));
    return result;
}

// ---- Digests -------------------------------------------------------------------------

// CRC-32 as zlib computes it (reflected 0x04C11DB7, init and final XOR 0xFFFFFFFF).
int32 hashCrc32(const void *data, uint32 len);

// 20-byte SHA-1 / 32-byte SHA-256 digest written to dest; dest is returned.
int32 *hashSha1(const void *data, uint32 len, void *dest);
int32 *hashSha256(const void *data, uint32 len, void *dest);

// An MD5 computation fed in pieces of any size.
class HashMd5 {
public:
    explicit HashMd5(const void *input = nullptr, uint32 length = 0);

    void feed(const void *input, uint32 length);

    // Finishes on the first call; later calls return the same 16 bytes and bytes fed
    // after it are ignored.
    int32 *result();

private:
    void init();
    void finalize();
    void transform(const uchar *block);

    bool _finalized;
    uchar _buffer[64];
    uint32 _count[2];
    uint32 _state[4];
    uchar _digest[16];
};

// 16-byte MD5 digest written to dest; dest is returned.
int32 *hashMd5(const void *data, uint32 len, void *dest);

// The 16 digest bytes as 32 lower-case hexadecimal characters; no terminating zero.
char *hashMd5Hex(const int32 *hashmd5, void *dest);

// 32 lower-case hex digits of the MD5 of the text's local 8-bit bytes. The two agree;
// one is computed by the toolkit, the other by OpenSSL.
QString md5String(const QString &text);
QString hashMd5String(const QString &text);
