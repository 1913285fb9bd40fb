#include "JxLogger.h"

#include <QDateTime>
#include <QFile>
#include <QVector>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Appends the text in UTF-8; nearly every trace line is ASCII, which is copied byte by byte.
void appendUtf8(QByteArray &out, const QString &text) {
    const int size = text.size();
    const auto *chars = reinterpret_cast<const ushort *>(text.constData());
    const int at = out.size();
    out.resize(at + size);
    char *to = out.data() + at;
    // Copied while it is ASCII, in one pass: sixteen characters at a time where the
    // processor allows.
    int ascii = 0;
#ifdef __SSE2__
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; ascii + 16 <= size; ascii += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + ascii));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + ascii + 8));
        const __m128i beyond = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + ascii), _mm_packus_epi16(a, b));
    }
#endif
    for (; ascii < size && chars[ascii] < 0x80; ++ascii) to[ascii] = char(chars[ascii]);
    if (ascii < size) {
        out.resize(at + ascii);
        out += QStringRef(&text, ascii, size - ascii).toUtf8();
    }
}

const char *typeNameText(JxLogger::MessageType type) {
    switch (type) {
    case JxLogger::DebugMessage: return "DEBUG";
    case JxLogger::InformationMessage: return "INFO";
    case JxLogger::WarningMessage: return "WARNING";
    case JxLogger::ReceivedMessage: return "RECEIVED";
    case JxLogger::SentMessage: return "SENT";
    default: return "";
    }
}

} // namespace

// The thread that writes the file lines. Each line is put into a buffer as its bytes when it
// is logged (with the time it was logged); the writer takes the buffer and gives back the
// one it wrote, so no line's memory is made on one thread and freed on the other. A
// reopening (a new path, a new logging type, reopen) closes the buffer where it is logged,
// so every line goes to the file that was current then.
class JxLogger::FileWriter {
public:
    explicit FileWriter(const QString &path) : m_path(path), m_thread([this] { run(); }) {}

    ~FileWriter() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        closeFile();
    }

    void add(qint64 msSinceEpoch, MessageType type, const QString &text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffer += dateText(msSinceEpoch);
        m_buffer += ' ';
        m_buffer += typeNameText(type);
        m_buffer += ' ';
        appendUtf8(m_buffer, text);
        m_buffer += '\n';
        ++m_added;
        wakeLocked();
    }

    void reopen(const QString &path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed.append(Segment{std::move(m_buffer), path});
        m_buffer = QByteArray();
        ++m_added;
        wakeLocked();
    }

    void flush() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const quint64 target = m_added;
        if (m_done >= target) return;
        ++m_flushing;
        m_wake.notify_one();
        m_written.wait(lock, [&] { return m_done >= target; });
        --m_flushing;
    }

private:
    // The lines logged before a reopening, and the path it opens.
    struct Segment {
        QByteArray bytes;
        QString path;
    };

    // The lines that come this soon after the first of a burst are written with it.
    static constexpr auto kGather = std::chrono::milliseconds(2);
    // A burst this large is written without waiting for more.
    static constexpr int kGatherBytes = 256 * 1024;
    // The room a written block keeps for the next swap.
    static constexpr int kKeptBytes = 2 * kGatherBytes;

    bool pendingLocked() const { return !m_buffer.isEmpty() || !m_closed.isEmpty(); }

    // With the mutex held. A writer gathering a burst is not woken for each line: it takes
    // them all when its pause ends.
    void wakeLocked() {
        if (m_waiting || m_buffer.size() >= kGatherBytes) {
            m_waiting = false;
            m_wake.notify_one();
        }
    }

    void run() {
        QByteArray bytes;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            while (!pendingLocked() && !m_stop && m_done == m_added) {
                m_waiting = true;
                m_wake.wait(lock);
            }
            m_waiting = false;
            if (!pendingLocked() && m_done == m_added) return; // stopped, all written
            m_wake.wait_for(lock, kGather, [&] {
                return m_stop || m_flushing > 0 || m_buffer.size() >= kGatherBytes;
            });
            QVector<Segment> closed;
            closed.swap(m_closed);
            bytes.swap(m_buffer);
            const quint64 taken = m_added;
            lock.unlock();
            for (Segment &segment : closed) {
                writeOut(segment.bytes);
                closeFile();
                m_failed = false;
                m_path = segment.path;
            }
            writeOut(bytes);
            // The block stays for the next swap, unless a large burst (a first sign-in's
            // answer of ten thousand friends is one line of megabytes) grew it well beyond
            // what the gathering needs: both blocks would keep that room for the session.
            if (bytes.capacity() > kKeptBytes) bytes = QByteArray();
            else bytes.resize(0);
            lock.lock();
            m_done = taken;
            m_written.notify_all();
        }
    }

    // The local date and time of the line's second in the toolkit's text form, made again
    // only when the second changes: turning every line's time into local time and text cost
    // more than the rest of writing it. With the mutex held.
    const QByteArray &dateText(qint64 ms) {
        const qint64 second = ms / 1000;
        if (second != m_dateSecond || m_date.isEmpty()) {
            m_dateSecond = second;
            m_date = QDateTime::fromSecsSinceEpoch(second).toString().toUtf8();
        }
        return m_date;
    }

    // The writing thread's own.
    void writeOut(const QByteArray &out) {
        if (out.isEmpty()) return;
        if (m_fd < 0 && !m_failed) {
            // Created when missing; a failed open is not tried again until a reopening.
            m_fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            m_failed = m_fd < 0;
        }
        const char *at = out.constData();
        qint64 left = m_fd >= 0 ? out.size() : 0;
        while (left > 0) {
            const ssize_t n = ::write(m_fd, at, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += n;
            left -= n;
        }
    }

    void closeFile() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    QString m_path;
    int m_fd = -1;
    bool m_failed = false;

    // Shared, under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    QByteArray m_buffer;
    QVector<Segment> m_closed;
    qint64 m_dateSecond = 0;
    QByteArray m_date;
    quint64 m_added = 0;
    quint64 m_done = 0;
    int m_flushing = 0;
    bool m_waiting = false;
    bool m_stop = false;
    std::thread m_thread;
};

JxLogger::JxLogger(QObject *parent)
    : QObject(parent), m_logFilePath(QStringLiteral("JxClientLog.log")) {
    // Loggables on other threads reach the logger through queued connections.
    qRegisterMetaType<JxLogger::MessageType>("JxLogger::MessageType");
}

JxLogger::~JxLogger() = default;

JxLogger *JxLogger::getLogger() {
    static JxLogger *const logger = [] {
        auto *made = new JxLogger(nullptr);
        // It lives until the process ends: what it still holds then is written first.
        std::atexit([] { JxLogger::getLogger()->flush(); });
        return made;
    }();
    return logger;
}

QString JxLogger::traceFilePath(const QString &workingDir, const QDateTime &localTime) {
    const QDate date = localTime.date();
    return workingDir + QStringLiteral("DebugLogs/xmpp_%1_%2_%3_%4.txt")
                            .arg(date.year())
                            .arg(date.month())
                            .arg(date.day())
                            .arg(localTime.time().hour());
}

JxLogger::LoggingType JxLogger::loggingType() const { return m_loggingType; }

void JxLogger::setLoggingType(LoggingType type) {
    if (type == m_loggingType) return;
    m_loggingType = type;
    reopen();
}

QString JxLogger::logFilePath() const { return m_logFilePath; }

void JxLogger::setLogFilePath(const QString &path) {
    if (path == m_logFilePath) return;
    m_logFilePath = path;
    reopen();
}

JxLogger::MessageTypes JxLogger::messageTypes() const { return m_messageTypes; }
void JxLogger::setMessageTypes(MessageTypes types) { m_messageTypes = types; }

QString JxLogger::typeName(MessageType type) { return QString::fromLatin1(typeNameText(type)); }

void JxLogger::setGauge(const QString &, double) {}
void JxLogger::updateCounter(const QString &, qint64) {}

void JxLogger::log(JxLogger::MessageType type, const QString &text) {
    if ((m_messageTypes & type) != MessageTypes(type)) return;

    auto formatted = [&]() -> QString {
        return QDateTime::currentDateTime().toString() + QLatin1Char(' ') + typeName(type) +
               QLatin1Char(' ') + text;
    };
    switch (m_loggingType) {
    case FileLogging: {
        if (!m_writer) m_writer.reset(new FileWriter(m_logFilePath));
        m_writer->add(QDateTime::currentMSecsSinceEpoch(), type, text);
        break;
    }
    case StdoutLogging: std::cout << formatted().toLocal8Bit().constData() << std::endl; break;
    case SignalLogging: emit message(type, text); break;
    default: break;
    }
}

void JxLogger::reopen() {
    // The file is closed after the lines logged so far; the next line opens the path set now.
    if (m_writer) m_writer->reopen(m_logFilePath);
}

void JxLogger::flush() {
    if (m_writer) m_writer->flush();
}
