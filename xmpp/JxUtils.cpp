/*
 * Stateless helpers for splitting JIDs, converting timestamps and zone offsets, drawing random
 * values and writing optional XML values. Both time parsers share one zone pattern, and both
 * random functions draw from fillRandom. Input that cannot be parsed gives an invalid QDateTime or
 * a zero offset instead of an error.
 */
#include "JxUtils.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamWriter>

#include <openssl/rand.h>

#include <climits>
#include <cstdlib>

namespace {

// Group 1 is the whole zone, group 2 the sign, groups 3 and 4 hours and minutes; for Z the last
// three are empty. The pattern is not anchored, so callers control the position themselves. The
// static is built once, on first use.
const QRegularExpression &zonePattern() {
    static const QRegularExpression re(QStringLiteral("(Z|([+-])([0-9]{2}):([0-9]{2}))"));
    return re;
}

// Fills the buffer from OpenSSL; should the generator ever refuse, the system's own
// strong source (getrandom) takes over, never a predictable sequence.
void fillRandom(void *data, int len) {
    if (len <= 0) return;
    // RAND_bytes reports success with 1. After any other result the whole buffer is filled again
    // below.
    if (RAND_bytes(static_cast<unsigned char *>(data), len) == 1) return;
    auto *bytes = static_cast<unsigned char *>(data);
    for (int i = 0; i < len; ++i) {
        bytes[i] = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
    }
}

} // namespace

// The first slash separates the resource, which may contain further slashes: user@host/a/b has the
// bare JID user@host and the resource a/b.
QString JxUtils::jidToBareJid(const QString &jid) {
    const int slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? jid : jid.left(slash);
}

QString JxUtils::jidToResource(const QString &jid) {
    const int slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : jid.mid(slash + 1);
}

QString JxUtils::jidToUser(const QString &jid) {
    // The resource is cut off first, so an '@' inside it is not taken for the separator.
    const QString bare = jidToBareJid(jid);
    const int at = bare.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : bare.left(at);
}

QString JxUtils::jidToDomain(const QString &jid) {
    // Without an '@' the split yields the whole bare JID, which is then the domain. Even an empty
    // string gives one part, so last() has an element to return.
    return jidToBareJid(jid).split(QLatin1Char('@')).last();
}

QDateTime JxUtils::datetimeFromString(const QString &str) {
    // Twenty characters is the shortest form: ten of date, the T, eight of time and a one-letter
    // zone. The zone is therefore searched from index 19, after the seconds, where the hyphens of
    // the date cannot interfere.
    if (str.size() < 20) return QDateTime();
    const QRegularExpressionMatch zone = zonePattern().match(str, 19);
    if (!zone.hasMatch()) return QDateTime();

    // Date and time are read apart and joined in UTC: reading them as local time first
    // would reject clock times that fall into a daylight-saving gap of this machine.
    if (str.at(10) != QLatin1Char('T')) return QDateTime();
    const QDate date = QDate::fromString(str.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(str.mid(11, 8), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid()) return QDateTime();
    QDateTime dt(date, time, Qt::UTC);

    const int zoneStart = zone.capturedStart(1);
    if (zoneStart > 20 && str.at(19) == QLatin1Char('.')) {
        // Padding and cutting to three digits turns a fraction into milliseconds: .5 becomes 500,
        // and .123456 becomes 123, truncated rather than rounded.
        const QString digits = QString(str.mid(20, zoneStart - 20) + QStringLiteral("000")).left(3);
        bool ok = false;
        const int ms = digits.toInt(&ok);
        if (ok && ms > 0) dt = dt.addMSecs(ms);
    }
    if (zone.captured(1) != QLatin1String("Z")) {
        const qint64 offset = zone.captured(3).toInt() * 3600 + zone.captured(4).toInt() * 60;
        // A zone ahead of UTC has to be subtracted: 12:00:00+02:00 has an offset of 7200 seconds
        // and becomes 10:00:00 UTC.
        dt = dt.addSecs(zone.captured(2) == QLatin1String("+") ? -offset : offset);
    }
    return dt;
}

QString JxUtils::datetimeToString(const QDateTime &dt) {
    if (!dt.isValid()) return QString();
    const QDateTime utc = dt.toUTC();
    // Milliseconds are written only when they are not zero, so whole seconds keep the short form.
    if (utc.time().msec() != 0) {
        return utc.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + QLatin1Char('Z');
    }
    return utc.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + QLatin1Char('Z');
}

int JxUtils::timezoneOffsetFromString(const QString &str) {
    const QRegularExpressionMatch m = zonePattern().match(str);
    // The zone has to span the whole string. Anything else returns 0, which a caller cannot tell
    // apart from Z.
    if (!m.hasMatch() || m.capturedStart(0) != 0 || m.capturedLength(0) != str.size()) return 0;
    if (m.captured(1) == QLatin1String("Z")) return 0;
    const int offset = m.captured(3).toInt() * 3600 + m.captured(4).toInt() * 60;
    // The sign follows the text, so -01:30 gives -5400.
    return m.captured(2) == QLatin1String("-") ? -offset : offset;
}

QString JxUtils::timezoneOffsetToString(int secs) {
    if (secs == 0) return QStringLiteral("Z");
    // Widening to 64 bits before qAbs keeps the smallest int from overflowing. For -5400 the
    // magnitude is 5400, which QTime formats as 01:30, and the sign is put in front separately.
    const qint64 magnitude = qAbs(qint64(secs)) % 86400;
    const QTime t = QTime(0, 0).addSecs(int(magnitude));
    return (secs < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           t.toString(QStringLiteral("hh:mm"));
}

int JxUtils::generateRandomInteger(int N) {
    Q_ASSERT_X(N > 0 && N <= RAND_MAX, "JxUtils", "N > 0 && N <= RAND_MAX");
    // Q_ASSERT_X vanishes in release builds, so this check also guards the division below.
    if (N <= 0) return 0;
    // For N = 10 a bucket holds 214748364 values. Draws from 2147483640 upward give the quotient
    // 10 and are repeated, so 0 to 9 each keep exactly one full bucket.
    const quint32 bucket = 2147483647u / quint32(N);
    for (;;) {
        quint32 r = 0;
        fillRandom(&r, sizeof(r));
        r &= 0x7FFFFFFFu;
        // r == 2^31 - 1 would land in an extra bucket; drawing again keeps N values equally likely.
        const quint32 q = r / bucket;
        if (q < quint32(N)) return int(q);
    }
}

QByteArray JxUtils::generateRandomBytes(int length) {
    if (length <= 0) return QByteArray();
    // The bytes can start uninitialized because fillRandom overwrites every one of them.
    QByteArray result(length, Qt::Uninitialized);
    fillRandom(result.data(), length);
    return result;
}

void helperToXmlAddAttribute(QXmlStreamWriter *writer, const QString &name, const QString &value) {
    // Null and empty strings are treated alike: the attribute is left out.
    if (!value.isEmpty()) writer->writeAttribute(name, value);
}

void helperToXmlAddTextElement(QXmlStreamWriter *writer, const QString &name,
                               const QString &value) {
    // Unlike the attribute helper, an empty value still leaves an element, so its presence is
    // kept.
    if (value.isEmpty()) {
        writer->writeEmptyElement(name);
    } else {
        writer->writeTextElement(name, value);
    }
}

QString JxVersion() { return QStringLiteral("%1.%2.%3").arg(0).arg(9).arg(3); }
