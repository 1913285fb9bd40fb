/*
 * Defines the two shared locks and the helpers for key indexes, byte comparison and wiping, free
 * file names and logging.
 */
#include "crypto/velsk.h"

#include "core/logs.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>

namespace Orvo {

std::mutex velskMutex;
std::mutex cryptoMutex;

// Days 65, 165, 265 and 365 all give index 65, and day 100 gives 0.
int oneTimeIndexForDayOfYear(int dayOfYear) { return dayOfYear % 100; }

int currentOneTimeIndex() { return oneTimeIndexForDayOfYear(QDate::currentDate().dayOfYear()); }

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    // Differences are gathered without an early exit, and volatile keeps the compiler from adding
    // one.
    volatile unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

void wipeBytes(QByteArray &bytes) {
    if (!bytes.isEmpty()) std::fill(bytes.begin(), bytes.end(), '\0');
}

QString freeEncryptionPath(const QString &path) {
    QString candidate = path;
    for (qint64 counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = path + QString::number(counter);
    return candidate;
}

QString freeDecryptionPath(const QString &path) {
    QString candidate = path;
    // The suffix grows on the candidate itself, so after "a1" comes "a12", not "a2".
    for (qint64 counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate += QString::number(counter);
    return candidate;
}

void writeLog(const char *file, int line, LogModule module, LogLevel level, const QString &text) {
    debugLogWrite(file, line, text, DebugLogModule(int(module)), QString(),
                  DebugLogLevel(int(level)));
}

} // namespace Orvo
