#include "core/types.h"

#include "core/logs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <time.h>
#include <unistd.h>

namespace {

// The clock base: the monotonic counter's value when the program was loaded, and the
// length of one tick in milliseconds. The counter is CLOCK_MONOTONIC read in nanoseconds.
uint64 _msStart = 0;
double _msFreq = 0.;

std::atomic<bool> _sslInited{false};

uint64 monotonicTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64(ts.tv_sec) * 1000000000ULL + uint64(ts.tv_nsec);
}

// The boot clock (CLOCK_BOOTTIME) runs on while the machine is suspended, where the monotonic
// one stands still; unlike the wall clock, setting the time does not move it.
int64 bootMs() {
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64(ts.tv_sec) * 1000 + int64(ts.tv_nsec) / 1000000;
}

// What checkSleep() keeps for one clock: the running clock's lead over the monotonic one at
// the last check, and the sleep found so far. One set for the system clocks, one for an
// installed source (emptied at each install), so a test's clock never moves the process's.
constexpr int64 kNoLead = std::numeric_limits<int64>::min();
// A lead that grew by more than this since the last check is a sleep, not the drift of two
// clocks read one after the other.
constexpr int64 kSleepThresholdMs = 1000;

struct SleepState {
    std::atomic<int64> lead{kNoLead};
    std::atomic<uint64> slept{0};
};
SleepState _systemSleep;
SleepState _sourceSleep;

bool takeClockBase() {
    _msFreq = 1. / 1000000.; // one tick is one nanosecond
    _msStart = monotonicTicks();
    srand(uint32(_msStart & 0xFFFFFFFFULL));
    // A suspend between the load and the first check counts too.
    _systemSleep.lead.store(bootMs());
    return true;
}

void ensureClockBase() {
    static const bool taken = takeClockBase();
    (void)taken;
}

// Takes the clock base during static initialisation, before the process entry runs.
struct MsStarter {
    MsStarter() { getms(false); }
};
const MsStarter _msStarter;

} // namespace

namespace {

std::atomic<ClockSource *> _clockSource{nullptr};
std::atomic<QObject *> _singleTimerAdjuster{nullptr};

uint64 systemMonotonicMs() {
    ensureClockBase();
    const uint64 elapsed = monotonicTicks() - _msStart;
    return uint64(double(elapsed) * _msFreq);
}

} // namespace

ClockSource *setClockSource(ClockSource *source) {
    _sourceSleep.lead.store(kNoLead);
    _sourceSleep.slept.store(0);
    return _clockSource.exchange(source);
}

int32 unixtime() {
    if (ClockSource *source = _clockSource.load(std::memory_order_acquire))
        return source->unixSeconds();
    return int32(uint32(uint64(time(nullptr)) & 0xFFFFFFFFULL));
}

int64 unixtimeMs() {
    if (ClockSource *source = _clockSource.load(std::memory_order_acquire)) return source->unixMs();
    return QDateTime::currentMSecsSinceEpoch();
}

uint64 getms(bool) {
    if (ClockSource *source = _clockSource.load(std::memory_order_acquire))
        return source->monotonicMs() + _sourceSleep.slept.load(std::memory_order_acquire);
    return systemMonotonicMs() + _systemSleep.slept.load(std::memory_order_acquire);
}

bool checkSleep() {
    ClockSource *source = _clockSource.load(std::memory_order_acquire);
    SleepState &state = source ? _sourceSleep : _systemSleep;
    const int64 lead = source ? source->sleepingMs() - int64(source->monotonicMs())
                              : bootMs() - int64(systemMonotonicMs());
    // Every lead is taken once, so a sleep seen by two threads at once is counted once.
    const int64 last = state.lead.exchange(lead);
    if (last == kNoLead || lead - last <= kSleepThresholdMs) return false;
    const int64 slept = lead - last;
    state.slept.fetch_add(uint64(slept), std::memory_order_acq_rel);
    LOG_I(QStringLiteral("Clock: the machine slept for %1 s").arg(slept / 1000));
    return true;
}

uint64 sleptMs() {
    const bool source = _clockSource.load(std::memory_order_acquire) != nullptr;
    return (source ? _sourceSleep : _systemSleep).slept.load(std::memory_order_acquire);
}

QObject *setSingleTimerAdjuster(QObject *adjuster) {
    return _singleTimerAdjuster.exchange(adjuster);
}

QObject *singleTimerAdjuster() { return _singleTimerAdjuster.load(); }

SingleTimer::SingleTimer() : QTimer(nullptr) { setSingleShot(true); }

void SingleTimer::start(int msec) {
    QObject *adjuster = singleTimerAdjuster();
    if (adjuster && adjuster != _adjusterFollowed) {
        if (_adjusterFollowed) disconnect(_adjusterFollowed, nullptr, this, nullptr);
        connect(adjuster, SIGNAL(adjustSingleTimers()), this, SLOT(adjust()));
        _adjusterFollowed = adjuster;
    }
    _due = getms(true) + uint64(qMax(msec, 0));
    QTimer::start(msec);
}

void SingleTimer::adjust() {
    if (!isActive()) return;
    const uint64 now = getms(true);
    const uint64 left = now >= _due ? 0 : _due - now;
    // QTimer's own start: the due time stays what start() made it.
    QTimer::start(int(qMin<uint64>(left, uint64(std::numeric_limits<int>::max()))));
}

// ---- Crypto library start-up ---------------------------------------------------------

// OpenSSL 3 locks by itself, so no locking callbacks are registered; what is left is to
// make sure the random pool is ready before anything draws from it.
InitOpenSSL::InitOpenSSL() {
    if (!RAND_status()) {
        ensureClockBase();
        uchar seed[16];
        memcpy(seed, &_msStart, 8);
        memcpy(seed + 8, &_msFreq, 8);
        uchar digest[32];
        hashSha256(seed, sizeof(seed), digest);
        RAND_seed(digest, sizeof(digest));
        if (!RAND_status()) {
            LOG_E(QStringLiteral("ZVQ Error: Could not init OpenSSL rand, RAND_status() is 0.."));
        }
    }
    _sslInited = true;
}

InitOpenSSL::~InitOpenSSL() {
    // Nothing to tear down: the flag stays set, as the library stays usable.
}

void memset_rand(void *data, uint32 len) {
    if (!_sslInited) {
        LOG_E(QStringLiteral("Critical Error: memset_rand() called before OpenSSL init!"));
        _exit(-1);
    }
    if (!len) return;
    if (RAND_bytes(static_cast<uchar *>(data), int(len)) != 1) {
        // A buffer that was not filled must never be taken for random bytes.
        LOG_E(QStringLiteral("Critical Error: memset_rand() could not get random bytes!"));
        _exit(-1);
    }
}

// ---- Digests -------------------------------------------------------------------------

namespace {

uint32 reflect(uint32 value, int bits) {
    uint32 result = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & (1U << i)) result |= 1U << (bits - 1 - i);
    }
    return result;
}

struct Crc32Table {
    uint32 data[256];
    Crc32Table() {
        const uint32 poly = 0x04C11DB7U;
        for (uint32 i = 0; i < 256; ++i) {
            uint32 value = reflect(i, 8) << 24;
            for (int j = 0; j < 8; ++j) {
                value = (value & 0x80000000U) ? ((value << 1) ^ poly) : (value << 1);
            }
            data[i] = reflect(value, 32);
        }
    }
};

bool evpDigest(const EVP_MD *md, const void *data, uint32 len, void *dest) {
    unsigned int size = 0;
    return EVP_Digest(data, len, static_cast<uchar *>(dest), &size, md, nullptr) == 1;
}

} // namespace

int32 hashCrc32(const void *data, uint32 len) {
    static const Crc32Table _crc32Table;
    const uchar *buffer = static_cast<const uchar *>(data);
    uint32 crc = 0xFFFFFFFFU;
    for (uint32 i = 0; i < len; ++i) {
        crc = (crc >> 8) ^ _crc32Table.data[(crc & 0xFFU) ^ buffer[i]];
    }
    return int32(crc ^ 0xFFFFFFFFU);
}

int32 *hashSha1(const void *data, uint32 len, void *dest) {
    if (!evpDigest(EVP_sha1(), data, len, dest)) memset(dest, 0, 20);
    return static_cast<int32 *>(dest);
}

int32 *hashSha256(const void *data, uint32 len, void *dest) {
    if (!evpDigest(EVP_sha256(), data, len, dest)) memset(dest, 0, 32);
    return static_cast<int32 *>(dest);
}

// ---- MD5 ------------------------------------------------------------------------------

namespace {

inline uint32 rotl(uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

inline void decodeLE(uint32 *output, const uchar *input, int words) {
    for (int i = 0; i < words; ++i) {
        output[i] = uint32(input[i * 4]) | (uint32(input[i * 4 + 1]) << 8) |
                    (uint32(input[i * 4 + 2]) << 16) | (uint32(input[i * 4 + 3]) << 24);
    }
}

inline void encodeLE(uchar *output, const uint32 *input, int words) {
    for (int i = 0; i < words; ++i) {
        output[i * 4] = uchar(input[i] & 0xFF);
        output[i * 4 + 1] = uchar((input[i] >> 8) & 0xFF);
        output[i * 4 + 2] = uchar((input[i] >> 16) & 0xFF);
        output[i * 4 + 3] = uchar((input[i] >> 24) & 0xFF);
    }
}

const uint32 kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kMd5Shifts[4][4] = {
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
};

} // namespace

HashMd5::HashMd5(const void *input, uint32 length) {
    init();
    if (input && length > 0) feed(input, length);
}

void HashMd5::init() {
    _finalized = false;
    memset(_buffer, 0, sizeof(_buffer));
    _count[0] = _count[1] = 0;
    _state[0] = 0x67452301U;
    _state[1] = 0xefcdab89U;
    _state[2] = 0x98badcfeU;
    _state[3] = 0x10325476U;
    memset(_digest, 0, sizeof(_digest));
}

void HashMd5::feed(const void *input, uint32 length) {
    if (_finalized || !length) return;
    const uchar *bytes = static_cast<const uchar *>(input);

    uint32 index = (_count[0] >> 3) & 0x3F;
    const uint32 bitsLow = length << 3;
    if ((_count[0] += bitsLow) < bitsLow) ++_count[1];
    _count[1] += length >> 29;

    const uint32 firstPart = 64 - index;
    uint32 i = 0;
    if (length >= firstPart) {
        memcpy(&_buffer[index], bytes, firstPart);
        transform(_buffer);
        for (i = firstPart; i + 63 < length; i += 64) {
            transform(bytes + i);
        }
        index = 0;
    }
    memcpy(&_buffer[index], bytes + i, length - i);
}

int32 *HashMd5::result() {
    if (!_finalized) finalize();
    return reinterpret_cast<int32 *>(_digest);
}

void HashMd5::finalize() {
    static const uchar padding[64] = {0x80};

    uchar bits[8];
    encodeLE(bits, _count, 2);

    const uint32 index = (_count[0] >> 3) & 0x3F;
    const uint32 padLen = (index < 56) ? (56 - index) : (120 - index);
    feed(padding, padLen);
    feed(bits, 8);

    encodeLE(_digest, _state, 4);
    _finalized = true;
}

void HashMd5::transform(const uchar *block) {
    uint32 a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    uint32 x[16];
    decodeLE(x, block, 16);

    for (int i = 0; i < 64; ++i) {
        uint32 f;
        int g;
        const int round = i / 16;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const uint32 sum = a + f + kMd5Sines[i] + x[g];
        a = d;
        d = c;
        c = b;
        b = b + rotl(sum, kMd5Shifts[round][i % 4]);
    }

    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}

int32 *hashMd5(const void *data, uint32 len, void *dest) {
    HashMd5 md5(data, len);
    memcpy(dest, md5.result(), 16);
    return static_cast<int32 *>(dest);
}

char *hashMd5Hex(const int32 *hashmd5, void *dest) {
    static const char digits[] = "0123456789abcdef";
    const uchar *bytes = reinterpret_cast<const uchar *>(hashmd5);
    char *out = static_cast<char *>(dest);
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = digits[(bytes[i] >> 4) & 0x0F];
        out[i * 2 + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

QString md5String(const QString &text) {
    const QByteArray hash = QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Md5);
    return QString::fromLatin1(hash.toHex());
}

QString hashMd5String(const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    uchar digest[16];
    if (!evpDigest(EVP_md5(), bytes.constData(), uint32(bytes.size()), digest)) return QString();
    QString result;
    result.reserve(32);
    for (int i = 0; i < 16; ++i) {
        result += QString::asprintf("%02x", uint32(digest[i]));
    }
    return result;
}
